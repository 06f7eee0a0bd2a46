/*
 * Runs OnePoleDcFilter over at most two channels, with coefficients from prepare and a state per
 * channel that carries over between blocks.
 */
#include "DcBlocker.h"

#include "loader/OnePoleDcFilter.h"

namespace Karvo::Pelorin
{

void DcBlocker::prepare (double sampleRate) noexcept
{
    // The pole comes first because the gain is derived from it.
    r = OnePoleDcFilter::pole (sampleRate, cutoffHz);
    gain = OnePoleDcFilter::inputGain (r);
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

    // The 2 is the size of channels, so the index below stays in range whatever the caller passes.
    const int filtered = std::min ({ numChannels, buffer.getNumChannels(), 2 });

    for (int channel = 0; channel < filtered; ++channel)
        filter (buffer.getWritePointer (channel), buffer.getNumSamples(), channels[(size_t) channel]);

    if (filtered < 2)
        channels[1] = {};
}

void DcBlocker::filter (double* samples, int numSamples, ChannelState& channel) const noexcept
{
    OnePoleDcFilter::filter (samples, numSamples, gain, r, channel);
}

} // namespace Karvo::Pelorin
