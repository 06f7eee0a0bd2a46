// Asset transitions. Once audio has run, an asset change never touches the rig that
// plays: it is applied to the other rig (first made a copy of the playing one), the timer
// waits until that rig has loaded, one processed block later the cross-fade is armed,
// and the audio thread's report of its end makes the new rig the active one.
//
// A waiting transition is in one of three phases (TransitionPhase): a restored state
// loads in the target rig; the target rig loads its copy of the playing rig while the
// change waits in activeMutation; the change has been applied and loads. A newer change merges into a
// waiting transition, withdraws a cross-fade that has not begun to fade, or waits in the
// one deferred slot for the end of a fade that has. A failure rolls back: the playing rig
// was never touched, and the parameters, browser and preset session around it return.

#include "PluginProcessor.h"

#include "plugin/PluginStateTrees.h"
#include "plugin/SoundLoadFailedAlert.h"
#include "rig/StateKeys.h"

namespace
{

using Mutation = PluginProcessor::Mutation;

const juce::Identifier pluginStateType (Karvo::Pelorin::StateKeys::pluginState);

// Queued changes: both are applied, and both must succeed.
Mutation composeQueued (Mutation first, Mutation second)
{
    return [first = std::move (first), second = std::move (second)] (PluginProcessor::Rig& rig) {
        const bool firstDone = first (rig);
        const bool secondDone = second (rig);
        return firstDone && secondDone;
    };
}

// A change merged into a waiting one; the waiting one may be empty.
Mutation composeMerged (Mutation first, Mutation second)
{
    return [first = std::move (first), second = std::move (second)] (PluginProcessor::Rig& rig) {
        const bool firstDone = first ? first (rig) : true;
        const bool secondDone = second (rig);
        return firstDone && secondDone;
    };
}

} // namespace

//==============================================================================
// Rig roles. A held parameter cache (the synced flag set) is what the rig plays with
// until it is told otherwise; a held latency report keeps the host's latency unchanged.

void PluginProcessor::syncRig (Rig& rig)
{
    if (! rig.areParametersSynced())
    {
        rig.setParametersSynced (true);
        rig.syncParametersFromState();
    }
}

void PluginProcessor::forceSyncRig (Rig& rig)
{
    rig.setParametersSynced (false);
    rig.syncParametersFromState();
}

void PluginProcessor::holdRig (Rig& rig)
{
    rig.setLatencySuspended (true);
    rig.stopTimer();
}

void PluginProcessor::releaseRig (Rig& rig)
{
    rig.setLatencySuspended (false);

    if (rig.isPdcChangePending())
        rig.triggerAsyncUpdate();
}

std::uint64_t PluginProcessor::takeNewTransitionId() noexcept
{
    if (++lastTransitionId == 0)
        ++lastTransitionId;

    return lastTransitionId;
}

void PluginProcessor::publishRig (int rigIndex)
{
    publishedRigIndex.store (rigIndex);

    // The adapters' and the rigs' listener lists belong to the message thread (attaching
    // an adapter calls the listeners at once): a host that prepares, releases or restores
    // on a thread of its own has them attached by the asynchronous update.
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        manager != nullptr && ! manager->isThisTheMessageThread())
    {
        adaptersAwaitPublishing.store (true);
        triggerAsyncUpdate();
        return;
    }

    publishActiveRig (rigIndex);
}

void PluginProcessor::publishActiveRig (int rigIndex)
{
    auto& rig = rigAt (rigIndex);
    modelAccesses[0].attachTo (&rig.getModelAccess (Rig::amp));
    modelAccesses[1].attachTo (&rig.getModelAccess (Rig::pedal));
    modelAccesses[2].attachTo (&rig.getModelAccess (Rig::cab));
    impulseAccesses[0].attachTo (&rig.getPedalImpulseAccess());
    impulseAccesses[1].attachTo (&rig.getCabImpulseAccess());
}

void PluginProcessor::clearTransitionPending()
{
    for (auto& adapter : modelAccesses)
        adapter.setTransitionPending (false);
}

juce::ValueTree PluginProcessor::makeRollbackSnapshot (const juce::ValueTree& requestState)
{
    auto snapshot = makePluginStateTree (activeRigIndex.load());
    Karvo::Pelorin::PluginStateTrees::copyBrowserAndSessionChildren (snapshot, requestState);
    return snapshot;
}

