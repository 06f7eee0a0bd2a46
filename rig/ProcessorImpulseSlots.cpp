// The rig's two impulse-response slots as their access objects see them. A successful
// load and every clear reset the delay-compensation offset of the model slot in the same
// position and tell the slot's listeners on the message thread.

#include "Processor.h"

namespace Karvo::Pelorin
{

Processor::LoadResult Processor::loadImpulseFile (ModelSlot slot, const juce::File& file)
{
    // Cleared before the load is tried, so a failed load drops the flag too. Every slot other than
    // pedal takes the cab's flag, the same split impulsePartsOf makes.
    restoredFromState[(size_t) (slot == pedal ? pedalImpulseFlag : cabImpulseFlag)].store (false);
    auto result = impulseFor (slot).loadImpulseResponseFile (file);

    // A failed load leaves the offset parameter alone and tells no listener; the caller learns of
    // it from the returned result only.
    if (result.success)
    {
        setPdcOffsetSamplesAsync (slot, 0);
        notifyImpulseListeners (slot);
    }

    return result;
}

Processor::LoadResult Processor::loadImpulseData (ModelSlot slot, const juce::MemoryBlock& data, const juce::String& name,
                                                  const juce::File& sourceFile)
{
    restoredFromState[(size_t) (slot == pedal ? pedalImpulseFlag : cabImpulseFlag)].store (false);
    auto result = impulseFor (slot).loadImpulseResponseBlock (data, name, sourceFile);

    if (result.success)
    {
        setPdcOffsetSamplesAsync (slot, 0);
        notifyImpulseListeners (slot);
    }

    return result;
}

void Processor::clearImpulse (ModelSlot slot)
{
    restoredFromState[(size_t) (slot == pedal ? pedalImpulseFlag : cabImpulseFlag)].store (false);
    // There is no result to test here, so the offset reset and the notification follow even when
    // the slot was already empty.
    impulseFor (slot).clearImpulseResponse();
    setPdcOffsetSamplesAsync (slot, 0);
    notifyImpulseListeners (slot);
}

void Processor::addImpulseListener (ModelSlot slot, ImpulseListener* listener)
{
    if (listener == nullptr)
        return;

    impulseListenersFor (slot).add (listener);
    // A new listener gets the slot's present response at once and need not wait for a change.
    // Adding it twice keeps one entry in the list but repeats this call.
    listener->impulseResponseChanged (impulseAccessFor (slot), impulseFor (slot).getCurrentImpulseResponse());
}

void Processor::removeImpulseListener (ModelSlot slot, ImpulseListener* listener)
{
    impulseListenersFor (slot).remove (listener);
}

void Processor::notifyImpulseListeners (ModelSlot slot)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (manager != nullptr && ! manager->isThisTheMessageThread())
    {
        // Only the slot number travels with the call. The response is read on delivery, so
        // listeners see what the slot holds then, which may be newer than the change that posted
        // the call. Without a message manager the delivery runs directly on the calling thread.
        juce::MessageManager::callAsync ([weak = selfReference, slot] {
            if (auto* rig = weak.get())
                rig->deliverImpulseNotification (slot);
        });
        return;
    }

    deliverImpulseNotification (slot);
}

void Processor::deliverImpulseNotification (ModelSlot slot)
{
    auto& source = impulseAccessFor (slot);
    const auto response = impulseFor (slot).getCurrentImpulseResponse();
    impulseListenersFor (slot).call ([&source, &response] (ImpulseListener& l) { l.impulseResponseChanged (source, response); });
}

int Processor::impulseLatency (const CabImpulseProcessor&) noexcept
{
    // The slot's convolution is built for zero latency.
    return 0;
}

} // namespace Karvo::Pelorin
