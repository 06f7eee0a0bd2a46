/*
 * Builds a repeatable test input by adding two fixed-frequency sines and seeded noise in each
 * channel.
 */
#include "models/ProbeSignal.h"

#include "models/Random.h"

#include <cmath>

namespace testmodels
{
reference::Signal probeSignal(std::size_t channels, std::size_t frames)
{
    constexpr double twoPi = 6.283185307179586;
    reference::Signal signal = reference::zeroSignal(channels, frames);
    Random random(20240611u);
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t t = 0; t < frames; ++t)
        {
            const double n = static_cast<double>(t);
            // The amplitudes 0.25, 0.15 and 0.1 add up to the 0.5 peak bound. One generator serves
            // the channels in turn, so changing the frame count changes the noise of later
            // channels.
            const double value = 0.25 * std::sin(twoPi * 0.0113 * n + 0.7 * c) +
                                 0.15 * std::sin(twoPi * 0.0537 * n + 1.9 * c) + 0.1 * random.uniform(-1.0, 1.0);
            signal[c][t] = static_cast<double>(static_cast<float>(value));
        }
    return signal;
}
} // namespace testmodels
