#pragma once

// Small hand-made model files for the loader tests.

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

namespace loadertest
{

// A WaveNet that passes its input through unchanged, delayed by delaySamples model
// samples: one channel, one layer whose only non-zero weights route the input (at the
// chosen tap) to the head. Its Hardtanh is linear for |x| < 1, so the model is exact
// for signals below full scale. `sampleRate` becomes the file's "sample_rate".
nlohmann::json identityLikeModel (double sampleRate, int delaySamples = 0);

// The model object as the bytes of a ".nam" file.
juce::MemoryBlock bytesOf (const nlohmann::json& model);

} // namespace loadertest
