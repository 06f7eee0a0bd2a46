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
    // The favourite star of the slot's service tone.
    bool isFavorite = false;             // shown as a favourite
    bool favoriteKnown = false;          // offered: a favourite to show, or a signed-in user may mark one
    bool favoriteFromService = false;    // what the service last answered (the listed flag until then)
    bool favoriteSyncInProgress = false; // a change is being sent

    bool operator== (const LoadedAssetSummary&) const = default;
};

} // namespace Karvo::Pelorin::Tone3000
