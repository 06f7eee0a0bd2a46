#pragma once

// Whether a loader node of a plug-in state carries its asset itself, rather than only
// naming a file that may not exist on another machine. Presets keep only such nodes.

#include <juce_data_structures/juce_data_structures.h>

namespace Karvo::Pelorin
{

// [any thread] A model node embeds its model when its "data" is a non-empty binary
// value-tree stream whose first "Model" child has a non-empty binary "data" (the model
// file's bytes), or when the state's reader refused its data unread for its size
// ("modelDataRefused"). A stream too damaged to read safely does not count.
bool hasEmbeddedModelData (const juce::ValueTree& node);

// [any thread] An impulse-response node embeds its response when its "data" is
// non-empty binary data. Missing or non-binary "data" fails both tests.
bool hasEmbeddedData (const juce::ValueTree& node);

} // namespace Karvo::Pelorin
