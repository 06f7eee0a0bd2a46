#pragma once

// The saved tones of the library's collections, as the browser lists them: tones grouped
// by category, each with the models of its files.

#include "service/Model.h"
#include "service/Tone.h"

#include <juce_core/juce_core.h>

#include <map>

namespace Karvo::Pelorin::Tone3000
{

struct LibraryToneIndex
{
    // The tones found, keyed by the tone's category number.
    std::map<int, juce::Array<Tone>> tonesByCategory;
    // The models of each tone, keyed by the tone's grouping key; a tone without models has no key.
    std::map<long long, juce::Array<Model>> modelsByTone;
    // The searched collections hold at least one counted entry, whatever the search text.
    bool hasEntries = false;
};

} // namespace Karvo::Pelorin::Tone3000
