#pragma once

// One downloadable file of a tone (a NAM model or an impulse response) and its state on
// this machine. A plain value like Tone; a default model has category amp and every other
// field zero, false or empty.

#include "service/AssetCategory.h"
#include "service/ModelCollection.h"
#include "service/ModelDownloadState.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

struct Model
{
    AssetCategory category = AssetCategory::amp; // decides the slot it loads into
    std::int64_t id = 0;                         // the service's id; 0 when it gave none
    std::int64_t toneId = 0;
    juce::String name;
    juce::String modelUrl;            // where the file downloads from
    juce::String gear;
    juce::String format;              // "nam", "ir"
    juce::String size;                // "standard", "lite", "feather", "nano" or the service's word
    juce::String architectureVersion; // "1", "2", "custom", ...
    ModelDownloadState downloadState = ModelDownloadState::notDownloaded; // not stored
    double downloadProgress = 0.0;    // 0 to 1; not stored
    juce::File localFilePath;         // the downloaded file; empty when none
    juce::String errorMessage;        // last failed download's user text; not stored
    bool manual = false;              // added to the library by hand
    ModelCollection collection = ModelCollection::temporary;
    bool selected = false;            // the file loaded in its category's slot; not stored
    bool supportsLite = false;        // a lite-size variant exists
    juce::String extraText;           // carried and compared, never interpreted; not stored
};

// [any thread] Two files name the same file: full paths equal ignoring letter case, as
// the service's records compare files everywhere.
bool sameFilePath (const juce::File& a, const juce::File& b);

// [any thread] Every field equal: texts exactly, files by sameFilePath, the progress by
// floating-point equality (so a not-a-number progress never compares equal).
bool operator== (const Model& a, const Model& b);

} // namespace Karvo::Pelorin::Tone3000
