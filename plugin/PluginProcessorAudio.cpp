// Preparation, release and the audio path: DC blockers around the rig, the active rig
// alone outside a transition, both rigs and the cross-fader during one, the copy to every
// output channel and the output meter.

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// A one-channel view of the first samples of a buffer's channel 0; no allocation.
juce::AudioBuffer<double> channelZeroView (juce::AudioBuffer<double>& buffer, int numSamples) noexcept
{
    return juce::AudioBuffer<double> (buffer.getArrayOfWritePointers(), 1, numSamples);
}

template <typename Sample>
float peakOf (const Sample* samples, int numSamples) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    const auto peak = static_cast<float> (std::max (std::abs (range.getStart()), std::abs (range.getEnd())));

    // A peak that is not a number stays one, and the meter never stores it.
    if (std::isnan (peak))
        return peak;

    return juce::jlimit (0.0f, 10.0f, peak);
}

// The samples are looked at whatever the buffer's clear flag says.
bool holdsOnlyFiniteSamples (const juce::AudioBuffer<double>& buffer) noexcept
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const double* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }

    return true;
}

// Only channel 0 carries the input; the others (a standalone's second output) start silent.
template <typename Sample>
void clearChannelsAfterTheFirst (juce::AudioBuffer<Sample>& buffer) noexcept
{
    if (buffer.getNumChannels() >= 2 && ! buffer.hasBeenCleared())
        for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, 0, buffer.getNumSamples());
}

// Registers the time a block took with the load measurer, timed by the processor's load
// clock (JUCE's own timer reads the system clock, which no test could control).
class BlockLoadTimer
{
public:
    BlockLoadTimer (juce::AudioProcessLoadMeasurer& measurerToTell, const std::function<double()>& clockToRead,
                    int numSamplesInBlock) noexcept
        : measurer (measurerToTell), clock (clockToRead), numSamples (numSamplesInBlock), startMs (clock())
    {
    }

    ~BlockLoadTimer() { measurer.registerRenderTime (clock() - startMs, numSamples); }

private:
    juce::AudioProcessLoadMeasurer& measurer;
    const std::function<double()>& clock;
    const int numSamples;
    const double startMs;
};

} // namespace

void PluginProcessor::prepareToPlay (double sampleRate, int hostBlockSize)
{
    const juce::ScopedLock hostCallScope (hostCallLock);

    // A host may announce blocks of no samples: every stage is prepared for blocks of at
    // least one instead (JUCE's convolution divides by the block size it is given).
    const int blockSize = std::max (hostBlockSize, 1);

    // A fade that is armed when the host prepares again would never report its end (the
    // fader below starts idle), and every later change would wait for it: its target has
    // finished loading, so it simply plays from now on.
    const bool adoptedArmedTarget = crossfadeRunning.load();

    if (adoptedArmedTarget)
        adoptTargetRig ([this] { crossfader.deactivate(); });

    if (conversionBuffer.getNumChannels() != 2 || conversionBuffer.getNumSamples() != blockSize)
        conversionBuffer.setSize (2, blockSize);

    inputDcBlocker.prepare (sampleRate);
    outputDcBlocker.prepare (sampleRate);

    rigA.prepareToPlay (blockSize, sampleRate);
    rigB.prepareToPlay (blockSize, sampleRate);

    // The playing rig follows every parameter at the start of each block; the other trusts
    // its cache until a transition gives it a role.
    auto& active = activeRig();
    auto& inactive = rigAt (1 - activeRigIndex.load());
    forceSyncRig (active);
    syncRig (inactive);
    releaseRig (active);
    holdRig (inactive);

    // The playing rig starts at its parameters' values. Its post-EQ would otherwise glide
    // from the gains it had before (flat in a fresh instance, the last knobs in a
    // re-prepared one), so that the same state and input would sound different.
    active.refreshFromParameters();

    publishRig (activeRigIndex.load());

    sourceRigBuffer.setSize (1, blockSize);
    targetRigBuffer.setSize (1, blockSize);
    crossfader.prepare (sampleRate, blockSize);
    graphExecutor.prepare (sampleRate, blockSize);

    targetReadySeen = false;
    targetReadyBlockCount = 0;
    audioPrepared.store (true);

    outputMeter.reset();
    loadMeasurer.reset (sampleRate, blockSize);

    const int latency = active.getLatencySamples();
    reportedLatencySamples.store (latency);
    latencyUpdatePending.store (false);

    if (latency != getLatencySamples())
        setLatencySamples (latency);

    if (adoptedArmedTarget)
    {
        auto state = std::exchange (deferredAssetState, juce::ValueTree());
        auto request = std::exchange (deferredRequest, FreeAssetRequest());
        startDeferredItem (std::move (state), std::move (request));
    }
}

