/*
 * Mutes the signal while its peak level is low. The clamped threshold picks one of three paths:
 * off, full mute or per-sample gating. Gating carries envelope, gain and open state across blocks;
 * the other two overwrite them.
 */
#include "NoiseGate.h"

#include "loader/DecibelGain.h"

#include <algorithm>
#include <cmath>

namespace Karvo::Pelorin
{

void NoiseGate::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    reset();
}

void NoiseGate::reset() noexcept
{
    envelope = 0.0;
    gain = 1.0;
    open = true;
}

void NoiseGate::process (juce::AudioBuffer<double>& buffer, float thresholdDb) noexcept
{
    const float threshold = juce::jlimit (minimumThresholdDb, maximumThresholdDb, thresholdDb);
    currentThresholdDb = threshold;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    if (threshold <= -63.999f)
    {
        // Raising the threshold later therefore starts from an open gate at unity gain.
        reset();
        return;
    }

    if (threshold >= -0.001f)
    {
        // After a full mute the gate starts closed, so the signal must reach the opening level to
        // be heard.
        open = false;
        envelope = 0.0;
        gain = 0.0;

        if (! buffer.hasBeenCleared())
            buffer.clear();

        return;
    }

    const double openLevel = gainFromDecibels (threshold);
    const double closeLevel = gainFromDecibels (threshold - hysteresisDb);
    // At 44100 Hz this is about 0.99717 per sample; over 8 ms a distance shrinks to about 37
    // percent.
    const double release = sampleRate > 0.0 ? std::exp (-1.0 / (sampleRate * releaseSeconds)) : 0.0;
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int n = 0; n < numSamples; ++n)
    {
        double peak = 0.0;

        for (int channel = 0; channel < numChannels; ++channel)
            peak = std::max (peak, std::abs (channels[channel][n]));

        envelope = peak >= envelope ? peak : peak + (envelope - peak) * release;

        double target;

        if (open)
        {
            // At a threshold of -40 dB an open gate holds until -46 dB, while a closed one needs
            // -40 dB again.
            open = envelope > closeLevel;
            target = open ? 1.0 : 0.0;
        }
        else
        {
            open = envelope >= openLevel;
            target = open ? 1.0 : 0.0;
        }

        gain = gain < target ? target : target + (gain - target) * release;

        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][n] *= gain;
    }
}

} // namespace Karvo::Pelorin