//==============================================================================
void PluginProcessor::queueFreeAssetMutation (Mutation mutation)
{
    if (! mutation)
        return;

    // The browser and preset session as they are now: a save before the change has been
    // carried out must already show them.
    juce::ValueTree snapshot (pluginStateType);
    browserSessionState.appendTo (snapshot);
    presetSessionState.writeToState (snapshot);

    {
        const juce::ScopedLock lock (incomingRequestLock);

        if (incomingRequest.holdsMutation())
            incomingRequest.mutation = composeQueued (std::move (incomingRequest.mutation), std::move (mutation));
        else
            incomingRequest.mutation = std::move (mutation);

        incomingRequest.state = snapshot;
    }

    triggerAsyncUpdate();
}

void PluginProcessor::beginFreeAssetTransition (FreeAssetRequest request)
{
    if (! request.holdsMutation())
        return;

    if (crossfadeRunning.load() || crossfader.isActive())
    {
        if (cancelAssetTransition())
        {
            mergeIntoTransition (std::move (request));
            return;
        }

        // The fade has begun or the audio thread is inside it: the change follows its end.
        deferredAssetState = juce::ValueTree();
        deferredRequest = std::move (request);

        if (! crossfader.hasFadeBegun())
            startTimer (transitionTimerIntervalMs);

        return;
    }

    if (transitionActive.load())
    {
        mergeIntoTransition (std::move (request));
        return;
    }

    if (! audioPrepared.load() || processedBlockCount.load() == 0)
    {
        // Nothing has been heard yet: the change goes to the playing rig directly.
        auto& rig = activeRig();
        forceSyncRig (rig);
        releaseRig (rig);
        request.mutation (rig);
        dropRollbackSnapshot();
        parameterSnapshot = juce::ValueTree();
        clearTransitionPending();
        return;
    }

    startNewTransition (std::move (request));
}

void PluginProcessor::armTransition (TransitionPhase phase)
{
    currentTransitionId = takeNewTransitionId();
    sourceRigIndex.store (activeRigIndex.load());
    targetRigIndex.store (1 - activeRigIndex.load());
    transitionPhase.store (phase);
    transitionActive.store (true);
    targetReadySeen = false;
    targetReadyBlockCount = 0;
    latencyUpdatePending.store (false);

    holdRig (rigA);
    holdRig (rigB);
    syncRig (rigAt (sourceRigIndex.load()));
    forceSyncRig (rigAt (targetRigIndex.load()));

    // Kept from the first change of a merged chain, so that a rollback also keeps the
    // edits made before a later change joined it.
    if (! parameterSnapshot.isValid())
        parameterSnapshot = parameters.copyState();
}

void PluginProcessor::mergeIntoTransition (FreeAssetRequest request)
{
    const int rememberedPhase = transitionPhase.load();

    ensureRollbackSnapshot ([this, &request] { return makeRollbackSnapshot (request.state); });

    armTransition (changeLoads);
    auto& target = rigAt (targetRigIndex.load());

    auto first = std::move (activeMutation);
    activeMutation = nullptr;
    auto second = std::move (request.mutation);

    if (! target.isFullyLoaded() && rememberedPhase != changeLoads)
    {
        // The target still loads its copy of the playing rig: both changes wait for it.
        activeMutation = composeMerged (std::move (first), std::move (second));
        transitionPhase.store (rigCopyLoads);
    }
    else
    {
        if (target.hasLoadFailure())
        {
            failAssetTransition();
            return;
        }

        if ((first && ! first (target)) || ! second (target))
        {
            failAssetTransition();
            return;
        }

        transitionPhase.store (changeLoads);
    }

    publishRig (targetRigIndex.load());
    startTimer (transitionTimerIntervalMs);
}

void PluginProcessor::startNewTransition (FreeAssetRequest request)
{
    ensureRollbackSnapshot ([this, &request] { return makeRollbackSnapshot (request.state); });

    armTransition (rigCopyLoads);
    activeMutation = std::move (request.mutation);

    // The target becomes a copy of the playing rig; the adapters stay on the playing rig
    // until the change itself has been applied.
    rigAt (targetRigIndex.load()).setState (makePluginStateTree (sourceRigIndex.load()), false, false);
    startTimer (transitionTimerIntervalMs);
}

