#pragma once

// The reference for a prepared Resampler: the same conversion done in one piece.

#include "loader/Resampler.h"

#include <functional>
#include <vector>

namespace loadertest
{

// Runs `hostSignal` through fresh converters with the rates and lead-in of `prepared`,
// each given its whole input in one call, with `inner` applied to the whole inner-rate
// signal in between. Returns what the prepared object's FIFO would give out: its prefill
// of zeros, then everything the down converter produced.
std::vector<double> convertOffline (const std::vector<double>& hostSignal, const Karvo::Resampler& prepared,
                                    const std::function<void (std::vector<double>&)>& inner);

} // namespace loadertest
