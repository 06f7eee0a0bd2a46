/*
 * Stands in for one model slot: calls are relayed to the access in `target`, and that slot's
 * notices go out again to this object's listeners. Loads, reloads and clears prefer an installed
 * handler, while queries, saving and applying the latency estimate go straight to the target.
 * `isLoading` also mixes in `transitionPending`, the one piece of slot state kept here. Methods
 * take a single local copy of the atomic pointer, so a switch between the null test and the call
 * cannot turn it null.
 */
#include "SwitchableModelAccess.h"

#include "ListenedTarget.h"

namespace Karvo::Pelorin
{

SwitchableModelAccess::~SwitchableModelAccess()
{
    // The listener link is cut before any member is destroyed, because the relaying methods below
    // use `listeners`.
    moveListenerToTarget (target, static_cast<Access*> (nullptr), this);

    reloadHandler = nullptr;
    clearHandler = nullptr;
    loadDataHandler = nullptr;
    loadFileHandler = nullptr;
}

void SwitchableModelAccess::setHandlers (LoadFileHandler loadFile, LoadDataHandler loadData, ClearHandler clear,
                                         ReloadHandler reload)
{
    loadFileHandler = std::move (loadFile);
    loadDataHandler = std::move (loadData);
    clearHandler = std::move (clear);
    reloadHandler = std::move (reload);
}

void SwitchableModelAccess::attachTo (Access* newTarget)
{
    moveListenerToTarget (target, newTarget, this);
}

void SwitchableModelAccess::setTransitionPending (bool pending)
{
    // `exchange` stores the new mark and returns the old one in a single step, so calling with
    // true, true, false notifies twice: on the first and the last call.
    if (transitionPending.exchange (pending) == pending)
        return;

    // The model itself need not have changed; the call prompts listeners to ask `isLoading` again.
    // It is read once, after the mark is stored, so they are all handed the same model and already
    // see the new mark.
    const auto model = getCurrentModel();
    listeners.call ([this, &model] (Access::Listener& l) { l.currentModelChanged (*this, model); });
}

void SwitchableModelAccess::loadModelFile (const juce::File& file, double slimmableSize)
{
    if (loadFileHandler)
        loadFileHandler (file, slimmableSize);
    else if (auto* t = target.load())
        t->loadModelFile (file, slimmableSize);
}

void SwitchableModelAccess::loadModelData (const juce::MemoryBlock& data, const juce::String& name, double slimmableSize)
{
    if (loadDataHandler)
        loadDataHandler (data, name, slimmableSize);
    else if (auto* t = target.load())
        t->loadModelData (data, name, slimmableSize);
}

void SwitchableModelAccess::reloadModelWithSize (double slimmableSize)
{
    // The handler receives only the size, so it must know for itself which model is meant.
    if (reloadHandler)
        reloadHandler (slimmableSize);
    else if (auto* t = target.load())
        t->reloadModelWithSize (slimmableSize);
}

bool SwitchableModelAccess::isCurrentModelSlimmable()
{
    auto* t = target.load();
    return t != nullptr && t->isCurrentModelSlimmable();
}

void SwitchableModelAccess::clearModel()
{
    if (clearHandler)
        clearHandler();
    else if (auto* t = target.load())
        t->clearModel();
}

void SwitchableModelAccess::saveCurrentModelToFile()
{
    // No handler exists for saving: it acts on the model of the attached slot, even during a
    // pending change, and does nothing while detached.
    if (auto* t = target.load())
        t->saveCurrentModelToFile();
}

SwitchableModelAccess::CurrentModel SwitchableModelAccess::getCurrentModel()
{
    if (auto* t = target.load())
        return t->getCurrentModel();

    // The empty name and data are members rather than temporaries, so they last as long as this
    // object.
    return { emptyName, emptyData };
}

bool SwitchableModelAccess::hasModel()
{
    auto* t = target.load();
    return t != nullptr && t->hasModel();
}

bool SwitchableModelAccess::isLoading()
{
    // The mark wins over the target, even while detached. `hasModel` ignores it, so both can
    // answer true when the old model is still attached during a change.
    if (transitionPending.load())
        return true;

    auto* t = target.load();
    return t != nullptr && t->isLoading();
}

bool SwitchableModelAccess::isModelFlagged()
{
    auto* t = target.load();
    return t != nullptr && t->isModelFlagged();
}

double SwitchableModelAccess::getModelSampleRate()
{
    auto* t = target.load();
    // The detached 0.0 is not a usable rate, so test it before dividing by it.
    return t != nullptr ? t->getModelSampleRate() : 0.0;
}

int SwitchableModelAccess::getLatencyCapacitySamples()
{
    auto* t = target.load();
    return t != nullptr ? t->getLatencyCapacitySamples() : 0;
}

int SwitchableModelAccess::getModelLatencySamples()
{
    auto* t = target.load();
    return t != nullptr ? t->getModelLatencySamples() : 0;
}

int SwitchableModelAccess::getPdcOffsetSamples (bool includeAutomaticEstimate)
{
    auto* t = target.load();
    // The flag is passed on untouched. Slots built on ModelSlotForwarding ignore it and return the
    // same value as `getAppliedPdcOffsetSamples`.
    return t != nullptr ? t->getPdcOffsetSamples (includeAutomaticEstimate) : 0;
}

int SwitchableModelAccess::getPdcEstimateSamples()
{
    auto* t = target.load();
    // Detached gives -1, unlike the 0 of the other latency queries, so it cannot be taken for an
    // estimate of zero samples.
    return t != nullptr ? t->getPdcEstimateSamples() : -1;
}

bool SwitchableModelAccess::isResampling()
{
    auto* t = target.load();
    return t != nullptr && t->isResampling();
}

void SwitchableModelAccess::applyPdcEstimate()
{
    if (auto* t = target.load())
        t->applyPdcEstimate();
}

int SwitchableModelAccess::getAppliedPdcOffsetSamples()
{
    auto* t = target.load();
    return t != nullptr ? t->getAppliedPdcOffsetSamples() : 0;
}

int SwitchableModelAccess::getTotalLatencySamples()
{
    auto* t = target.load();
    return t != nullptr ? t->getTotalLatencySamples() : 0;
}

float SwitchableModelAccess::getSlimmableSizePercent()
{
    auto* t = target.load();
    return t != nullptr ? t->getSlimmableSizePercent() : 0.0f;
}

bool SwitchableModelAccess::wasRestoredFromState()
{
    auto* t = target.load();
    return t != nullptr && t->wasRestoredFromState();
}

void SwitchableModelAccess::addListener (Access::Listener* listener)
{
    if (listener == nullptr)
        return;

    listeners.add (listener);

    // A new listener is brought up to date at once, model first and then latency. Both values come
    // from the same local pointer, so they describe one slot. A pending change is not reported
    // here; the listener has to ask `isLoading`.
    if (auto* t = target.load())
    {
        listener->currentModelChanged (*this, t->getCurrentModel());
        listener->latencyChanged (*this, t->getAppliedPdcOffsetSamples());
    }
    else
    {
        // The same two calls are made while detached, so a listener that moves over from another
        // source drops its old model and latency.
        listener->currentModelChanged (*this, { emptyName, emptyData });
        listener->latencyChanged (*this, 0);
    }
}

void SwitchableModelAccess::removeListener (Access::Listener* listener)
{
    listeners.remove (listener);
}

void SwitchableModelAccess::currentModelChanged (Access&, const CurrentModel& model)
{
    listeners.call ([this, &model] (Access::Listener& l) { l.currentModelChanged (*this, model); });
}

void SwitchableModelAccess::latencyChanged (Access&, int latencySamples)
{
    listeners.call ([this, latencySamples] (Access::Listener& l) { l.latencyChanged (*this, latencySamples); });
}

} // namespace Karvo::Pelorin
