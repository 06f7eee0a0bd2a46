#pragma once

// Hands one object built off the audio thread to the audio thread, which must neither
// wait, allocate nor free.
//
// The slot keeps ownership: the audio thread uses the posted object in place (the
// impulse-response slot moves its buffer into the convolution) and marks it used, and the
// spent shell stays in the slot until the next post or clear destroys it on the posting
// thread. A spin lock guards the slot only for a pointer swap or one use; the audio thread
// merely tries it, so a post in progress delays the pick-up by a block instead of
// blocking the audio thread.

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>

namespace Karvo::Pelorin
{

template <typename T>
class AudioThreadHandOff
{
public:
    // Replaces whatever waits, used or not; the replaced object is destroyed here, on the
    // caller's thread. Callers serialise their posts. [not the audio thread]
    void post (std::unique_ptr<T> object)
    {
        {
            const juce::SpinLock::ScopedLockType scope (slotLock);
            std::swap (slot, object);
            used = false;
        }
    }

    // Destroys a waiting or spent object. [not the audio thread]
    void clear() { post (nullptr); }

    // Calls use (T&) with a newly posted object, once; false when nothing new waits or a
    // post holds the slot at this moment. [audio thread]
    template <typename Use>
    bool collect (Use&& use) noexcept
    {
        const juce::SpinLock::ScopedTryLockType scope (slotLock);

        if (! scope.isLocked() || slot == nullptr || used)
            return false;

        use (*slot);
        used = true;
        return true;
    }

private:
    juce::SpinLock slotLock;
    std::unique_ptr<T> slot;
    bool used = false;
};

} // namespace Karvo::Pelorin
