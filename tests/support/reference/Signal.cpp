/*
 * Creates zero-filled signals and measures their length, checking that all channels agree.
 */
#include "reference/Signal.h"

#include <stdexcept>

namespace reference
{
Signal zeroSignal(std::size_t channels, std::size_t frames)
{
    return Signal(channels, std::vector<double>(frames, 0.0));
}

std::size_t frameCount(const Signal& signal)
{
    // Must precede front(), which is undefined on an empty vector.
    if (signal.empty())
        return 0;
    const std::size_t frames = signal.front().size();
    for (const auto& channel : signal)
        if (channel.size() != frames)
            throw std::invalid_argument("reference: signal channels differ in length");
    return frames;
}
} // namespace reference