void PluginProcessor::releaseResources()
{
    const juce::ScopedLock hostCallScope (hostCallLock);

    stopTimer();

    // An armed fade has a fully loaded target: it is kept rather than lost with the
    // transition that is dropped below.
    if (crossfadeRunning.load())
        adoptTargetRig ([this] { crossfader.deactivate(); });

    // A restored state still loading in the other rig would be lost with the transition
    // while its parameters stay: it goes to the playing rig on the message thread instead
    // (unless a newer restore already waits there).
    if (transitionActive.load() && transitionPhase.load() == restoredStateLoads && restoreInTransition.isValid())
    {
        {
            const juce::ScopedLock lock (restoreLock);

            if (! deferredRestoreState.isValid())
                deferredRestoreState = restoreInTransition;
        }

        triggerAsyncUpdate();
    }

    // A change still on its way (loading in the other rig, waiting behind the transition or
    // queued) is dropped with the transition: the user hears of it as of any change that
    // failed, on the message thread, with the previous sound still playing.
    bool changeCutShort = (transitionActive.load() && ! restoreInTransition.isValid()) || deferredRequest.holdsMutation();

    {
        const juce::ScopedLock lock (incomingRequestLock);
        changeCutShort = changeCutShort || incomingRequest.holdsMutation();
    }

    if (changeCutShort)
    {
        loadFailureCutShortByRelease.store (true);
        triggerAsyncUpdate();
    }

    audioPrepared.store (false);
    endTransition();
    deferredRequest.clear();
    deferredAssetState = juce::ValueTree();
    clearTransitionPending();

    // A transition dropped here must leave no rollback point behind (the next transition
    // would roll back to it) and no half-loaded rig published (a save would store it).
    dropRollbackPoint();
    publishRig (activeRigIndex.load());

    for (auto* rig : { &rigA, &rigB })
    {
        rig->cancelPendingPdcChange();
        rig->setLatencySuspended (true);
    }

    {
        const juce::ScopedLock lock (incomingRequestLock);
        incomingRequest.clear();
    }

    liteReloadPending.store (false);
    crossfader.clear();
    graphExecutor.stopWorkers();

    // The other rig's loads belong to the change dropped above: a rig takes the loads a
    // release cuts short up again when it is prepared, and none of these may come back.
    rigAt (1 - activeRigIndex.load()).resetLoaders();

    rigB.releaseResources();
    sourceRigBuffer.setSize (0, 0);
    targetRigBuffer.setSize (0, 0);
    rigA.releaseResources();

    outputMeter.reset();
    loadMeasurer.reset();
    inputDcBlocker.reset();
    outputDcBlocker.reset();
    conversionBuffer.setSize (0, 0);
}

//==============================================================================
void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    const BlockLoadTimer timer (loadMeasurer, loadClock, numSamples);

    // A layout or block size beyond what was prepared passes through unprocessed.
    if (numChannels > conversionBuffer.getNumChannels() || numSamples > conversionBuffer.getNumSamples())
        return;

    clearChannelsAfterTheFirst (buffer);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float* source = buffer.getReadPointer (channel);
        double* destination = conversionBuffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            destination[i] = static_cast<double> (source[i]);
    }

    juce::AudioBuffer<double> view (conversionBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    processCore (view);

    // A finite double beyond the range of float would reach the host as an infinity.
    constexpr double largestFloat = std::numeric_limits<float>::max();
    bool fits = true;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const double* source = view.getReadPointer (channel);
        float* destination = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            fits = fits && std::abs (source[i]) <= largestFloat;
            destination[i] = fits ? static_cast<float> (source[i]) : 0.0f;
        }
    }

    if (! fits)
    {
        buffer.clear();
        restartDcBlockers();
    }

    publishOutputPeaks (buffer.getReadPointer (0), numChannels >= 2 ? buffer.getReadPointer (1) : nullptr, numSamples);
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    const BlockLoadTimer timer (loadMeasurer, loadClock, numSamples);

    clearChannelsAfterTheFirst (buffer);

    processCore (buffer);
    publishOutputPeaks (buffer.getReadPointer (0), numChannels >= 2 ? buffer.getReadPointer (1) : nullptr, numSamples);
}

