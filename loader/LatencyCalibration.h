#pragma once

// The latency calibration that a ".nam" file's training run recorded in its metadata.
// The model slot engine reads `recommended`, `safety_factor` and `manual`; the other
// fields are carried along.

#include <juce_core/juce_core.h>

namespace Karvo::NeuralAmpLoader
{

struct LatencyCalibration
{
    int algorithm_version = 0;
    juce::Array<int> delays;
    int recommended = 0;
    int safety_factor = 0;
    bool disagreement_too_high = false;
    bool matches_lookahead = false;
    // Any JSON value, as the file wrote it; void when absent or null.
    juce::var manual;
};

} // namespace Karvo::NeuralAmpLoader
