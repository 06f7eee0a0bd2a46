#pragma once

// One tone pack of the recent models: the tone and those of its models that were loaded
// into a slot, most recent first.

#include "service/Model.h"
#include "service/Tone.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

namespace Karvo::Pelorin::Tone3000
{

struct RecentPack
{
    Tone tone;
    juce::Array<Model> models;
    // When the pack was last touched, milliseconds since 1970; never negative.
    std::int64_t updatedAtMilliseconds = 0;
};

// The recent packs as the browser lists them: the tones, their models by tone id, and a
// flag the browser uses for its own paging (left cleared here).
struct RecentToneList
{
    juce::Array<Tone> tones;
    std::map<std::int64_t, juce::Array<Model>> modelsByTone;
    bool flag = false;
};

} // namespace Karvo::Pelorin::Tone3000