void PluginProcessor::processCore (juce::AudioBuffer<double>& buffer) noexcept
{
    processedBlockCount.fetch_add (1);

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // Input that is not finite would stay in the rig's filters and in its models' histories
    // for good: the rig hears silence instead, and the block goes out silent.
    const bool inputNotFinite = ! holdsOnlyFiniteSamples (buffer);

    if (inputNotFinite)
        buffer.clear();

    inputDcBlocker.process (buffer, 1);
    buffer.setNotClear();

    auto view = channelZeroView (buffer, numSamples);
    bool rendered = false;

    if (crossfader.isActive())
    {
        // The in-use count tells the message thread that the fade must not be withdrawn
        // or re-armed now; the second look catches a withdrawal that came just before.
        crossfader.enter();

        if (crossfader.isActive())
        {
            if (sourceRigBuffer.getNumSamples() < numSamples || targetRigBuffer.getNumSamples() < numSamples)
            {
                crossfader.leave();

                if (inputNotFinite)
                {
                    buffer.clear();
                    restartDcBlockers();
                }

                return;
            }

            renderCrossfade (view);
            rendered = true;
        }

        crossfader.leave();
    }

    if (! rendered)
    {
        if (rigRenderForTesting)
            rigRenderForTesting (view);
        else
            activeRig().processBlock (view, true);
    }

    if (numChannels >= 2 && numSamples > 0 && ! buffer.hasBeenCleared())
        for (int channel = 1; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);

    outputDcBlocker.process (buffer, std::min (numChannels, 2));
    buffer.setNotClear();

    // A NaN or an infinity (from the host's input, a model, a response) never reaches the
    // host.
    if (inputNotFinite || ! holdsOnlyFiniteSamples (buffer))
    {
        buffer.clear();
        restartDcBlockers();
    }
}

void PluginProcessor::restartDcBlockers() noexcept
{
    // Either would carry a sample that was not finite into every later block.
    inputDcBlocker.reset();
    outputDcBlocker.reset();
}

void PluginProcessor::renderCrossfade (juce::AudioBuffer<double>& view) noexcept
{
    const int numSamples = view.getNumSamples();

    juce::FloatVectorOperations::copy (sourceRigBuffer.getWritePointer (0), view.getReadPointer (0), numSamples);
    juce::FloatVectorOperations::copy (targetRigBuffer.getWritePointer (0), view.getReadPointer (0), numSamples);

    // The rig that was playing keeps feeding the tuner; the incoming one does not.
    RigJob sourceJob { &rigAt (sourceRigIndex.load()), &sourceRigBuffer, true };
    RigJob targetJob { &rigAt (targetRigIndex.load()), &targetRigBuffer, false };
    const Karvo::Pelorin::Trellis::RealtimeGraphExecutor::Job jobs[] = { { &PluginProcessor::renderRigJob, &sourceJob },
                                                                         { &PluginProcessor::renderRigJob, &targetJob } };

    // Job 0 (the outgoing rig) goes to the worker, job 1 runs here; without a usable
    // worker both run here in that order.
    graphExecutor.run (jobs, 2, numSamples);

    const double* source = sourceRigBuffer.getReadPointer (0);
    const double* target = targetRigBuffer.getReadPointer (0);
    double* output = view.getWritePointer (0);

    crossfader.enter();

    if (crossfader.isActive())
    {
        crossfader.mixBlock (source, target, output, numSamples);
    }
    else
    {
        // Withdrawn or finished while the rigs rendered: whichever rig the listener was
        // already hearing.
        const int state = crossfader.getState();
        const bool targetHeard = state == Karvo::Pelorin::RigTransitionCrossfader::idle
                                 || state == Karvo::Pelorin::RigTransitionCrossfader::finished
                                 || crossfader.hasFadeBegun();
        juce::FloatVectorOperations::copy (output, targetHeard ? target : source, numSamples);
    }

    crossfader.leave();

    // Posting a message from here could lock and allocate (JUCE's platform queue): the
    // transition timer, which runs while a fade does, sees the mark and finishes the fade.
    if (crossfader.getState() == Karvo::Pelorin::RigTransitionCrossfader::finished
        && ! crossfadeEndMarked.load())
        crossfadeEndMarked.store (true);
}

void PluginProcessor::renderRigJob (void* context, int numSamples)
{
    auto& job = *static_cast<RigJob*> (context);

    if (job.rig == nullptr || job.buffer == nullptr)
        return;

    job.buffer->setNotClear();
    auto view = channelZeroView (*job.buffer, numSamples);
    job.rig->processBlock (view, job.feedTuner);
}

void PluginProcessor::publishOutputPeaks (const float* channel0, const float* channel1, int numSamples) noexcept
{
    outputMeter.publish (peakOf (channel0, numSamples), channel1 != nullptr ? peakOf (channel1, numSamples) : 0.0f,
                         channel1 != nullptr ? 2 : 1);
}

void PluginProcessor::publishOutputPeaks (const double* channel0, const double* channel1, int numSamples) noexcept
{
    outputMeter.publish (peakOf (channel0, numSamples), channel1 != nullptr ? peakOf (channel1, numSamples) : 0.0f,
                         channel1 != nullptr ? 2 : 1);
}
