#pragma once

// The texts and flags a slot tile shows for what the slot holds, also written into the
// browser state tree.

#include "service/AssetCategory.h"

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

struct LoadedAssetSummary
{
    juce::String displayName;
    juce::String fileName;
    AssetCategory category = AssetCategory::amp;
    bool hasCategory = false;
    bool supportsLite = false;
    bool usesLiteParameter = false; // follows the rig's "lite" parameter
    // The favourite state of the slot's tone: a favourite, its favourite record, the
    // service's answer, a change under way.
    bool isFavorite = false;
    bool favoriteKnown = false;
    bool favoriteFromService = false;
    bool favoriteSyncInProgress = false;

    bool operator== (const LoadedAssetSummary&) const = default;
};

} // namespace Karvo::Pelorin::Tone3000
