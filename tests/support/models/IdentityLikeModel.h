#pragma once

// A hand-made model object for the loader tests and the tests of what loads models (the
// rig, the plug-in, the host, the tools). No JUCE, so the tests on either copy of JUCE
// link the same library; models/LoaderTestModels.h adds the file's bytes.

#include <nlohmann/json.hpp>

namespace loadertest
{

// A WaveNet that passes its input through unchanged, delayed by delaySamples model
// samples: one channel, one layer whose only non-zero weights route the input (at the
// chosen tap) to the head. Its Hardtanh is linear for |x| < 1, so the model is exact
// for signals below full scale. `sampleRate` becomes the file's "sample_rate".
nlohmann::json identityLikeModel (double sampleRate, int delaySamples = 0);

} // namespace loadertest
