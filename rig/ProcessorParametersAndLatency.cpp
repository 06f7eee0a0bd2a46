// The rig's parameter cache, its delay-compensation offsets and its total latency.
//
// Offset changes are reported only after 150 ms without a further change (a dragged knob
// would otherwise move the host's latency on every step). Everything that computes the
// total runs under latencyLock, on the message thread or on a model loader thread (a load
// completion sets its slot's offset); the audio thread only reads atomics.

#include "Processor.h"

#include "ParameterIds.h"

namespace Karvo::Pelorin
{

// recomputeAndReportLatency calls this while it already holds latencyLock; that works because a
// JUCE CriticalSection is re-entrant. The result of applyEngineCompensation is dropped, so a
// caller that needs the new total has to compute it afterwards.
void Processor::syncParametersFromState()
{
    readParameterCache();

    const juce::ScopedLock lock (latencyLock);
    applyEngineCompensation();
}

// The larger of the user's offset and the engine's measured latency wins, they are not added:
// offset 100 with 64 measured gives 100, offset 0 with 64 measured gives 64. A negative value on
// either side counts as 0. Only the measured side is capped here.
int Processor::compensationFor (ModelSlot slot, int offset) const
{
    const int measured = engineFor (slot).getLatencySamples();
    return std::max (std::max (0, offset), juce::jlimit (0, maximumPdcOffsetSamples, measured));
}

// Call with latencyLock held. Returns true only if a slot's applied latency really moved; a new
// compensation value alone is not enough.
bool Processor::applyEngineCompensation()
{
    bool appliedChanged = false;

    for (auto slot : { amp, pedal, cab })
    {
        auto& engine = engineFor (slot);
        const int compensation = compensationFor (slot, cachedOffset (slot));

        // The new value is in place before updateLatencyCompensation runs, and a slot whose
        // compensation is unchanged is left alone.
        if (engine.pdcOffsetSamples.exchange (compensation) != compensation)
        {
            const int before = engine.appliedLatencySamples.load();
            engine.updateLatencyCompensation();
            appliedChanged = appliedChanged || engine.appliedLatencySamples.load() != before;
        }
    }

    return appliedChanged;
}

// The slots run in series, so their latencies add up. A loaded model counts with its applied
// latency alone, because compensationFor has already worked the offset in. Example: an empty pedal
// slot with offset 10, an amp model applying 64 and a cab impulse of 32 with offset 5 give 10 + 64
// + 37 = 111.
int Processor::computeTotalLatency() const noexcept
{
    const auto slotLatency = [this] (ModelSlot slot, const CabImpulseProcessor* impulse) {
        const auto& engine = engineFor (slot);

        if (engine.hasModel.load())
            return std::max (0, engine.appliedLatencySamples.load());

        const bool holdsResponse = impulse != nullptr && impulse->holdsImpulseResponse();
        return cachedOffset (slot) + (holdsResponse ? impulseLatency (*impulse) : 0);
    };

    return slotLatency (pedal, &pedalImpulse) + slotLatency (amp, nullptr) + slotLatency (cab, &cabImpulse);
}

// The same sum without the user offsets of slots that have no model. An empty slot with offset 10
// adds 10 to the reported total but 0 here, since nothing in that slot delays the signal. The
// power and mix dry copies are delayed by this value.
int Processor::alignmentLatency() const noexcept
{
    const auto slotLatency = [this] (ModelSlot slot, const CabImpulseProcessor* impulse) {
        const auto& engine = engineFor (slot);

        if (engine.hasModel.load())
            return std::max (0, engine.appliedLatencySamples.load());

        return impulse != nullptr && impulse->holdsImpulseResponse() ? impulseLatency (*impulse) : 0;
    };

    return slotLatency (pedal, &pedalImpulse) + slotLatency (amp, nullptr) + slotLatency (cab, &cabImpulse);
}

int Processor::getLatencySamples() const
{
    return computeTotalLatency();
}

void Processor::recomputeAndReportLatency()
{
    int previous, now;

    {
        const juce::ScopedLock lock (latencyLock);
        previous = totalLatencySamples.load();
        // Cleared before the parameters are read, so that an offset change arriving during the
        // recompute raises the flag again and is not lost.
        pdcDirty.store (false);

        // While syncing is suppressed, the total comes from the cached offsets and the
        // compensation already applied.
        if (! parameterSyncSuppressed.load())
            syncParametersFromState();

        now = computeTotalLatency();
        totalLatencySamples.store (now);
    }

    // The debounce timer belongs to the message thread; elsewhere it stops itself at its
    // next tick, finding nothing to do.
    if (juce::MessageManager::existsAndIsCurrentThread())
        stopTimer();

    // Called after the lock is released, so a slow callback does not hold up a loader thread that
    // waits for latencyLock.
    if (now != previous && onLatencyChanged)
        onLatencyChanged (now);
}

// previousTotal must be read before the change that may move the total. Unlike
// recomputeAndReportLatency, this reads no parameters and leaves pdcDirty alone, so a debounced
// offset change stays pending.
void Processor::storeAndReportTotal (int previousTotal)
{
    int now;

    {
        const juce::ScopedLock lock (latencyLock);
        now = computeTotalLatency();
        totalLatencySamples.store (now);
    }

    if (now != previousTotal && onLatencyChanged)
        onLatencyChanged (now);
}

void Processor::setPdcOffsetSamples (ModelSlot slot, int samples)
{
    if (auto* parameter = parameters.getParameter (offsetParameterId (slot)))
    {
        const auto value = static_cast<float> (juce::jlimit (0, maximumPdcOffsetSamples, samples));
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }

    if (latencySuspended.load())
    {
        // Not reported now, but the slots' dry delays follow the new offset.
        readParameterCache();
        const juce::ScopedLock lock (latencyLock);
        applyEngineCompensation();
        return;
    }

    // An offset set through this method skips the quiet time: the recompute clears pdcDirty and
    // reports at once.
    recomputeAndReportLatency();
}

void Processor::setPdcOffsetSamplesAsync (ModelSlot slot, int samples)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    // Without a message manager there is no thread to post to, so the change is made on the
    // calling thread.
    if (manager != nullptr && ! manager->isThisTheMessageThread())
    {
        // The rig may be gone when the message arrives; the weak reference then turns the call
        // into nothing.
        juce::MessageManager::callAsync ([weak = selfReference, slot, samples] {
            if (auto* rig = weak.get())
                rig->setPdcOffsetSamples (slot, samples);
        });
        return;
    }

