#pragma once

// What the rig editor shows for each slot: the pack selector's record, the tile's summary
// and the artwork file (with its time and size, so a replaced image of the same name is
// noticed). Compared field by field so an unchanged snapshot notifies nobody.

#include "library/slots/LoadedAssetSummary.h"
#include "service/AuthState.h"
#include "service/Model.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

struct LoadedModelPackSelection
{
    bool hasPack = false;
    bool isLoading = false;
    bool isModelListComplete = false;
    bool isTone3000Pack = true;
    AuthState authState = (AuthState) 0;
    juce::String title;
    int selectedIndex = -1;
    juce::Array<Model> models;

    bool operator== (const LoadedModelPackSelection& other) const;
};

struct LoadedSlotSelection
{
    LoadedModelPackSelection pack;
    LoadedAssetSummary summary;
    juce::File artworkFile;
    std::int64_t artworkModifiedMilliseconds = 0;
    std::int64_t artworkSizeBytes = 0;

    bool operator== (const LoadedSlotSelection&) const = default;
};

struct LoadedAssetSelections
{
    LoadedSlotSelection pedal;
    LoadedSlotSelection amp;
    LoadedSlotSelection cab;

    bool operator== (const LoadedAssetSelections&) const = default;
};

} // namespace Karvo::Pelorin::Tone3000
