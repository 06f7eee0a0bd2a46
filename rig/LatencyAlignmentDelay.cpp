/*
 * Delays a captured dry signal and blends it with the processed one, ramping delay and mix sample
 * by sample. In each block beginBlock comes first, with the unprocessed input: it sets both
 * targets, copies the input and records the block's shape. mixInto then delays that copy and
 * blends it into the processed buffer. Direct calls of processDelay use the same line and delay
 * ramp as mixInto, so running both on one block advances them twice.
 */
#include "LatencyAlignmentDelay.h"

#include "loader/DelayLineBlock.h"

#include <algorithm>
#include <cmath>

namespace Karvo::Pelorin
{

LatencyAlignmentDelay::LatencyAlignmentDelay()
    : delayLine (0)
{
}

void LatencyAlignmentDelay::prepare (int blockSize, double sampleRate)
{
    const int length = juce::jmax (blockSize, 1);
    // A block of 512 gives 150513; the clamps on requested delays stop one below that, at 150512.
    maximumDelay = length + delayHeadroom;

    dryCopy.setSize (2, length, false, false, true);
    delayLine.setMaximumDelayInSamples (maximumDelay);
    delayLine.prepare ({ sampleRate > 0.0 ? sampleRate : 48000.0, static_cast<juce::uint32> (length), 2 });

    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const int rampLength = static_cast<int> (std::floor (rampSeconds * rate));
    mix.setStepsToTarget (rampLength);
    delay.setStepsToTarget (rampLength);
    // Jumping also ends any ramp left from earlier use, which setting a new length alone would not
    // do.
    mix.jumpTo (1.0);
    delay.jumpTo (0.0);

    reset();
}

void LatencyAlignmentDelay::reset() noexcept
{
    delayLine.reset();
    dryCopy.clear();
    // Until the next beginBlock captures something, mixInto does nothing.
    blockFits = false;
    mixActive = true;
}

void LatencyAlignmentDelay::jumpTo (int delaySamples, double newMix) noexcept
{
    mix.jumpTo (juce::jlimit (0.0, 1.0, newMix));
    delay.jumpTo (static_cast<double> (juce::jlimit (0, maximumDelay - 1, delaySamples)));

    reset();
}

void LatencyAlignmentDelay::beginBlock (const juce::AudioBuffer<double>& buffer, int delaySamples,
                                        bool allowIdle, double newMix) noexcept
{
    // Both targets must be set before isWetAudible is asked below: a mix leaving 0 for 1 then
    // counts as audible in this very block, and its dry signal is captured.
    delay.setTarget (static_cast<double> (juce::jlimit (0, maximumDelay - 1, delaySamples)));
    mix.setTarget (juce::jlimit (0.0, 1.0, newMix));

    blockChannels = juce::jmin (buffer.getNumChannels(), 2);
    blockSamples = buffer.getNumSamples();
    blockFits = blockChannels >= 1 && blockSamples >= 1 && blockChannels <= dryCopy.getNumChannels()
             && blockSamples <= dryCopy.getNumSamples();
    mixActive = ! allowIdle || isWetAudible();

    // For a block that is idle or too large, mixInto returns early too, so neither ramp advances
    // there.
    if (! (blockFits && mixActive))
        return;

    for (int channel = 0; channel < blockChannels; ++channel)
    {
        if (buffer.hasBeenCleared())
            juce::FloatVectorOperations::clear (dryCopy.getWritePointer (channel), blockSamples);
        else
            juce::FloatVectorOperations::copy (dryCopy.getWritePointer (channel), buffer.getReadPointer (channel), blockSamples);
    }
}

void LatencyAlignmentDelay::processDelay (juce::AudioBuffer<double>& buffer, bool force) noexcept
{
    // This shortcut also leaves the line unfed. mixInto forces the pass, so the line keeps
    // recording at zero delay and a later increase finds real history.
    if (! force && getCurrentDelay() <= 1e-6 && getTargetDelay() <= 1e-6)
        return;

    const int numSamples = buffer.getNumSamples();
    const int channels = juce::jmin (buffer.getNumChannels(), 2);

    if (channels <= 0)
    {
        // With no audio to delay, the ramp still moves on by the block's length.
        delay.skip (numSamples);
        return;
    }

    auto* const* data = buffer.getArrayOfWritePointers();

    // Sample by sample while the delay glides, then block copies once it has settled.
    const int gliding = std::min (numSamples, delay.getRemainingSteps());

    for (int n = 0; n < gliding; ++n)
    {
        const double samplesBack = delay.getNextValue();

        for (int channel = 0; channel < channels; ++channel)
        {
            // Pushing before popping lets a delay of 0 return the sample just written.
            delayLine.pushSample (channel, data[channel][n]);
            data[channel][n] = delayLine.popSample (channel, samplesBack);
        }
    }

    // With 512 samples and 200 ramp steps left, 200 were handled above and 312 remain at a
    // constant delay.
    const int settled = numSamples - gliding;

    if (settled <= 0)
        return;

    const double samplesBack = delay.getTargetValue();

    for (int channel = 0; channel < channels; ++channel)
    {
        double* samples = data[channel] + gliding;

        // A false result falls through to the per-sample loop at the same fixed delay.
        if (Karvo::DelayLineBlock::process (delayLine, channel, samples, settled, samplesBack))
            continue;

        for (int n = 0; n < settled; ++n)
        {
            delayLine.pushSample (channel, samples[n]);
            samples[n] = delayLine.popSample (channel, samplesBack);
        }
    }
}

void LatencyAlignmentDelay::mixInto (juce::AudioBuffer<double>& buffer) noexcept
{
    if (! (blockFits && mixActive))
        return;

    // The dry copy's view of this block: processDelay walks exactly blockSamples samples.
    juce::AudioBuffer<double> dry (dryCopy.getArrayOfWritePointers(), blockChannels, blockSamples);
    // The view shares dryCopy's memory, so the copy itself is delayed. This comes before the
    // shortcuts below so that the line and delay ramp advance even when the output is fully wet.
    processDelay (dry, true);

    // The ramp is linear, so its two ends bound every value in between and are enough to choose a
    // shortcut.
    const double startMix = mix.getCurrentValue();
    const double endMix = mix.getValueAfter (blockSamples);
    const int channels = juce::jmin (blockChannels, buffer.getNumChannels());
    const int numSamples = juce::jmin (blockSamples, buffer.getNumSamples());

    if (startMix >= 0.999999 && endMix >= 0.999999)
    {
        mix.skip (blockSamples);
        return;
    }

    if (startMix <= 1e-6 && endMix <= 1e-6)
    {
        for (int channel = 0; channel < channels; ++channel)
            buffer.copyFrom (channel, 0, dry, channel, 0, numSamples);

        mix.skip (blockSamples);
        return;
    }

    auto* const* wet = buffer.getArrayOfWritePointers();
    const auto* const* delayed = dry.getArrayOfReadPointers();

    for (int n = 0; n < numSamples; ++n)
    {
        const double m = mix.getNextValue();

        for (int channel = 0; channel < channels; ++channel)
            wet[channel][n] = delayed[channel][n] * (1.0 - m) + wet[channel][n] * m;
    }

    // Keeps the mix ramp in step with the delay when the output is shorter than the captured
    // block: 512 captured and 500 mixed skips 12 more.
    mix.skip (blockSamples - numSamples);
}

} // namespace Karvo::Pelorin
