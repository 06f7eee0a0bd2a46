/*
 * Applies a decibel gain to up to two channels, with the smoothing done on the linear value.
 * setGainDb only moves the ramp's target, and process advances the ramp; until prepare gives it a
 * length, changes jump.
 */
#include "DbGainStage.h"

#include "loader/DecibelGain.h"

#include <cmath>

namespace Karvo::Pelorin
{

double DbGainStage::linearGainFor (double decibels) noexcept
{
    return gainFromDecibels (decibels, silenceDb);
}

void DbGainStage::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    gain.setStepsToTarget (static_cast<int> (std::floor (rampSeconds * sampleRate)));
    jumpToGain();
}

void DbGainStage::setGainDb (double newGainDb) noexcept
{
    gainDb = newGainDb;
    gain.setTarget (linearGainFor (gainDb));
}

void DbGainStage::jumpToGain() noexcept
{
    gain.jumpTo (linearGainFor (gainDb));
}

void DbGainStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int channels = juce::jmin (buffer.getNumChannels(), 2);

    if (channels <= 0 || numSamples <= 0)
        return;

    if (! gain.isRamping())
    {
        if (buffer.hasBeenCleared())
            return;

        // Taken from the stored dB value, not the ramp, so it includes a change too small for the
        // ramp to start on.
        const double linear = linearGainFor (gainDb);

        if (linear == 1.0)
            return;

        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel), linear, numSamples);

        return;
    }

    auto* const* data = buffer.getArrayOfWritePointers();

    for (int n = 0; n < numSamples; ++n)
    {
        // Both channels share one step. If the ramp ends mid-block, getNextValue keeps returning
        // the target.
        const double value = gain.getNextValue();

        for (int channel = 0; channel < channels; ++channel)
            data[channel][n] *= value;
    }
}

} // namespace Karvo::Pelorin
