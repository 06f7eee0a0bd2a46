#pragma once

// The latency rules of a model slot, worked out from the model it plays: the model's own
// latency in host samples, which the rig reports and compensates for, and the capacity
// that the slot's dry-signal delay line needs.

#include "ResamplingNamDSP.h"

namespace Karvo::NeuralAmpLoader
{

// The model's latency in host samples: its measured latency when that is 0 or more, else
// the estimate of its latency calibration; scaled by host rate / model rate when the two
// differ and rounded to the nearest integer, ties to even. -1 when unknown.
int modelLatencyInHostSamples (const ResamplingNamDSP& model) noexcept;

// The model's latency in model samples, as above but unscaled: the measured latency when
// it is 0 or more; otherwise the calibration's "manual" value when it has one, -1 when
// "recommended" is above 0, else |safety_factor| - recommended.
int modelLatencyInModelSamples (const ResamplingNamDSP& model) noexcept;

// What the delay line must hold: 50000 samples, scaled by host rate / model rate while the
// model's converter converts, plus the converter's own latency; 50000 without a model.
int latencyDelayCapacityFor (const ResamplingNamDSP* model) noexcept;

// Rounds to the nearest integer, halves to the even neighbour.
double roundHalfToEven (double value) noexcept;

} // namespace Karvo::NeuralAmpLoader
