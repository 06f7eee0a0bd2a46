#pragma once

// Holds the object the audio thread plays for one slot and lets other threads replace it
// while audio keeps flowing.
//
// The audio thread never waits, allocates or frees here: process() raises readerCount,
// reads the published pointer once, runs the object and lowers the count. An installer
// publishes the new pointer (under objectLock, which the audio thread never takes) and
// only then reads the count; because both sides use sequentially consistent operations, a
// count of 0 seen after the store means no callback still holds the old object, which the
// installer then destroys on its own thread. A callback that stays inside the object for
// about half a second gets its old objects parked in pendingDeletions, destroyed by the
// next installation or by the destructor.
//
// Two roads install objects. setObject() installs at once (the loader threads use it,
// followed by settleGain()). update() runs a builder on a short-lived AudioObjectUpdater
// thread that fades the slot out over 20 ms, installs and fades back in; only the latest
// update may install or report.
//
// The owner may also number its requests itself and give both roads a test that its
// request is still the latest (RequestTest). A faded swap then also ends, installing
// nothing, once its owner has moved on, whether by a direct install or by a request that
// never reaches the holder; the test is made under objectLock wherever the swap installs
// or starts a fade, so an owner that changes its number under objectLock and then settles
// the gain cannot be overtaken by a swap it has already made stale.
//
// The holder also tracks whether process() has run lately, so that nobody waits for a fade
// that no audio callback will ever play: the waiting thread finishes such a fade itself.
//
// Destroy the holder on the message thread when a message manager exists: update() calls
// from other threads reach it through a weak reference resolved there.

