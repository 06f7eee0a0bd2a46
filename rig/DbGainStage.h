#pragma once

// A gain given in dB that moves by a 10 ms linear ramp of its linear value. The post-EQ's
// level trims are two of these; -70 dB and below count as silence.

#include "LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Karvo::Pelorin
{

class DbGainStage
{
public:
    static constexpr double silenceDb = -70.0;
    static constexpr double rampSeconds = 0.010;

    // 10^(dB/20), or 0 at or below -70 dB. [any thread]
    static double linearGainFor (double gainDb) noexcept;

    // Rate (44100 when not above 0) and a ramp of floor(10 ms) samples; the gain jumps to
    // the stored dB value. [not the audio thread] (audio stopped)
    void prepare (double sampleRate) noexcept;

    // Stores the gain and ramps to it when its linear value changed. [audio thread]
    void setGainDb (double newGainDb) noexcept;

    // The smoothed value jumps to the stored gain. [audio thread] (or any thread while audio is stopped)
    void jumpToGain() noexcept;

    // Scales channel 0 and, when present, channel 1 in place. [audio thread]
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    double getGainDb() const noexcept { return gainDb; }
    const LinearRamp& getRamp() const noexcept { return gain; }

private:
    double gainDb = 0.0;
    double sampleRate = 44100.0;
    LinearRamp gain { 1.0 };
};

} // namespace Karvo::Pelorin
