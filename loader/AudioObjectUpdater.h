#pragma once

// One faded replacement of the object a hand-over holder plays, run on a short-lived thread.
//
// The holder starts one updater per replacement and numbers it. The updater builds and
// prepares the new object, fades the slot out, installs the object, fades it back in and
// reports each step to the holder's observer. A newer replacement changes the holder's
// latestGeneration, which makes this updater stale: from then on it installs nothing and
// reports nothing, and destroys whatever object it still owns on its own thread. The
// owner's own request test, when given, makes it stale in the same way; it is asked again
// under objectLock before each fade starts and when the object is installed.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace Karvo
{

template <typename T, typename Adapter>
class UpdatableAudioObject;

template <typename T, typename Adapter>
class AudioObjectUpdater : public juce::Thread
{
public:
    // The step a replacement reports to its observer.
    enum class UpdateState
    {
        started = 0,
        built = 1,
        fadingOut = 2,
        fadedOut = 3,
        swapping = 4,
        installed = 5,
        fadingIn = 6,
        fadedIn = 7,
        finished = 8,
        abandoned = 9
    };

    // Makes the replacement object; null leaves the slot empty.
    using Builder = std::function<std::unique_ptr<T>()>;

    // Whether the owner still wants this replacement; empty means always.
    using RequestTest = std::function<bool()>;

    // Created by the holder on the message thread; the holder starts the thread.
    AudioObjectUpdater (UpdatableAudioObject<T, Adapter>& holder, Builder replacementBuilder,
                        std::uint64_t replacementGeneration, RequestTest ownerStillWants = {})
        : juce::Thread ("AudioObjectUpdater-" + juce::Uuid().toString()),
          owner (holder),
          builder (std::move (replacementBuilder)),
          generation (replacementGeneration),
          stillWanted (std::move (ownerStillWants))
    {
    }

    // The holder deletes an updater only once its thread has stopped.
    ~AudioObjectUpdater() override = default;

    // The holder's number for this replacement.
    std::uint64_t getGeneration() const noexcept { return generation; }

private:
    void run() override
    {
        // Read first: a prepare from here on shows as a newer number when the object is set.
        const auto preparedIn = owner.currentPreparation();
        const bool holderPrepared = owner.preparedSampleRate.load() > 0.0
                                    && owner.preparedBlockSize.load() > 0
                                    && owner.prepared.load();

        notify (UpdateState::started);

        std::unique_ptr<T> object = builder ? builder() : nullptr;

        if (! isCurrent())
            return;

        if (object != nullptr && holderPrepared)
            Adapter::prepare (*object, owner.preparedSampleRate.load(), owner.preparedBlockSize.load());

        notify (UpdateState::built);

        if (! isCurrent())
            return;

        const bool hasObject = object != nullptr;

        notify (UpdateState::fadingOut);

        if (beginFadeIfCurrent (false))
            owner.waitForFadeOut (this);

        notify (UpdateState::fadedOut);

        if (! isCurrent())
        {
            notify (UpdateState::abandoned);
            return;
        }

        notify (UpdateState::swapping);

        if (! owner.setObject (std::move (object), generation, stillWanted, preparedIn))
        {
            notify (UpdateState::abandoned);
            return;
        }

        notify (UpdateState::installed);

        if (hasObject && isCurrent())
        {
            notify (UpdateState::fadingIn);

            if (beginFadeIfCurrent (true))
                owner.waitForFadeIn (this);

            notify (UpdateState::fadedIn);
        }

        notify (UpdateState::finished);
    }

    bool isCurrent() const
    {
        return ! threadShouldExit() && owner.latestGeneration.load() == generation && (! stillWanted || stillWanted());
    }

    // Starts a fade only while current, tested under objectLock: an owner that makes this
    // replacement stale there and then settles the gain is never followed by a stale fade.
    bool beginFadeIfCurrent (bool fadeIn)
    {
        const juce::ScopedLock lock (owner.objectLock);

        if (! isCurrent())
            return false;

        if (fadeIn)
            owner.beginFadeIn();
        else
            owner.beginFadeOut();

        return true;
    }

    // Reports to the observer under objectLock, and only while this replacement is the latest.
    void notify (UpdateState state)
    {
        if (owner.latestGeneration.load() != generation)
            return;

        const juce::ScopedLock lock (owner.objectLock);

        if (owner.latestGeneration.load() == generation && owner.activeObserver)
            owner.activeObserver (state, owner.currentObject.get());
    }

    UpdatableAudioObject<T, Adapter>& owner;
    Builder builder;
    const std::uint64_t generation;
    const RequestTest stillWanted;

    JUCE_DECLARE_NON_COPYABLE (AudioObjectUpdater)
};

} // namespace Karvo