#include "AudioObjectAdapter.h"
#include "AudioObjectUpdater.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Karvo
{

template <typename T, typename Adapter = AudioObjectAdapter<T>>
class UpdatableAudioObject : public juce::AsyncUpdater
{
public:
    using Updater = AudioObjectUpdater<T, Adapter>;
    using UpdateState = typename Updater::UpdateState;
    using Builder = typename Updater::Builder;
    // Told each step of a replacement, with the object installed at that moment; runs on the
    // updater thread under objectLock and must never wait for the message thread.
    using Observer = std::function<void (const UpdateState&, const T*)>;
    using FallbackProcessor = std::function<void (juce::AudioBuffer<double>&, juce::MidiBuffer&)>;
    // The owner's answer to whether a request is still its latest; called under objectLock,
    // so it must only read atomics. An empty test always answers yes.
    using RequestTest = typename Updater::RequestTest;

    UpdatableAudioObject()
    {
        // Made here, on the owner's thread, so that update() on other threads only copies it.
        selfReference = this;
    }

    // Stops every updater (waiting for running builders), then destroys the objects on this
    // thread. Stop the audio thread first.
    ~UpdatableAudioObject() override
    {
        cancelPendingUpdate();

        {
            const juce::ScopedLock lock (objectLock);
            latestGeneration.store (0);
        }

        if (currentUpdater != nullptr)
            retiredUpdaters.push_back (std::move (currentUpdater));

        for (auto& updater : retiredUpdaters)
            updater->signalThreadShouldExit();

        for (auto& updater : retiredUpdaters)
            while (updater->isThreadRunning())
                juce::Thread::sleep (2);

        retiredUpdaters.clear();

        activeObject.store (nullptr);
        currentObject.reset();

        while (pendingDeletions.size() > 0)
            delete pendingDeletions.removeAndReturn (0);
    }

    // Stores the host settings, sizes the fades and the alive time-out and prepares the
    // installed object. [message thread] (audio stopped)
    void prepare (double sampleRate, int blockSize)
    {
        ++preparationNumber;
        prepared.store (false);
        preparedSampleRate.store (sampleRate);
        preparedBlockSize.store (blockSize);

        gain.stepsToTarget.store (static_cast<int> (std::floor (fadeLengthMs / 1000.0 * sampleRate)));
        gain.current.store (gain.target.load());
        gain.countdown.store (0);

        if (sampleRate > 0.0 && blockSize > 0)
        {
            const double blockMs = blockSize * 1000.0 / sampleRate;
            aliveTimeoutMs.store (juce::jlimit (100, 2000, juce::roundToInt (blockMs * std::max (aliveBlocks, 1))));
        }
        else
        {
            aliveTimeoutMs.store (300);
        }

        lastAudioCallbackMs.store (0);

        {
            const juce::ScopedLock lock (objectLock);

            if (currentObject != nullptr)
                Adapter::prepare (*currentObject, sampleRate, blockSize);

            // Inside the lock: an object set from now on sees the holder prepared.
            prepared.store (true);
        }
    }

    // Marks the holder unprepared; objects installed from now on are not prepared. [message thread]
    void releaseResources()
    {
        ++preparationNumber;
        prepared.store (false);
    }

    // Runs the installed object with the fade gain, or the fallback while silent. [audio thread]
    void process (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) noexcept
    {
        readerCount.fetch_add (1);
        lastAudioCallbackMs.store (juce::Time::getMillisecondCounter());

        const int numSamples = buffer.getNumSamples();
        const float startGain = gain.current.load();
        const int countdown = gain.countdown.load();

        // With no ramp left the gain already sits at its target. Writing it back anyway could
        // undo a target and countdown that a fade primitive is storing at this moment.
        if (countdown > numSamples)
        {
            gain.current.store (startGain + static_cast<float> (numSamples) * gain.step.load());
            gain.countdown.store (countdown - numSamples);
        }
        else if (countdown > 0)
        {
            gain.current.store (gain.target.load());
            gain.countdown.store (0);
        }

        const float endGain = gain.current.load();
        const bool fading = fadeInActive.load() || fadeOutActive.load();

        if (fading || endGain > 0.0f)
        {
            if (auto* object = activeObject.load(); object != nullptr && Adapter::holdsModel (*object))
            {
                const juce::ScopedNoDenormals noDenormals;
                Adapter::process (*object, buffer);
            }

            if (fading)
            {
                if (numSamples > 0 && ! buffer.hasBeenCleared())
                    applyFadeRamp (buffer, startGain, endGain);

                finishFadeIfComplete (endGain);
            }
        }
        else
        {
            finishFadeIfComplete (endGain);

            if (fallbackProcessor)
                fallbackProcessor (buffer, midi);
        }

        readerCount.fetch_sub (1);
    }

    // Installs the object and destroys the replaced ones on this thread once no callback
    // holds them. A non-zero generation that is not the latest update's is refused: the
    // object is destroyed and false returned. [not the audio thread]
    bool setObject (std::unique_ptr<T> object, std::uint64_t generation)
    {
        return setObject (std::move (object), generation, RequestTest());
    }

    // As above, and also refused when stillWanted answers no under objectLock: the owner
    // has made the request stale. [not the audio thread]
    bool setObject (std::unique_ptr<T> object, std::uint64_t generation, const RequestTest& stillWanted)
    {
        return setObject (std::move (object), generation, stillWanted, currentPreparation());
    }

    // As above for an object prepared while preparationNumber read `preparedIn`: when the
    // host has prepared the holder again since (a release and prepare at another rate or
    // block size while the object was on its way), the object is prepared once more for
    // the settings prepared last before it is installed. prepare() takes objectLock, so the
    // two never cross. [not the audio thread]
    bool setObject (std::unique_ptr<T> object, std::uint64_t generation, const RequestTest& stillWanted,
                    std::uint64_t preparedIn)
    {
        std::vector<std::unique_ptr<T>> deletions;

        {
            const juce::ScopedLock lock (objectLock);

            if ((generation != 0 && generation != latestGeneration.load()) || (stillWanted && ! stillWanted()))
            {
                object.reset();
                return false;
            }

            if (object != nullptr && prepared.load() && preparedIn != preparationNumber.load())
                Adapter::prepare (*object, preparedSampleRate.load(), preparedBlockSize.load());

            deletions.push_back (std::move (currentObject));

            while (pendingDeletions.size() > 0)
                deletions.emplace_back (pendingDeletions.removeAndReturn (0));

            currentObject = std::move (object);
            activeObject.store (currentObject.get());
        }

        for (int attempt = 0; attempt < maxReaderWaits && readerCount.load() > 0; ++attempt)
            juce::Thread::sleep (1);

        if (readerCount.load() > 0)
        {
            // A callback is stuck inside an old object: keep the objects for later.
            for (auto& deletion : deletions)
                if (deletion != nullptr)
                    pendingDeletions.add (deletion.release());

            return true;
        }

        deletions.clear();
        return true;
    }

    // Ends any fade at once: full gain with an object installed, silence without; a thread
    // waiting for the fade that was cut short is released. [not the audio thread]
    void settleGain()
    {
        const bool hasObject = activeObject.load() != nullptr;
        finishFade (hasObject ? 1.0f : 0.0f, hasObject ? fadeInDone : fadeOutDone);
    }

    // The number of prepares and releases so far; see setObject. [any thread]
    std::uint64_t currentPreparation() const noexcept { return preparationNumber.load(); }

    // Whether process() has run within the alive time-out since the last prepare(). [any thread]
    bool isAudioAlive() const noexcept
    {
        const auto last = lastAudioCallbackMs.load();

        if (last == 0)
            return false;

        // 32-bit arithmetic, so that the millisecond counter may wrap.
        const auto elapsed = juce::Time::getMillisecondCounter() - static_cast<juce::uint32> (last);
        return elapsed <= static_cast<juce::uint32> (aliveTimeoutMs.load());
    }

    // How long after the last block audio still counts as alive; set by prepare(). [any thread]
    int getAliveTimeoutMs() const noexcept { return aliveTimeoutMs.load(); }

    // Length of each fade in samples at the prepared rate. [any thread]
    int getFadeLengthSamples() const noexcept { return gain.stepsToTarget.load(); }

    // Starts ramping the output to silence. [not the audio thread] (the updater)
    void beginFadeOut()
    {
        fadeOutDone.reset();
        setGainTarget (0.0f);
        fadeInActive.exchange (false);
        fadeOutActive.exchange (true);
    }

    // Waits until the fade-out has reached 0, the waiting thread is asked to exit, or audio
    // has stopped (then the gain jumps to 0 here). [not the audio thread] (the updater)
    void waitForFadeOut (juce::Thread* waitingThread) { waitForFade (waitingThread, 0.0f, fadeOutDone); }

    // Whether the last fade-out has ended, so that waitForFadeOut returns at once. [any thread]
    bool hasFadeOutEnded() const { return fadeOutDone.wait (0); }

    // Whether the last fade-in has ended, so that waitForFadeIn returns at once. [any thread]
    bool hasFadeInEnded() const { return fadeInDone.wait (0); }

    // Starts ramping the output to full gain. [not the audio thread] (the updater)
    void beginFadeIn()
    {
        fadeInDone.reset();
        setGainTarget (1.0f);
        fadeInActive.exchange (true);
        fadeOutActive.exchange (false);
    }

    // Waits like waitForFadeOut, for the fade-in to reach 1. [not the audio thread] (the updater)
    void waitForFadeIn (juce::Thread* waitingThread) { waitForFade (waitingThread, 1.0f, fadeInDone); }

    // Replaces the object with fades on an updater thread; only the latest call takes
    // effect, and a call whose stillWanted answers no is dropped or ends without
    // installing. Off the message thread the call is posted there, and dropped when there
    // is no message manager. [any thread]
    void update (Builder builder, Observer observer, RequestTest stillWanted = {})
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            storePendingUpdate (std::move (builder), std::move (observer), std::move (stillWanted));
            return;
        }

        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;

        juce::MessageManager::callAsync (
            [weakHolder = selfReference, builder = std::move (builder), observer = std::move (observer),
             stillWanted = std::move (stillWanted)]() mutable
            {
                if (auto* holder = weakHolder.get())
                    holder->storePendingUpdate (std::move (builder), std::move (observer), std::move (stillWanted));
            });
    }

    // Guards the installed object; hold it to read getCurrentObject(). Never held by the audio thread.
    const juce::CriticalSection& getObjectLock() const noexcept { return objectLock; }

    // The installed object, or null; read it under getObjectLock().
    T* getCurrentObject() const noexcept { return currentObject.get(); }

