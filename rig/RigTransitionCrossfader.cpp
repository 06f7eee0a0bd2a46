/*
 * Moves a mono output from source to target through a state machine that advances sample by sample
 * inside mixBlock. After prepare, begin arms a transition; mixBlock then primes the lines, runs
 * the fades, publishes the finished id and passes the target on until deactivate. The position and
 * latency fields are not atomic, so active and the in-use count must keep begin and cancel apart
 * from mixBlock.
 */
#include "RigTransitionCrossfader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Karvo::Pelorin
{

void RigTransitionCrossfader::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    maxBlockSize = maximumBlockSize;
    numChannels = 1;
    capacity = juce::jmax (maxBlockSize, 0) + latencyHeadroom;
    sourceLine.setSize (1, capacity, false, true, false);
    targetLine.setSize (1, capacity, false, true, false);
    sourceLine.clear();
    targetLine.clear();
    // 48000 Hz gives 2400 samples; the minimum of 1 keeps the length valid at tiny rates.
    fadeLength = std::max (1, static_cast<int> (std::nearbyint (0.05 * sampleRate)));
    resetRunTimeFields();
}

void RigTransitionCrossfader::clear() noexcept
{
    if (! sourceLine.hasBeenCleared())
        sourceLine.clear();

    if (! targetLine.hasBeenCleared())
        targetLine.clear();

    resetRunTimeFields();
}

void RigTransitionCrossfader::resetRunTimeFields() noexcept
{
    writePosition = 0;
    filled = 0;
    latencyDifference = 0;
    sourceLatency = 0;
    targetLatency = 0;
    fadePosition = 0;
    primeCountdown = 0;
    transitionId = 0;
    finishedId.store (0);
    state.store (idle);
    fadeBegun.store (false);
    active.store (false);
}

bool RigTransitionCrossfader::begin (std::uint64_t id, int newSourceLatency, int newTargetLatency)
{
    // Id 0 is refused because takeFinishedId returns 0 for no finish. The in-use test matters
    // after deactivate, when the audio thread may still be working on the lines that are zeroed
    // below.
    if (id == 0 || sampleRate <= 0.0 || maxBlockSize < 1 || numChannels < 1 || active.load()
        || inUseCount.load() != 0)
        return false;

    const int source = std::max (newSourceLatency, 0);
    const int target = std::max (newTargetLatency, 0);
    const int difference = std::abs (target - source);

    // With blocks of 512 the capacity is 150513, so a difference of 150000 passes and 150001 is
    // refused.
    if (maxBlockSize + difference >= capacity)
        return false;

    if (! sourceLine.hasBeenCleared())
        sourceLine.clear();

    if (! targetLine.hasBeenCleared())
        targetLine.clear();

    writePosition = 0;
    filled = 0;
    sourceLatency = source;
    targetLatency = target;
    latencyDifference = difference;
    fadePosition = 0;
    // Priming outlasts the longer latency by a full block: source 100, target 400 and blocks of
    // 512 give max (812, 912) = 912 samples.
    primeCountdown = std::max (maxBlockSize + difference, std::max (source, target) + maxBlockSize);
    transitionId = id;
    finishedId.store (0);
    state.store (priming);
    fadeBegun.store (false);
    // Stored last, so a thread that sees active set also sees the fields above.
    active.store (true);
    return true;
}

bool RigTransitionCrossfader::cancel() noexcept
{
    const int current = state.load();

    if (fadeBegun.load() || current == idle || current == finished)
        return false;

    bool expected = true;

    // Active drops before the count is read: an audio thread that calls enter first and checks
    // isActive second is either counted here or stays out.
    if (! active.compare_exchange_strong (expected, false))
        return false;

    if (inUseCount.load() != 0)
    {
        active.store (true);
        return false;
    }

    clear();
    return true;
}

// Call after the current sample is written and before writePosition advances. One wrap is enough
// because begin keeps the difference below the capacity: position 100 and difference 300 give
// -200, which becomes 150313 at a capacity of 150513.
double RigTransitionCrossfader::delayedSample (const juce::AudioBuffer<double>& line) const noexcept
{
    int position = writePosition - latencyDifference;

    if (position < 0)
        position += capacity;

    return line.getSample (0, position);
}

void RigTransitionCrossfader::mixBlock (const double* source, const double* target, double* output,
                                        int numSamples) noexcept
{
    if (numSamples <= 0 || numSamples > maxBlockSize || capacity <= 0)
        return;

    auto* sourceData = sourceLine.getWritePointer (0);
    auto* targetData = targetLine.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
    {
        // Both inputs are read before output is written, so output may share either buffer.
        const double sourceNow = source[i];
        const double targetNow = target[i];
        sourceData[writePosition] = sourceNow;
        targetData[writePosition] = targetNow;

        const int currentState = state.load (std::memory_order_relaxed);
        double g = 0.0;

        if (currentState == delayingSource || currentState == crossfading || currentState == removingTargetDelay)
        {
            fadeBegun.store (true, std::memory_order_relaxed);
            // The gain reaches both ends exactly: over 2400 samples, position 0 gives 0 and 2399
            // gives 1. A length of 1 would divide by zero, so it goes straight to 1.
            g = fadeLength <= 1 ? 1.0 : juce::jlimit (0.0, 1.0, static_cast<double> (fadePosition) / (fadeLength - 1));
            ++fadePosition;
        }

        const double sourceDelayed = latencyDifference > 0 ? delayedSample (sourceLine) : sourceNow;
        const double targetDelayed = latencyDifference > 0 ? delayedSample (targetLine) : targetNow;
        double out;

        switch (currentState)
        {
            case delayingSource:
                out = sourceNow * (1.0 - g) + sourceDelayed * g;
                break;
            case crossfading:
                // The rig with less latency is the one heard delayed, so both sides carry the same
                // moment: with source 100 and target 400, the source from 300 samples back matches
                // the live target.
                if (targetLatency > sourceLatency)
                    out = sourceDelayed * (1.0 - g) + targetNow * g;
                else if (sourceLatency > targetLatency)
                    out = sourceNow * (1.0 - g) + targetDelayed * g;
                else
                    out = sourceNow * (1.0 - g) + targetNow * g;
                break;
            case removingTargetDelay:
                out = targetDelayed * (1.0 - g) + targetNow * g;
                break;
            case finished:
                out = targetNow;
                break;
            default:
                out = sourceNow;
                break;
        }

        output[i] = out;

        if (++writePosition >= capacity)
            writePosition = 0;

        filled = std::min (filled + 1, capacity);

        if (currentState == delayingSource || currentState == crossfading || currentState == removingTargetDelay)
        {
            if (fadePosition >= fadeLength)
            {
                fadePosition = 0;
                int next = finished;

                if (currentState == delayingSource)
                    next = crossfading;
                else if (currentState == crossfading)
                    next = targetLatency >= sourceLatency ? finished : removingTargetDelay;

                state.store (next, std::memory_order_relaxed);

                // The state is stored before the id, so whoever takes the id finds the fader
                // finished.
                if (next == finished)
                    finishedId.store (transitionId);
            }
        }
        else if (currentState == priming)
        {
            if (primeCountdown > 0)
                --primeCountdown;

            if (primeCountdown == 0 && filled >= latencyDifference)
            {
                fadePosition = 0;
                state.store (targetLatency > sourceLatency ? delayingSource : crossfading, std::memory_order_relaxed);
            }
        }
    }

    // The lines hold signal now; the next begin or clear must zero them, not skip them.
    sourceLine.setNotClear();
    targetLine.setNotClear();
}

} // namespace Karvo::Pelorin
