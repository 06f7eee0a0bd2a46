// The plug-in state: one "PluginState" tree (parameters, one rig's assets, the browser
// state, the preset session) in JUCE's binary XML envelope, saved for the host project
// and restored from it or from a preset.
//
// A restore sets the parameters at once. Its assets go to the playing rig directly only
// until audio has run; after that they load into the other rig and are cross-faded in
// like any asset change. A restore from another thread waits for the message thread when
// the editor is open or audio has run (the last one wins). While a transition waits for
// its target rig, a save stores the state from before the change with the live
// parameters: the new assets may not be complete yet.

#include "PluginProcessor.h"

#include "plugin/PluginStateTrees.h"
#include "plugin/StateXmlReader.h"
#include "presets/PresetStateFilter.h"
#include "rig/ParameterValues.h"
#include "rig/StateKeys.h"

namespace
{

const juce::Identifier pluginStateType (Karvo::Pelorin::StateKeys::pluginState);
const juce::Identifier parametersType (Karvo::Pelorin::StateKeys::parameters);

} // namespace

juce::ValueTree PluginProcessor::makePluginStateTree (int rigIndex)
{
    juce::ValueTree tree (pluginStateType);
    tree.appendChild (Karvo::Pelorin::ParameterValues::copyForSaving (parameters), nullptr);
    rigAt (rigIndex).getState (tree);
    browserSessionState.appendTo (tree);
    presetSessionState.writeToState (tree);
    return tree;
}

void PluginProcessor::ensureRollbackSnapshot (const std::function<juce::ValueTree()>& make)
{
    const juce::ScopedLock lock (restoreLock);

    // Taken once per transition: merged and restarted changes keep the first one.
    if (! rollbackSnapshot.isValid())
        rollbackSnapshot = make();
}

void PluginProcessor::dropRollbackSnapshot()
{
    const juce::ScopedLock lock (restoreLock);
    rollbackSnapshot = juce::ValueTree();
}

juce::ValueTree PluginProcessor::copyOfRollbackSnapshot()
{
    const juce::ScopedLock lock (restoreLock);
    return rollbackSnapshot.isValid() ? rollbackSnapshot.createCopy() : juce::ValueTree();
}

bool PluginProcessor::savesRollbackSnapshot()
{
    if (! rollbackSnapshot.isValid() || ! transitionActive.load())
        return false;

    const int phase = transitionPhase.load();

    if (phase == rigCopyLoads)
        return true;

    // Once the change is applied, the target's state is complete when its loaders hold
    // every model's bytes.
    return phase == changeLoads && rigAt (targetRigIndex.load()).hasFileLoadWithoutBytes();
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree tree;

    {
        const juce::ScopedLock lock (restoreLock);

        if (savesRollbackSnapshot())
            tree = rollbackSnapshot.createCopy();
    }

    if (tree.isValid())
    {
        for (int i = tree.getNumChildren(); --i >= 0;)
            if (tree.getChild (i).hasType (parametersType))
                tree.removeChild (i, nullptr);

        tree.addChild (Karvo::Pelorin::ParameterValues::copyForSaving (parameters), 0, nullptr);
    }
    else
    {
        tree = makePluginStateTree (publishedRigIndex.load());
    }

    // A queued change already shows its browser and preset session.
    juce::ValueTree queued;
    {
        const juce::ScopedLock lock (incomingRequestLock);

        if (incomingRequest.state.isValid())
            queued = incomingRequest.state.createCopy();
    }

    if (queued.isValid())
        Karvo::Pelorin::PluginStateTrees::copyBrowserAndSessionChildren (tree, queued);

    if (tree.isValid())
        if (const auto xml = tree.createXml())
            copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // States come from shared projects and presets: the bounded reader builds the tree
    // without JUCE's XML parser (a refused block gives an invalid tree, which changes
    // nothing), and nothing a restore throws leaves this host call.
    try
    {
        restorePluginState (Karvo::Pelorin::StateXmlReader::readBinaryState (data, sizeInBytes));
    }
    catch (const std::exception&)
    {
    }
}

