/*
 * Filters, merges and orders lists of models, keeping no state beyond the arguments. The identity
 * key links most of the steps: chooseModelVariant looks it up in a ModelMergeIndex to fold
 * variants into one entry, while findModelIndex and dedupeModels scan the list for it and then try
 * the local file. mergeModelLists works on names and architectures instead, and
 * refreshLocalFileFlags on files alone.
 */
#include "service/ModelLists.h"

#include "service/AssetKind.h"
#include "service/RecordWords.h"

#include <algorithm>
#include <set>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

bool isLite (const Model& model)
{
    return sizeLabelFromText (model.size) == "lite" || model.supportsLite;
}

bool suitsCategory (const Model& model, AssetCategory category)
{
    const auto kind = assetKindFromText (model.format);

    if (category == AssetCategory::ampCabCombo || category == AssetCategory::amp)
        return kind == AssetKind::nam;

    if (isKnownCategory (category))
        return kind == AssetKind::nam || kind == AssetKind::ir;

    // A category that is not known suits no model, so mergeModelLists returns an empty list for
    // it.
    return false;
}

bool isExistingFile (const juce::File& file)
{
    // existsAsFile() is false for a folder, so a path that names a directory never counts as a
    // model's file.
    return file != juce::File() && file.existsAsFile();
}

} // namespace

juce::String modelIdentityKey (const Model& model)
{
    auto key = assetCategoryCode (model.category) + "|";

    // The URL and name enter the key as they stand, unlike the format and architecture: without
    // ids, "Clean" and "clean" are two models.
    if (model.id != 0)
        key << "id:" << juce::String (model.id);
    else
        key << "url:" << model.modelUrl << "|name:" << model.name;

    key << "|format:" << model.format.trim().toLowerCase() << "|arch:" << model.architectureVersion.trim().toLowerCase();
    return key;
}

bool isSameModel (const Model& a, const Model& b)
{
    return modelIdentityKey (a) == modelIdentityKey (b);
}

int findModelIndex (const juce::Array<Model>& models, const Model& model, const juce::File& file)
{
    const auto key = modelIdentityKey (model);

    for (int i = 0; i < models.size(); ++i)
        if (modelIdentityKey (models.getReference (i)) == key)
            return i;

    if (file != juce::File())
        for (int i = 0; i < models.size(); ++i)
            if (models.getReference (i).localFilePath != juce::File() && sameFilePath (models.getReference (i).localFilePath, file))
                return i;

    return -1;
}

// The source must not point into the destination's own elements, because add() may move the
// array's storage while the loop still reads from it. A count of 0 or less appends nothing.
bool dedupeModels (juce::Array<Model>& destination, const Model* source, int count)
{
    bool appended = false;

    for (int i = 0; i < count; ++i)
    {
        const auto& candidate = source[i];
        const auto key = modelIdentityKey (candidate);
        const auto held = std::any_of (destination.begin(), destination.end(), [&] (const Model& existing)
        {
            // Both files must be non-empty before they are compared; otherwise any two models
            // without a download would match on their empty paths and the second would be dropped.
            return modelIdentityKey (existing) == key
                || (existing.localFilePath != juce::File() && candidate.localFilePath != juce::File()
                    && sameFilePath (existing.localFilePath, candidate.localFilePath));
        });

        if (! held)
        {
            destination.add (candidate);
            appended = true;
        }
    }

    return appended;
}

void chooseModelVariant (ModelMergeIndex& index, Model candidate)
{
    if (! candidate.supportsLite)
        candidate.supportsLite = sizeLabelFromText (candidate.size) == "lite";

    const auto key = modelIdentityKey (candidate).toStdString();
    const auto found = index.positions.find (key);

    if (found == index.positions.end())
    {
        // The size before the add is the new model's index. The stored positions hold only while
        // nobody removes or reorders the list's entries; replacing an entry in place is fine,
        // since the newcomer has the same key.
        index.positions.emplace (key, index.list.size());
        index.list.add (std::move (candidate));
        return;
    }

    auto& listed = index.list.getReference (found->second);
    // Read before the entry may be overwritten, as the move below also replaces its flag. When a
    // listed lite model gives way to a full one whose flag is false, the entry still ends with
    // supportsLite true.
    const auto merged = listed.supportsLite || candidate.supportsLite;

    if (isLite (listed) && ! isLite (candidate))
        listed = std::move (candidate);

    listed.supportsLite = merged;
}

juce::Array<Model> mergeModelLists (const Model* models, int count, AssetCategory category)
{
    juce::Array<Model> retained;

    for (int i = 0; i < count; ++i)
        if (suitsCategory (models[i], category))
            retained.add (models[i]);

    std::set<juce::String> architectureTwoNames;

    // The names are gathered in a pass of their own because an A2 model may come after the A1
    // model it replaces. Empty names are left out, or one unnamed A2 model would remove every
    // unnamed A1 model.
    for (const auto& model : retained)
        if (model.name.isNotEmpty() && normalizeArchitecture (model.architectureVersion) == "2")
            architectureTwoNames.insert (model.name);

    if (architectureTwoNames.empty())
        return retained;

    // With "Clean" present as A1 and A2 and "Crunch" as A1 only, the A1 "Clean" goes and "Crunch"
    // stays. Names must match exactly, including case.
    retained.removeIf ([&] (const Model& model)
    {
        return model.format == "nam" && normalizeArchitecture (model.architectureVersion) == "1"
            && architectureTwoNames.count (model.name) > 0;
    });

    return retained;
}

void sortByNaturalName (juce::Array<Model>& models)
{
    std::sort (models.begin(), models.end(), [] (const Model& a, const Model& b)
    {
        // Natural order compares runs of digits as numbers, so "Amp 2" comes before "Amp 10".
        if (const auto byName = a.name.compareNatural (b.name); byName != 0)
            return byName < 0;

        if (const auto byArchitecture = a.architectureVersion.compareNatural (b.architectureVersion); byArchitecture != 0)
            return byArchitecture < 0;

        return a.id < b.id;
    });
}

void refreshLocalFileFlags (Model* models, int count, const juce::File& pedalFile, const juce::File& ampFile, const juce::File& cabFile)
{
    for (int i = 0; i < count; ++i)
    {
        auto& model = models[i];
        // The amp slot is the default, so it also serves a category that is not known, whatever
        // the model's format.
        const juce::File* slotFile = &ampFile;

        if (model.category == AssetCategory::pedal)
            slotFile = &pedalFile;
        else if (model.category == AssetCategory::cab)
            slotFile = &cabFile;
        else if (isKnownCategory (model.category) && assetKindFromText (model.format) == AssetKind::ir)
            slotFile = &cabFile;

        model.selected = isExistingFile (*slotFile) && isExistingFile (model.localFilePath)
                      && sameFilePath (*slotFile, model.localFilePath);
    }
}

} // namespace Karvo::Pelorin::Tone3000
