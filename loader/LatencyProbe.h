#pragma once

// The model's own latency, found with an impulse: 32 blocks of 64 samples are recorded
// from output channel 0 after a unit impulse on every input channel, and the latency
// is the first recorded sample whose magnitude reaches 1 % of the recording's peak.

#include "engine/DSP.h"

#include <functional>

namespace Karvo::NeuralAmpLoader
{

// [loader thread] The latency in samples at the model's rate, or -1 when nothing comes
// out within the 2048 recorded samples, the model has no channels, or shouldCancel
// (polled between blocks and every 256 scanned samples unless empty) answers true.
// The model must be reset for blocks of at least 64 samples.
int measureModelLatency (nam::DSP& model, const std::function<bool()>& shouldCancel);

} // namespace Karvo::NeuralAmpLoader