void PluginProcessor::restorePluginState (juce::ValueTree state)
{
    if (! state.isValid())
        return;

    const juce::ScopedLock hostCallScope (hostCallLock);

    // Older loader nodes and browser keys take the form the rig and the browser expect.
    Karvo::Pelorin::filterPresetLoaderNodes (state);

    const bool fullState = state.hasType (pluginStateType);

    if (fullState && audioPrepared.load() && processedBlockCount.load() != 0)
        ensureRollbackSnapshot ([this] { return makePluginStateTree (activeRigIndex.load()); });

    restoreParameters (state);

    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (manager != nullptr && ! manager->isThisTheMessageThread()
        && (editorOpen.load() || processedBlockCount.load() != 0))
    {
        {
            const juce::ScopedLock lock (restoreLock);
            deferredRestoreState = state;
        }

        triggerAsyncUpdate();
        return;
    }

    applyPluginStateNow (state);
}

void PluginProcessor::restoreParameters (const juce::ValueTree& state)
{
    const auto given = state.hasType (parametersType) ? state : state.getChildWithName (parametersType);

    if (! given.isValid())
        return;

    // A value that is not a number counts as missing: the parameter gets its default.
    auto restored = given.createCopy();
    Karvo::Pelorin::ParameterValues::removeValuesThatAreNotNumbers (restored);

    // Each rig keeps playing with the values it holds until it is told to take the new
    // ones, and the replacement starts none of the rigs' reactions to single changes.
    syncRig (rigA);
    syncRig (rigB);
    rigA.setParameterListenerMuted (true);
    rigB.setParameterListenerMuted (true);
    parameters.replaceState (restored);
    rigA.setParameterListenerMuted (false);
    rigB.setParameterListenerMuted (false);
}

void PluginProcessor::applyPluginStateNow (juce::ValueTree state)
{
    if (state.hasType (pluginStateType) && audioPrepared.load() && processedBlockCount.load() != 0)
    {
        applyPendingAssetState (state);
        return;
    }

    auto& rig = activeRig();
    forceSyncRig (rig);
    rig.setState (state, true, true);
    publishRig (activeRigIndex.load());
    browserSessionState.restoreFrom (state);
    presetSessionState.readFromState (state);

    // An open editor shows the restored preset session and its controller takes the
    // restored browser state (its next publication would otherwise write its old state
    // back), as after a restore through a transition. Off the message thread no editor is open (such restores wait for the
    // message thread then), and the handler is the message thread's to read.
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        manager != nullptr && manager->isThisTheMessageThread() && onStateRestored)
        onStateRestored (state);

    if (! transitionActive.load() && ! crossfadeRunning.load())
        rig.updateLatency();
}

void PluginProcessor::applyPendingAssetState (const juce::ValueTree& state)
{
    if (transitionActive.load())
    {
        // The waiting transition gives way; resetTransitionRig starts this state.
        deferredAssetState = state;
        deferredRequest.clear();
        resetTransitionRig();
        return;
    }

    if ((crossfadeRunning.load() || crossfader.isActive()) && ! cancelAssetTransition())
    {
        deferredAssetState = state;
        deferredRequest.clear();

        if (! crossfader.hasFadeBegun())
            startTimer (transitionTimerIntervalMs);

        return;
    }

    ensureRollbackSnapshot ([this] { return makePluginStateTree (activeRigIndex.load()); });

    currentTransitionId = takeNewTransitionId();
    sourceRigIndex.store (activeRigIndex.load());
    targetRigIndex.store (1 - activeRigIndex.load());
    restoreInTransition = state;
    transitionPhase.store (restoredStateLoads);
    transitionActive.store (true);
    targetReadySeen = false;
    targetReadyBlockCount = 0;

    auto& source = rigAt (sourceRigIndex.load());
    auto& target = rigAt (targetRigIndex.load());
    holdRig (rigA);
    holdRig (rigB);
    syncRig (source);
    restoreParameters (state);
    forceSyncRig (target);
    parameterSnapshot = parameters.copyState();
    // Published before the target loads, so that a save from now on stores the restored
    // state; the adapters follow once the target holds it (publishActiveRig below).
    publishedRigIndex.store (targetRigIndex.load());

    browserSessionState.restoreFrom (state);
    presetSessionState.readFromState (state);

    if (onStateRestored)
        onStateRestored (state);

    getTuner().readState (state);

    target.setState (state, false, false);
    publishActiveRig (targetRigIndex.load());
    startTimer (transitionTimerIntervalMs);
}
