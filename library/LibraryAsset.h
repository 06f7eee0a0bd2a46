#pragma once

// One entry of a library collection's index: a downloaded or hand-placed model file (or,
// for a favourite tone without files, only the tone's metadata) and what is known of the
// tone it belongs to. A plain value, held by the LibraryStore in one list for all four
// collections.

#include "service/AssetCategory.h"
#include "service/ModelCollection.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

struct LibraryAsset
{
    AssetCategory category = AssetCategory::amp;
    std::int64_t toneId = 0;  // 0 when unknown; negative for files a scan found
    std::int64_t modelId = 0; // 0 when unknown; negative for scanned files without an id in their name
    juce::String sourceUrl;   // download address; empty for files placed by hand
    juce::String path;        // the file relative to its collection folder, '/'-separated
    juce::String displayName;
    juce::String toneTitle;
    juce::String toneDescription;
    juce::String userName;
    juce::String userAvatarUrl;
    juce::String imageUrl;
    juce::StringArray makes;
    juce::StringArray tags;
    juce::String searchText;
    juce::String format;       // "nam" or "ir"
    juce::String gear;         // the service's gear word
    juce::String size;
    juce::String architecture;
    juce::String sourceType;   // "tone3000" or "manual"
    bool supportsLite = false;
    juce::String imageCachePath; // cached artwork relative to the collection folder
    std::int32_t a1ModelsCount = 0;
    std::int32_t a2ModelsCount = 0;
    std::int32_t irsCount = 0;
    std::int32_t customModelsCount = 0;
    std::int32_t downloadsCount = 0;
    std::int32_t favoritesCount = 0;
    std::int32_t availableModelsCount = 0;
    ModelCollection collection = ModelCollection::temporary;
    bool metadataOnly = false; // a tone without a file (a recorded favourite)
    std::int64_t createdAtMilliseconds = 0;
    std::int64_t updatedAtMilliseconds = 0;

    // [any thread] Came from the service: its source type is "tone3000" or it has a URL.
    bool isTone3000Entry() const { return sourceType == "tone3000" || sourceUrl.isNotEmpty(); }
};

} // namespace Karvo::Pelorin::Tone3000