private:
    friend class AudioObjectUpdater<T, Adapter>;

    // The audio thread advances these; the fade primitives and settleGain set them.
    struct FadeGain
    {
        std::atomic<float> current { 0.0f };
        std::atomic<float> target { 0.0f };
        std::atomic<int> countdown { 0 };
        std::atomic<float> step { 0.0f };
        std::atomic<int> stepsToTarget { 0 };
    };

    static constexpr int maxReaderWaits = 500;

    // A request that is already stale (posted before the owner moved on) must not replace
    // one that is still waiting.
    void storePendingUpdate (Builder builder, Observer observer, RequestTest stillWanted)
    {
        if (stillWanted && ! stillWanted())
            return;

        pendingBuilder = std::move (builder);
        pendingObserver = std::move (observer);
        pendingStillWanted = std::move (stillWanted);
        triggerAsyncUpdate();
    }

    // Starts the updater of the latest request. [message thread]
    void handleAsyncUpdate() override
    {
        retiredUpdaters.erase (std::remove_if (retiredUpdaters.begin(), retiredUpdaters.end(),
                                               [] (const auto& updater) { return ! updater->isThreadRunning(); }),
                               retiredUpdaters.end());

        // Gone stale while it waited: starting it would only supersede a newer swap.
        if (pendingStillWanted && ! pendingStillWanted())
        {
            pendingBuilder = nullptr;
            pendingObserver = nullptr;
            pendingStillWanted = nullptr;
            return;
        }

        const auto generation = ++generationCounter;

        {
            const juce::ScopedLock lock (objectLock);
            latestGeneration.store (generation);
        }

        if (currentUpdater != nullptr)
        {
            currentUpdater->signalThreadShouldExit();

            if (currentUpdater->isThreadRunning())
                retiredUpdaters.push_back (std::move (currentUpdater)); // ends by itself once it sees it is stale
            else
                currentUpdater.reset();
        }

        {
            const juce::ScopedLock lock (objectLock);
            activeObserver = pendingObserver;
        }

        currentUpdater = std::make_unique<Updater> (*this, std::move (pendingBuilder), generation,
                                                    std::move (pendingStillWanted));
        pendingBuilder = nullptr;
        pendingStillWanted = nullptr;
        currentUpdater->startThread (juce::Thread::Priority::normal);
    }

    void setGainTarget (float newTarget)
    {
        if (juce::approximatelyEqual (newTarget, gain.target.load()))
            return;

        const int steps = gain.stepsToTarget.load();

        if (steps <= 0)
        {
            gain.current.store (newTarget);
            gain.target.store (newTarget);
            gain.countdown.store (0);
            return;
        }

        // The countdown goes last: an audio callback that sees the new countdown then also
        // sees the step that belongs to it, and never ramps past 0 or 1 with an old step.
        gain.step.store ((newTarget - gain.current.load()) / static_cast<float> (steps));
        gain.target.store (newTarget);
        gain.countdown.store (steps);
    }

    // Ends any fade at `endGain` and signals `doneEvent`, and also the event of a fade it
    // cut short, whose waiter would otherwise wait for as long as audio runs.
    void finishFade (float endGain, juce::WaitableEvent& doneEvent)
    {
        gain.current.store (endGain);
        gain.target.store (endGain);
        gain.countdown.store (0);
        const bool wasFadingIn = fadeInActive.exchange (false);
        const bool wasFadingOut = fadeOutActive.exchange (false);
        doneEvent.signal();

        if (wasFadingIn)
            fadeInDone.signal();

        if (wasFadingOut)
            fadeOutDone.signal();
    }

    void waitForFade (juce::Thread* waitingThread, float endGain, juce::WaitableEvent& doneEvent)
    {
        for (;;)
        {
            if (doneEvent.wait (fadeWaitStepMs))
                return;

            // Asked to exit: the audio thread finishes the fade by itself.
            if (waitingThread != nullptr && waitingThread->threadShouldExit())
                return;

            if (! isAudioAlive())
            {
                finishFade (endGain, doneEvent);
                return;
            }
        }
    }

    // Scales sample i of every channel by startGain + i * (endGain - startGain) / n. [audio thread]
    static void applyFadeRamp (juce::AudioBuffer<double>& buffer, float startGain, float endGain) noexcept
    {
        const int numSamples = buffer.getNumSamples();
        const double increment = (static_cast<double> (endGain) - startGain) / numSamples;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
                samples[i] *= startGain + i * increment;
        }
    }

    // Ends a fade whose ramp has run out: clears the flags and signals the reached end. [audio thread]
    void finishFadeIfComplete (float endGain) noexcept
    {
        if (! fadeInActive.load() && ! fadeOutActive.load())
            return;

        if (gain.countdown.load() != 0)
            return;

        // Whoever clears a flag signals; settleGain may have ended the fade meanwhile.
        const bool wasFadingIn = fadeInActive.exchange (false);
        const bool wasFadingOut = fadeOutActive.exchange (false);

        if (! wasFadingIn && ! wasFadingOut)
            return;

        // The ended fade's own event is signalled even if a racing fade primitive left the
        // gain at the other end, so that its waiter never waits for a signal that cannot come.
        if (wasFadingOut || endGain <= 0.0f)
            fadeOutDone.signal();

        if (wasFadingIn || endGain >= 1.0f)
            fadeInDone.signal();
    }

    static constexpr int fadeWaitStepMs = 10;

    Builder pendingBuilder;
    Observer pendingObserver;
    RequestTest pendingStillWanted;