//==============================================================================
void PluginProcessor::timerCallback()
{
    const juce::ScopedLock hostCallScope (hostCallLock);

    if (crossfadeRunning.load())
    {
        // The audio thread marks the fade's end; it posts nothing itself.
        if (crossfadeEndMarked.load())
        {
            finishCrossfade();

            if (liteReloadPending.load())
                triggerAsyncUpdate();

            return;
        }

        // A fade that has begun runs to its end, which then takes the deferred item.
        if (hasDeferredItem() && cancelAssetTransition())
        {
            auto state = std::exchange (deferredAssetState, juce::ValueTree());
            auto request = std::exchange (deferredRequest, FreeAssetRequest());
            startDeferredItem (std::move (state), std::move (request));
        }

        return;
    }

    if (! transitionActive.load())
    {
        stopTimer();
        return;
    }

    auto& target = rigAt (targetRigIndex.load());

    if (target.hasLoadFailure())
    {
        if (! resetTransitionRig())
            failAssetTransition();

        return;
    }

    if (! target.isFullyLoaded())
        return;

    if (resetTransitionRig())
        return;

    if (transitionPhase.load() == rigCopyLoads)
    {
        auto mutation = std::move (activeMutation);
        activeMutation = nullptr;
        transitionPhase.store (changeLoads);

        if (! mutation || ! mutation (target))
        {
            failAssetTransition();
            return;
        }

        publishRig (targetRigIndex.load());

        if (target.hasLoadFailure())
        {
            failAssetTransition();
            return;
        }

        if (! target.isFullyLoaded())
            return;
    }

    startRigCrossfade();
}

void PluginProcessor::startRigCrossfade()
{
    const int phase = transitionPhase.load();

    if (! transitionActive.load() || crossfadeRunning.load() || (phase != restoredStateLoads && phase != changeLoads))
        return;

    clearTransitionPending();

    // Arm only after the audio thread has processed a block with the target ready.
    if (! targetReadySeen)
    {
        targetReadySeen = true;
        targetReadyBlockCount = processedBlockCount.load();
        return;
    }

    if (processedBlockCount.load() == targetReadyBlockCount || crossfader.isActive() || crossfader.isInUse())
        return;

    auto& source = rigAt (sourceRigIndex.load());
    auto& target = rigAt (targetRigIndex.load());
    target.refreshFromParameters();
    const int oldLatency = source.getLatencySamples();
    const int newLatency = target.getLatencySamples();

    publishRig (targetRigIndex.load());
    clearTransitionPending();
    crossfadeEndMarked.store (false);

    if (! crossfader.begin (currentTransitionId, oldLatency, newLatency))
    {
        failAssetTransition();
        return;
    }

    transitionActive.store (false);
    targetReadySeen = false;
    targetReadyBlockCount = 0;
    transitionPhase.store (noTransition);
    activeMutation = nullptr;
    crossfadeRunning.store (true);
    // The timer keeps running: it finishes the fade when the audio thread marks its end.
    startTimer (transitionTimerIntervalMs);
}

bool PluginProcessor::resetTransitionRig()
{
    if (! transitionActive.load() || ! hasDeferredItem())
        return false;

    auto state = std::exchange (deferredAssetState, juce::ValueTree());
    auto request = std::exchange (deferredRequest, FreeAssetRequest());

    rigAt (1 - activeRigIndex.load()).resetLoaders();

    endTransition();
    publishRig (activeRigIndex.load());

    startDeferredItem (std::move (state), std::move (request));
    return true;
}

void PluginProcessor::startDeferredItem (juce::ValueTree state, FreeAssetRequest request)
{
    if (state.isValid())
        applyPendingAssetState (state);
    else if (request.holdsMutation())
        beginFreeAssetTransition (std::move (request));
}

void PluginProcessor::forgetTransition()
{
    activeMutation = nullptr;
    transitionPhase.store (noTransition);
    currentTransitionId = 0;
    targetReadySeen = false;
    targetReadyBlockCount = 0;
}

void PluginProcessor::endTransition()
{
    forgetTransition();
    transitionActive.store (false);
    crossfadeRunning.store (false);
    crossfadeEndMarked.store (false);
}

void PluginProcessor::dropRollbackPoint()
{
    dropRollbackSnapshot();
    parameterSnapshot = juce::ValueTree();
    restoreInTransition = juce::ValueTree();
}

void PluginProcessor::failAssetTransition()
{
    stopTimer();

    if (auto restored = copyOfRollbackSnapshot(); restored.isValid())
    {
        auto restoredParameters = restored.getChildWithName (Karvo::Pelorin::StateKeys::parameters);

        // Parameter edits made while the change loaded are kept, except the offsets, which
        // belong to the assets that are rolled back.
        if (restoredParameters.isValid() && parameterSnapshot.isValid())
            Karvo::Pelorin::PluginStateTrees::copyParameterTreeRecursive (parameterSnapshot, parameters.copyState(),
                                                                         restoredParameters);

        restoreParameters (restored);
        browserSessionState.restoreFrom (restored);
        presetSessionState.readFromState (restored);

        if (onStateRestored)
            onStateRestored (restored);

        getTuner().readState (restored);
    }

    auto& target = rigAt (1 - activeRigIndex.load());
    auto& active = activeRig();
    target.resetLoaders();
    target.cancelPendingPdcChange();
    syncRig (target);
    forceSyncRig (active);
    holdRig (target);
    releaseRig (active);

    publishRig (activeRigIndex.load());
    clearTransitionPending();

    endTransition();
    dropRollbackPoint();
    deferredAssetState = juce::ValueTree();
    deferredRequest.clear();

    // A `lite` change that waited for this transition now rebuilds the playing rig's state.
    if (liteReloadPending.load())
        triggerAsyncUpdate();

    alertLoadFailed();
}

