#pragma once

// One tone of the service: a pack of models that a user shared, with its metadata and
// counts, plus the state this program keeps about it (artwork on disk, favourite sync,
// what of it is downloaded, the browser's model-list state). A plain value held by value
// in juce::Array lists and maps; a default tone has category amp and every other field
// zero, false or empty.

#include "service/AssetCategory.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

struct Tone
{
    AssetCategory category = AssetCategory::amp;
    std::int64_t id = 0; // the service's id; 0 when it gave none
    juce::String title;
    juce::String description;
    juce::String userName;      // author
    juce::String userAvatarUrl; // author's picture
    juce::String gear;          // "pedal", "amp-cab", "full-rig", "amp", "cab", ... as sent
    juce::String format;        // "nam", "ir", ... as sent
    juce::String imageUrl;      // first artwork address
    juce::File localImagePath;  // cached artwork
    bool manual = false;        // stands for files added to the library by hand
    bool favorited = false;
    bool created = false;       // the signed-in user made it
    bool favoriteSyncInProgress = false;
    bool hasDownloadedModels = false;
    bool hasSavedModels = false; // downloaded into the Favorites collection
    juce::StringArray makes;
    juce::StringArray tags;
    std::int32_t a1ModelsCount = 0;
    std::int32_t a2ModelsCount = 0;
    std::int32_t irsCount = 0;
    std::int32_t customModelsCount = 0;
    std::int32_t downloadsCount = 0;
    std::int32_t favoritesCount = 0;
    std::int32_t availableModelsCount = 0;

    // Browser state, kept in memory only.
    bool modelsExpanded = false;
    bool modelsRequested = false; // asked for (or known), so opening again sends nothing
    bool modelsLoading = false;
    juce::String modelsError;   // shown in place of the model list
};

} // namespace Karvo::Pelorin::Tone3000