    setPdcOffsetSamples (slot, samples);
}

void Processor::updateLatency()
{
    if (! latencySuspended.load())
        recomputeAndReportLatency();
}

// Only the report is dropped. The cached offset keeps its new value, and the next recompute takes
// it in.
void Processor::cancelPendingPdcChange()
{
    pdcDirty.store (false);
    stopTimer();
}

// An empty slot counts as loaded. An impulse response that is held but not yet installed counts as
// still loading. Failures are left to hasLoadFailure.
bool Processor::isFullyLoaded() const
{
    for (auto slot : { amp, pedal, cab })
        if (loaderFor (slot).isBusy() || engineFor (slot).loading.load())
            return false;

    if (pedalImpulse.holdsImpulseResponse() && ! pedalImpulse.isInstalled())
        return false;

    return ! cabImpulse.holdsImpulseResponse() || cabImpulse.isInstalled();
}

bool Processor::hasLoadFailure() const
{
    if (impulseRestoreFailed.load())
        return true;

    for (auto slot : { amp, pedal, cab })
        if (loaderFor (slot).lastRequestFailed() || engineFor (slot).loadFailed.load())
            return true;

    return pedalImpulse.lastLoadFailed() || cabImpulse.lastLoadFailed();
}

//==============================================================================
void Processor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterListenerMuted.load())
        return;

    // Stored before the flags below are raised, so code that acts on a flag finds the new value.
    cache.store (parameterID, newValue);

    if (parameterID == ParameterIds::pedalPdcOffset || parameterID == ParameterIds::ampPdcOffset
        || parameterID == ParameterIds::cabPdcOffset)
    {
        pdcDirty.store (true);
        lastPdcChangeMs.store (quietTimeNowMs());

        // Without a message manager neither the async update nor the timer can run, so there is no
        // debounce here.
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        {
            if (! latencySuspended.load())
                recomputeAndReportLatency();
        }
        else
        {
            parameterUpdateTrigger.request();
        }

        return;
    }

    if (parameterID == ParameterIds::lite)
    {
        // A callback that is set takes over the whole reaction; the slots are then not reloaded
        // here.
        if (onLiteChanged)
        {
            onLiteChanged();
            return;
        }

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            reloadSlot (amp);
            reloadSlot (pedal);
            reloadSlot (cab);
            return;
        }

        for (auto& flag : reloadPending)
            flag.store (true);

        parameterUpdateTrigger.request();
    }
}

void Processor::handleAsyncUpdate()
{
    for (auto slot : { amp, pedal, cab })
        if (reloadPending[(size_t) indexOf (slot)].exchange (false))
            reloadSlot (slot);

    // A slot engine installed a model by itself: its compensation follows the model's
    // measured latency, and the total follows both.
    if (engineLatencyRefreshPending.exchange (false))
    {
        // Read before the compensation changes, as storeAndReportTotal needs the old total to
        // compare with.
        const int previous = totalLatencySamples.load();

        {
            const juce::ScopedLock lock (latencyLock);
            applyEngineCompensation();
        }

        if (! latencySuspended.load())
            storeAndReportTotal (previous);
    }

    if (pdcDirty.load() && ! latencySuspended.load())
        startTimer (pdcTimerIntervalMs);
}

void Processor::timerCallback()
{
    if (! pdcDirty.load())
    {
        stopTimer();
        return;
    }

    // The timer keeps ticking and the flag stays set, so the change is reported once the
    // suspension ends.
    if (latencySuspended.load())
        return;

    // Each offset change restarts the wait: with 150 ms of quiet, changes at 1000 and 1100 ms are
    // reported by the first tick at 1250 ms or later.
    const auto elapsed = quietTimeNowMs() - lastPdcChangeMs.load();

    if (elapsed >= static_cast<juce::uint32> (pdcQuietTimeMs))
        recomputeAndReportLatency();
}

} // namespace Karvo::Pelorin
