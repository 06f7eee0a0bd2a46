#pragma once

// The one-pole DC blocker every DC-blocking stage of the program runs:
// y = gain * (x - previous x) + pole * previous y, with gain = (1 + pole) / 2 and the pole
// set by a corner frequency (at most 0.49 of the rate). Each user keeps its own memory
// (any type with previousInput and previousOutput) and its own policy for priming and
// resetting it.

#include <algorithm>
#include <cmath>

namespace Karvo::Pelorin::OnePoleDcFilter
{

// Below this a decaying tail is set to 0 before it turns into denormals.
inline constexpr double flushLevel = 1.0e-30;

// The pole for a corner at cornerHz at the rate (rates below 1 Hz count as 1 Hz). [any thread]
inline double pole (double sampleRate, double cornerHz) noexcept
{
    constexpr double twoPi = 6.283185307179586476925;
    const double rate = std::max (sampleRate, 1.0);
    return std::exp (-twoPi * std::min (0.49 * rate, cornerHz) / rate);
}

// The gain in front of the difference that gives unity gain at the Nyquist frequency. [any thread]
inline double inputGain (double pole) noexcept
{
    return (1.0 + pole) / 2.0;
}

// Filters samples in place, continuing from memory and leaving it for the next block. [audio thread]
template <typename Memory>
void filter (double* samples, int numSamples, double gain, double pole, Memory& memory) noexcept
{
    double previousInput = memory.previousInput;
    double previousOutput = memory.previousOutput;

    for (int i = 0; i < numSamples; ++i)
    {
        const double x = samples[i];
        double y = gain * (x - previousInput) + pole * previousOutput;

        if (std::abs (y) < flushLevel)
            y = 0.0;

        previousInput = x;
        previousOutput = y;
        samples[i] = y;
    }

    memory.previousInput = previousInput;
    memory.previousOutput = previousOutput;
}

} // namespace Karvo::Pelorin::OnePoleDcFilter
