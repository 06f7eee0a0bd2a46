#pragma once

#include "reference/Signal.h"

#include <cstddef>

namespace testmodels
{
// A deterministic test input of peak amplitude at most 0.5: two sines and a
// little noise per channel, each channel with its own phases. Every sample is
// exactly representable as a float, so engine and reference see the same input.
reference::Signal probeSignal(std::size_t channels, std::size_t frames);
} // namespace testmodels
