/*
 * Compares models field by field, so two records that differ only in the letter case of their
 * local path are equal.
 */
#include "service/Model.h"

namespace Karvo::Pelorin::Tone3000
{

bool sameFilePath (const juce::File& a, const juce::File& b)
{
    // Two empty files have equal, empty paths and so match; a caller that wants no file to match
    // nothing must test for emptiness first.
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}

bool operator== (const Model& a, const Model& b)
{
    return a.category == b.category && a.id == b.id && a.toneId == b.toneId && a.name == b.name
        && a.modelUrl == b.modelUrl && a.gear == b.gear && a.format == b.format && a.size == b.size
        && a.architectureVersion == b.architectureVersion && a.downloadState == b.downloadState
        && a.downloadProgress == b.downloadProgress && sameFilePath (a.localFilePath, b.localFilePath)
        && a.errorMessage == b.errorMessage && a.manual == b.manual && a.collection == b.collection
        && a.selected == b.selected && a.supportsLite == b.supportsLite && a.extraText == b.extraText;
}

} // namespace Karvo::Pelorin::Tone3000
