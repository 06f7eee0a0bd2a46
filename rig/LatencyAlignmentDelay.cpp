#include "LatencyAlignmentDelay.h"

#include "ApproximatelyEqual.h"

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
    maximumDelay = length + delayHeadroom;

    dryCopy.setSize (2, length, false, false, true);
    delayLine.setMaximumDelayInSamples (maximumDelay);
    delayLine.prepare ({ sampleRate > 0.0 ? sampleRate : 48000.0, static_cast<juce::uint32> (length), 2 });

    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    mixRampLength = static_cast<int> (std::floor (rampSeconds * rate));
    delayRampLength = mixRampLength;

    mixCurrent = mixTarget = 1.0;
    mixStep = 0.0;
    mixRemaining = 0;
    delayCurrent = delayTarget = 0.0;
    delayStep = 0.0;
    delayRemaining = 0;

    reset();
}

void LatencyAlignmentDelay::reset() noexcept
{
    delayLine.reset();
    dryCopy.clear();
    blockFits = false;
    mixActive = true;
}

void LatencyAlignmentDelay::jumpTo (int delaySamples, double mix) noexcept
{
    mixCurrent = mixTarget = juce::jlimit (0.0, 1.0, mix);
    mixStep = 0.0;
    mixRemaining = 0;

    delayCurrent = delayTarget = static_cast<double> (juce::jlimit (0, maximumDelay - 1, delaySamples));
    delayStep = 0.0;
    delayRemaining = 0;

    reset();
}

void LatencyAlignmentDelay::beginBlock (const juce::AudioBuffer<double>& buffer, int delaySamples,
                                        bool allowIdle, double mix) noexcept
{
    const double delay = static_cast<double> (juce::jlimit (0, maximumDelay - 1, delaySamples));

    if (std::abs (delay - delayTarget) > 1e-6 && ! approximatelyEqual (delay, delayTarget))
    {
        if (delayRampLength > 0)
        {
            delayTarget = delay;
            delayRemaining = delayRampLength;
            delayStep = (delay - delayCurrent) / static_cast<double> (delayRampLength);
        }
        else
        {
            delayCurrent = delayTarget = delay;
            delayRemaining = 0;
            delayStep = 0.0;
        }
    }

    const double wet = juce::jlimit (0.0, 1.0, mix);

    if (! approximatelyEqual (wet, mixTarget))
    {
        if (mixRampLength > 0)
        {
            mixTarget = wet;
            mixRemaining = mixRampLength;
            mixStep = (wet - mixCurrent) / static_cast<double> (mixRampLength);
        }
        else
        {
            mixCurrent = mixTarget = wet;
            mixRemaining = 0;
            mixStep = 0.0;
        }
    }

    blockChannels = juce::jmin (buffer.getNumChannels(), 2);
    blockSamples = buffer.getNumSamples();
    blockFits = blockChannels >= 1 && blockSamples >= 1 && blockChannels <= dryCopy.getNumChannels()
             && blockSamples <= dryCopy.getNumSamples();
    mixActive = ! allowIdle || mixCurrent > 1e-6 || mixTarget > 1e-6;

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

double LatencyAlignmentDelay::advance (double& current, double target, double step, int& remaining) noexcept
{
    if (remaining <= 0)
        return target;

    --remaining;
    current = remaining == 0 ? target : current + step;
    return current;
}

void LatencyAlignmentDelay::processDelay (juce::AudioBuffer<double>& buffer, bool force) noexcept
{
    if (! force && delayCurrent <= 1e-6 && delayTarget <= 1e-6)
        return;

    const int numSamples = buffer.getNumSamples();
    const int channels = juce::jmin (buffer.getNumChannels(), 2);

    if (channels <= 0)
    {
        for (int n = 0; n < numSamples; ++n)
            advance (delayCurrent, delayTarget, delayStep, delayRemaining);

        return;
    }

    auto* const* data = buffer.getArrayOfWritePointers();

    for (int n = 0; n < numSamples; ++n)
    {
        const double delay = advance (delayCurrent, delayTarget, delayStep, delayRemaining);

        for (int channel = 0; channel < channels; ++channel)
        {
            delayLine.pushSample (channel, data[channel][n]);
            data[channel][n] = delayLine.popSample (channel, delay);
        }
    }
}

double LatencyAlignmentDelay::mixAfter (int numSamples) const noexcept
{
    if (mixRemaining <= numSamples)
        return mixTarget;

    return mixCurrent + static_cast<double> (numSamples) * mixStep;
}

void LatencyAlignmentDelay::mixInto (juce::AudioBuffer<double>& buffer) noexcept
{
    if (! (blockFits && mixActive))
        return;

    // The dry copy's view of this block: processDelay walks exactly blockSamples samples.
    juce::AudioBuffer<double> dry (dryCopy.getArrayOfWritePointers(), blockChannels, blockSamples);
    processDelay (dry, true);

    const double startMix = mixCurrent;
    const double endMix = mixAfter (blockSamples);
    const int channels = juce::jmin (blockChannels, buffer.getNumChannels());
    const int numSamples = juce::jmin (blockSamples, buffer.getNumSamples());

    if (startMix >= 0.999999 && endMix >= 0.999999)
    {
        for (int n = 0; n < blockSamples; ++n)
            advance (mixCurrent, mixTarget, mixStep, mixRemaining);

        return;
    }

    if (startMix <= 1e-6 && endMix <= 1e-6)
    {
        for (int channel = 0; channel < channels; ++channel)
            buffer.copyFrom (channel, 0, dry, channel, 0, numSamples);

        for (int n = 0; n < blockSamples; ++n)
            advance (mixCurrent, mixTarget, mixStep, mixRemaining);

        return;
    }

    auto* const* wet = buffer.getArrayOfWritePointers();
    const auto* const* delayed = dry.getArrayOfReadPointers();

    for (int n = 0; n < numSamples; ++n)
    {
        const double m = advance (mixCurrent, mixTarget, mixStep, mixRemaining);

        for (int channel = 0; channel < channels; ++channel)
            wet[channel][n] = delayed[channel][n] * (1.0 - m) + wet[channel][n] * m;
    }

    for (int n = numSamples; n < blockSamples; ++n)
        advance (mixCurrent, mixTarget, mixStep, mixRemaining);
}

} // namespace Karvo::Pelorin
