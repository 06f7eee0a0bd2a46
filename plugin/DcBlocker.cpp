#include "DcBlocker.h"

#include <cmath>

namespace Karvo::Pelorin
{

void DcBlocker::prepare (double sampleRate) noexcept
{
    const double f = std::max (sampleRate, 1.0);
    const double fc = std::min (0.49 * f, cutoffHz);
    r = std::exp (-juce::MathConstants<double>::twoPi * fc / f);
    gain = (1.0 + r) / 2.0;
    prepared = true;
    reset();
}

void DcBlocker::reset() noexcept
{
    channels = {};
}

void DcBlocker::process (juce::AudioBuffer<double>& buffer, int numChannels) noexcept
{
    if (! prepared)
        return;

    const int filtered = std::min ({ numChannels, buffer.getNumChannels(), 2 });

    for (int channel = 0; channel < filtered; ++channel)
        filter (buffer.getWritePointer (channel), buffer.getNumSamples(), channels[(size_t) channel]);

    if (filtered < 2)
        channels[1] = {};
}

void DcBlocker::filter (double* samples, int numSamples, ChannelState& channel) const noexcept
{
    double previousInput = channel.previousInput;
    double previousOutput = channel.previousOutput;

    for (int i = 0; i < numSamples; ++i)
    {
        const double x = samples[i];
        double y = gain * (x - previousInput) + r * previousOutput;

        // Keeps the recursion out of denormals when the input falls silent.
        if (std::abs (y) < 1.0e-30)
            y = 0.0;

        previousInput = x;
        previousOutput = y;
        samples[i] = y;
    }

    channel.previousInput = previousInput;
    channel.previousOutput = previousOutput;
}

} // namespace Karvo::Pelorin