void PluginProcessor::alertLoadFailed()
{
    if (! Karvo::Pelorin::SoundLoadFailedAlert::showWhereDisplayed())
        loadFailureAwaitsWindow.store (true);
}

void PluginProcessor::showLoadFailureKeptForWindow()
{
    if (loadFailureAwaitsWindow.exchange (false))
        alertLoadFailed();
}

//==============================================================================
void PluginProcessor::handleAsyncUpdate()
{
    const juce::ScopedLock hostCallScope (hostCallLock);

    if (adaptersAwaitPublishing.exchange (false))
        publishActiveRig (publishedRigIndex.load());

    finishCrossfade();

    if (loadFailureCutShortByRelease.exchange (false))
        alertLoadFailed();

    juce::ValueTree restore;
    {
        const juce::ScopedLock lock (restoreLock);
        restore = std::exchange (deferredRestoreState, juce::ValueTree());
    }

    if (restore.isValid())
        applyPluginStateNow (restore);

    FreeAssetRequest request;
    {
        const juce::ScopedLock lock (incomingRequestLock);
        request = std::exchange (incomingRequest, FreeAssetRequest());
    }

    if (request.holdsMutation())
        beginFreeAssetTransition (std::move (request));

    if (liteReloadPending.exchange (false))
    {
        if (audioPrepared.load() && processedBlockCount.load() != 0)
        {
            // The slimmable models are rebuilt at the new size in the other rig and faded
            // in. While a change is under way, the published rig may not show it yet (it
            // waits to be applied, or its file is still being read): the rebuild follows
            // the change instead of replacing it.
            if (transitionActive.load() || crossfadeRunning.load() || crossfader.isActive())
                liteReloadPending.store (true);
            else
                applyPendingAssetState (makePluginStateTree (publishedRigIndex.load()));
        }
        else
        {
            auto& rig = activeRig();
            rig.reloadSlot (Rig::amp);
            rig.reloadSlot (Rig::pedal);
            rig.reloadSlot (Rig::cab);
        }
    }

    if (latencyUpdatePending.exchange (false))
    {
        const int latency = reportedLatencySamples.load();

        if (latency != getLatencySamples())
            setLatencySamples (latency);
    }
}

void PluginProcessor::finishCrossfade()
{
    if (! crossfadeRunning.load() || crossfader.getState() != Karvo::Pelorin::RigTransitionCrossfader::finished)
        return;

    const auto finishedId = crossfader.takeFinishedId();

    // A withdrawn or superseded fade reports an id that is no longer current.
    if (finishedId == 0 || finishedId != currentTransitionId)
        return;

    const int newLatency = rigAt (targetRigIndex.load()).getLatencySamples();
    const int hostLatency = getLatencySamples();

    adoptTargetRig ([this, finishedId] {
        if (crossfader.getTransitionId() == finishedId
            && crossfader.getState() == Karvo::Pelorin::RigTransitionCrossfader::finished)
            crossfader.deactivate();
    });

    // The one moment the host hears the new latency.
    if (newLatency != hostLatency)
        setLatencySamples (newLatency);

    auto state = std::exchange (deferredAssetState, juce::ValueTree());
    auto request = std::exchange (deferredRequest, FreeAssetRequest());
    startDeferredItem (std::move (state), std::move (request));

    // A `lite` change that waited for this transition is taken by handleAsyncUpdate next.
}

void PluginProcessor::adoptTargetRig (const std::function<void()>& releaseFader)
{
    const int oldIndex = sourceRigIndex.load();
    const int newIndex = targetRigIndex.load();
    auto& oldRig = rigAt (oldIndex);
    auto& newRig = rigAt (newIndex);

    // The new rig plays from the next block on; only then may the fader let go, or the
    // audio thread could render the old rig alone for a block.
    activeRigIndex.store (newIndex);
    publishRig (newIndex);
    releaseFader();
    endTransition();

    syncRig (oldRig);

    if (hasDeferredItem())
        syncRig (newRig);
    else
        forceSyncRig (newRig);

    oldRig.cancelPendingPdcChange();
    holdRig (oldRig);
    releaseRig (newRig);

    dropRollbackPoint();
}
