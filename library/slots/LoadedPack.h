#pragma once

// The per-slot records of packs: the local pack a slot was loaded from, and the marker of
// a pack model being downloaded or loaded for a slot.

#include "service/Model.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

struct LoadedPack
{
    bool local = false;               // written only for local packs
    juce::String directory;           // full path of the pack folder
    juce::String selectedRelativePath; // the loaded file below `directory`
    juce::Array<Model> models;
};

struct PendingSlotDownload
{
    bool active = false;
    std::int64_t toneId = 0;
    Model model;
    bool isDownloading = false;
    bool isLoading = false;
};

} // namespace Karvo::Pelorin::Tone3000
