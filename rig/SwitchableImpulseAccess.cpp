/*
 * Relays impulse-response calls to whichever slot access `target` points at, and passes that
 * slot's change notices on to its own listeners. File loads, data loads and clears try an
 * installed handler first, while checks and queries read the target directly, so they describe the
 * attached slot even when handlers are set. The forwarding methods load the atomic pointer once
 * into a local, so the null test and the call that follows use the same object.
 */
#include "SwitchableImpulseAccess.h"

#include "ListenedTarget.h"

namespace Karvo::Pelorin
{

SwitchableImpulseAccess::~SwitchableImpulseAccess()
{
    // Done in the destructor body, while `listeners` still exists: a target that kept `this` on
    // its list would later call a destroyed object.
    moveListenerToTarget (target, static_cast<CabImpulseAccess*> (nullptr), this);

    clearHandler = nullptr;
    loadDataHandler = nullptr;
    loadFileHandler = nullptr;
}

void SwitchableImpulseAccess::setHandlers (LoadFileHandler loadFile, LoadDataHandler loadData, ClearHandler clear)
{
    loadFileHandler = std::move (loadFile);
    loadDataHandler = std::move (loadData);
    clearHandler = std::move (clear);
}

void SwitchableImpulseAccess::attachTo (CabImpulseAccess* newTarget)
{
    moveListenerToTarget (target, newTarget, this);
}

SwitchableImpulseAccess::LoadResult SwitchableImpulseAccess::loadImpulseResponseFile (const juce::File& file)
{
    // With a handler set the target is not consulted at all, so the result is the handler's alone,
    // even while detached.
    if (loadFileHandler)
        return loadFileHandler (file);

    if (auto* t = target.load())
        return t->loadImpulseResponseFile (file);

    return {};
}

SwitchableImpulseAccess::LoadResult SwitchableImpulseAccess::loadImpulseResponseData (const juce::MemoryBlock& data,
                                                                                       const juce::String& name,
                                                                                       const juce::File& sourceFile)
{
    if (loadDataHandler)
        return loadDataHandler (data, name, sourceFile);

    if (auto* t = target.load())
        return t->loadImpulseResponseData (data, name, sourceFile);

    return {};
}

SwitchableImpulseAccess::LoadResult SwitchableImpulseAccess::checkImpulseResponseFile (const juce::File& file)
{
    // Checks have no handler and load nothing: they need an attached slot even when loads are
    // being handled elsewhere.
    if (auto* t = target.load())
        return t->checkImpulseResponseFile (file);

    return {};
}

SwitchableImpulseAccess::LoadResult SwitchableImpulseAccess::checkImpulseResponseData (const juce::MemoryBlock& data)
{
    if (auto* t = target.load())
        return t->checkImpulseResponseData (data);

    return {};
}

void SwitchableImpulseAccess::clearImpulseResponse()
{
    if (clearHandler)
        clearHandler();
    else if (auto* t = target.load())
        t->clearImpulseResponse();
}

SwitchableImpulseAccess::CurrentImpulseResponse SwitchableImpulseAccess::getCurrentImpulseResponse()
{
    if (auto* t = target.load())
        return t->getCurrentImpulseResponse();

    return {};
}

bool SwitchableImpulseAccess::hasImpulseResponse()
{
    auto* t = target.load();
    return t != nullptr && t->hasImpulseResponse();
}

bool SwitchableImpulseAccess::wasRestoredFromState()
{
    auto* t = target.load();
    return t != nullptr && t->wasRestoredFromState();
}

void SwitchableImpulseAccess::addListener (CabImpulseAccess::Listener* listener)
{
    // Must come before the direct call below, which dereferences the pointer.
    if (listener == nullptr)
        return;

    // juce::ListenerList does not enter the same listener twice, but a repeated add still gets the
    // immediate report, which is an empty response while detached.
    listeners.add (listener);
    listener->impulseResponseChanged (*this, getCurrentImpulseResponse());
}

void SwitchableImpulseAccess::removeListener (CabImpulseAccess::Listener* listener)
{
    listeners.remove (listener);
}

void SwitchableImpulseAccess::impulseResponseChanged (CabImpulseAccess&, const CurrentImpulseResponse& response)
{
    listeners.call ([this, &response] (CabImpulseAccess::Listener& l) { l.impulseResponseChanged (*this, response); });
}

} // namespace Karvo::Pelorin
