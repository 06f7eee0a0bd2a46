#pragma once

// The model half of ResamplingNamDSP: the played network and what the loader learned
// about it. A base of its own so that it is built before the converter base and
// destroyed after it.

#include "LatencyCalibration.h"

#include "engine/DSP.h"

#include <memory>

namespace Karvo::NeuralAmpLoader
{

struct ResamplingNamDSPBase
{
    // Memory of the DC blocker on channel 0.
    struct DCState
    {
        double previousInput = 0.0;
        double previousOutput = 0.0;
        bool primed = false;
    };

    std::unique_ptr<nam::DSP> model;
    // The model's own rate (the file's "sample_rate" when above 0): the converter's inner rate.
    double modelSampleRate = 48000.0;
    LatencyCalibration latencyCalibration;
    // The loader's impulse-probe latency in samples at modelSampleRate; -1 when none was found.
    int measuredLatencySamples = -1;
    double loudnessGain = 1.0;
    DCState dcState;
    double dcCoefficient = 0.0;
    double dcInputScale = 1.0;
    bool dcEnabled = false;
};

} // namespace Karvo::NeuralAmpLoader