public:
    // Runs instead of the object while the slot is silent; assign it only while audio is stopped.
    FallbackProcessor fallbackProcessor;

private:
    // Atomic because a running updater reads them while the owner may prepare again.
    std::atomic<double> preparedSampleRate { 0.0 };
    std::atomic<int> preparedBlockSize { 0 };
    std::atomic<bool> prepared { false };
    // Counts every prepare and release, so that an object prepared before the latest one
    // is recognised when it is installed.
    std::atomic<std::uint64_t> preparationNumber { 0 };
    std::atomic<std::uint64_t> lastAudioCallbackMs { 0 };
    const int aliveBlocks = 3;
    std::atomic<int> aliveTimeoutMs { 300 };
    juce::CriticalSection objectLock;
    juce::Array<T*, juce::CriticalSection> pendingDeletions;
    std::unique_ptr<T> currentObject;
    std::atomic<T*> activeObject { nullptr };
    std::atomic<int> readerCount { 0 };
    std::unique_ptr<Updater> currentUpdater;
    std::vector<std::unique_ptr<Updater>> retiredUpdaters;
    Observer activeObserver;
    std::atomic<std::uint64_t> generationCounter { 0 };
    // Written under objectLock; updaters also read it without the lock for their currency test.
    std::atomic<std::uint64_t> latestGeneration { 0 };
    const int fadeLengthMs = 20;
    FadeGain gain;
    std::atomic<bool> fadeInActive { false }, fadeOutActive { false };
    juce::WaitableEvent fadeOutDone { true }, fadeInDone { true };

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdatableAudioObject)
    juce::WeakReference<UpdatableAudioObject> selfReference;

    JUCE_DECLARE_NON_COPYABLE (UpdatableAudioObject)
};

} // namespace Karvo
