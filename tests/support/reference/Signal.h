#pragma once

#include <cstddef>
#include <vector>

namespace reference
{
// A whole multi-channel signal: signal[channel][frame], double precision.
using Signal = std::vector<std::vector<double>>;

// Returns `channels` channels of `frames` zeros.
Signal zeroSignal(std::size_t channels, std::size_t frames);

// Returns the frame count of a signal (0 for a signal without channels); throws
// std::invalid_argument when the channels differ in length.
std::size_t frameCount(const Signal& signal);
} // namespace reference
