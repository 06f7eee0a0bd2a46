#pragma once

// Keeps the dry signal beside a stage of processing aligned with its wet output.
//
// beginBlock captures the signal that enters the processing; mixInto, called with the
// processing's output, delays that copy by the processing's latency and mixes it with the
// output (wet fraction m: out = dry x (1 - m) + wet x m). Delay and mix both move by
// 20 ms linear ramps, so a bypass or a latency change never jumps. processDelay delays a
// buffer in place by the same delay: a bypassed stage of processing still costs its
// latency, so switching it never shifts the signal in time.
//
// With allowIdle, a mix that sits at 0 and stays there makes the unit idle: no copy is
// taken and mixInto leaves the buffer alone.

#include "LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace Karvo::Pelorin
{

class LatencyAlignmentDelay
{
public:
    // Headroom of the delay line beyond the block size, in samples.
    static constexpr int delayHeadroom = 150001;
    static constexpr double rampSeconds = 0.02;

    LatencyAlignmentDelay();

    // Sizes the line and the dry copy for two channels, sets 20 ms ramps, mix 1 and delay 0
    // without ramps, then reset(). [not the audio thread] (audio stopped)
    void prepare (int blockSize, double sampleRate);

    // Zeroes the line and the dry copy; delay and mix keep their values. [not the audio thread] (audio stopped)
    void reset() noexcept;

    // Mix (clamped 0..1) and delay (clamped 0..maximum - 1) set at once without ramps, then
    // reset(). [not the audio thread] (audio stopped)
    void jumpTo (int delaySamples, double newMix) noexcept;

    // Sets the targets and captures the dry signal of up to two channels. [audio thread]
    void beginBlock (const juce::AudioBuffer<double>& buffer, int delaySamples, bool allowIdle, double newMix) noexcept;

    // Delays up to two channels of the buffer in place by the ramped delay; without force
    // a delay of 0 (now and as target) passes the buffer untouched. [audio thread]
    void processDelay (juce::AudioBuffer<double>& buffer, bool force) noexcept;

    // Replaces the buffer with the mix of the delayed dry copy and itself. [audio thread]
    void mixInto (juce::AudioBuffer<double>& buffer) noexcept;

    // Whether the last beginBlock's block fits the dry copy. [audio thread]
    bool isValidForBlock() const noexcept { return blockFits; }

    double getCurrentMix() const noexcept { return mix.getCurrentValue(); }
    double getTargetMix() const noexcept { return mix.getTargetValue(); }
    double getCurrentDelay() const noexcept { return delay.getCurrentValue(); }
    double getTargetDelay() const noexcept { return delay.getTargetValue(); }
    int getMaximumDelay() const noexcept { return maximumDelay; }

    // The mix is above 1e-6 now or as target: the processing it sits beside has to run.
    bool isWetAudible() const noexcept { return getCurrentMix() > 1e-6 || getTargetMix() > 1e-6; }

private:

    juce::AudioBuffer<double> dryCopy;
    juce::dsp::DelayLine<double, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine;

    LinearRamp mix { 1.0 };
    LinearRamp delay { 0.0 };

    int blockChannels = 0;
    int blockSamples = 0;
    int maximumDelay = delayHeadroom + 1;
    bool blockFits = false;
    bool mixActive = true;
};

} // namespace Karvo::Pelorin
