/*
 * Drives the background replacement of a holder's object and checks what an observer is told, on
 * which thread, and which object ends up installed or destroyed. A test calls update() with a
 * builder and an observer, then pumps the message loop until the observer's log shows the awaited
 * state. Builder and observer run on the updater's thread, so the log is guarded by a mutex, while
 * a shared ledger records where tracked objects die. Where a fade must be held still or moved on,
 * a separate audio thread calls process() with a block size the test can change.
 */
#include "loader/UpdatableAudioObject.h"

#include "MessageLoopTest.h"
#include "TrackedObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using loadertest::MessageLoopTest;
using loadertest::ObjectLedger;
using loadertest::TrackedObject;
using loadertest::TrackedObjectAdapter;
using loadertest::waitUntil;
using Holder = Karvo::UpdatableAudioObject<TrackedObject, TrackedObjectAdapter>;
using State = Holder::UpdateState;

// Everything one observer was told, with the installed object's id (0 for none).
struct ObserverLog
{
    // Keeps the id instead of the pointer, because a reported object may be gone by the time the
    // test looks: object 1 is still installed at swapping and destroyed later.
    struct Report
    {
        State state;
        int installedId;
        juce::String threadName;
    };

    // The callback captures this log by address, so the log must stay in place for as long as an
    // updater may still report to it.
    Holder::Observer observer()
    {
        return [this] (const State& state, const TrackedObject* installed) {
            // JUCE gives null for a thread that was not started as a juce::Thread. The name then
            // stays empty, which fails the prefix check instead of crashing.
            const auto* thread = juce::Thread::getCurrentThread();
            const std::lock_guard<std::mutex> lock (mutex);
            reports.push_back ({ state, installed != nullptr ? installed->id : 0,
                                 thread != nullptr ? thread->getThreadName() : juce::String() });
        };
    }

    std::vector<State> states() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<State> seen;
        for (const auto& report : reports)
            seen.push_back (report.state);
        return seen;
    }

    std::vector<Report> all() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return reports;
    }

    bool saw (State state) const
    {
        // Locking is left to states(): the mutex is not recursive, so taking it here as well would
        // deadlock.
        const auto seen = states();
        return std::find (seen.begin(), seen.end(), state) != seen.end();
    }

    mutable std::mutex mutex;
    std::vector<Report> reports;
};

// Plays blocks on its own thread until stopped; zero-sample blocks keep audio alive
// without moving a fade.
class AudioThread
{
public:
    AudioThread (Holder& holderToPlay, ObjectLedger& ledger) : holder (holderToPlay)
    {
        // Started in the constructor body, when holder, blockSize and stop are already
        // initialised, since the loop reads them at once. The ledger is captured by reference and
        // must outlive the thread.
        thread = std::thread ([this, &ledger] {
            // Stored before the first block, so that the ledger knows this thread's id before
            // process() could destroy anything on it.
            ledger.audioThread = std::this_thread::get_id();
            juce::AudioBuffer<double> buffer (2, 64);
            juce::MidiBuffer midi;

            while (! stop.load())
            {
                // The last argument lets the buffer keep its memory when it shrinks, so going from
                // 64 samples to 0 and back needs no new allocation.
                buffer.setSize (2, blockSize.load(), false, false, true);
                holder.process (buffer, midi);
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
    }

    ~AudioThread()
    {
        // Must come before the join, which would otherwise never return. Once the destructor is
        // done, no further process() call can reach the holder.
        stop = true;
        thread.join();
    }

    std::atomic<int> blockSize { 64 };

private:
    Holder& holder;
    std::atomic<bool> stop { false };
    std::thread thread;
};

class UpdaterTest : public MessageLoopTest
{
protected:
    UpdaterTest()
    {
        holder = std::make_unique<Holder>();
        // Silence marks the blocks that no object processed, which a test can tell from the input
        // it wrote.
        holder->fallbackProcessor = [] (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) {
            buffer.clear();
        };
    }

    // The builder runs later and on another thread, so the counter is atomic and must outlive the
    // update. It counts runs of the builder, not calls of this function.
    Holder::Builder builderOf (int id, std::atomic<int>* calls = nullptr)
    {
        return [this, id, calls] {
            if (calls != nullptr)
                ++*calls;
            return std::make_unique<TrackedObject> (ledger, id);
        };
    }

    int installedId()
    {
        // Held until the id has been read, so that the object cannot be swapped out and destroyed
        // between fetching the pointer and using it. An empty slot gives 0, which is why test
        // objects are numbered from 1.
        const juce::ScopedLock lock (holder->getObjectLock());
        const auto* object = holder->getCurrentObject();
        return object != nullptr ? object->id : 0;
    }

    // Declared before the holder and therefore destroyed after it: objects still owned by the
    // holder refer to the ledger when they die.
    ObjectLedger ledger;
    std::unique_ptr<Holder> holder;
};

TEST_F (UpdaterTest, WithoutAudioEveryStepIsReportedInOrderOnTheUpdaterThread)
{
    holder->prepare (48000.0, 256);
    ASSERT_TRUE (holder->setObject (std::make_unique<TrackedObject> (ledger, 1), 0));
    holder->settleGain();

    ObserverLog log;
    const auto start = std::chrono::steady_clock::now();
    holder->update (builderOf (2), log.observer());
    ASSERT_TRUE (pumpUntil ([&] { return log.saw (State::finished); }));
    // Two fades of one 10 ms step come to about 20 ms, so the 500 ms limit below leaves ample room
    // for a busy machine.
    const auto took = std::chrono::steady_clock::now() - start;

    // The parentheses around the vector keep the commas in its braces from being taken as separate
    // macro arguments.
    EXPECT_EQ (log.states(), (std::vector<State> { State::started, State::built, State::fadingOut, State::fadedOut,
                                                   State::swapping, State::installed, State::fadingIn,
                                                   State::fadedIn, State::finished }));

    // Each fade ends on the updater after one 10 ms step, as no audio plays.
    EXPECT_LT ((std::chrono::duration<double, std::milli> (took).count()), 500.0);

    const auto reports = log.all();
    EXPECT_EQ (reports[4].installedId, 1); // swapping
    EXPECT_EQ (reports[5].installedId, 2); // installed
    for (const auto& report : reports)
    {
        EXPECT_TRUE (report.threadName.startsWith ("AudioObjectUpdater-"));
        // The prefix has 19 characters, so the full name must have 51. The suffix is checked for
        // its length, not its content.
        EXPECT_EQ (report.threadName.length(), juce::String ("AudioObjectUpdater-").length() + 32);
    }

    // The new object was prepared for the host before it was installed; the old one
    // died on the updater's thread.
    {
        const juce::ScopedLock lock (holder->getObjectLock());
        EXPECT_EQ (holder->getCurrentObject()->preparedSampleRate, 48000.0);
        EXPECT_EQ (holder->getCurrentObject()->preparedBlockSize, 256);
    }
    // Checked without waiting, so the old object has to be gone by the time finished is reported.
    EXPECT_TRUE (ledger.isDestroyed (1));
    EXPECT_NE (ledger.destroyerOf (1), std::this_thread::get_id());
}

TEST_F (UpdaterTest, BuiltObjectsArePreparedOnlyWhileTheHolderIsPrepared)
{
    struct Case
    {
        const char* what;
        std::function<void (Holder&)> arrange;
        // What counts is whether the holder is prepared when the object is built: the released row
        // expects 0 although prepare() was called earlier.
        int expectedPrepareCalls;
    };

    const Case cases[] = {
        { "never prepared", [] (Holder&) {}, 0 },
        { "prepared", [] (Holder& h) { h.prepare (44100.0, 128); }, 1 },
        { "released", [] (Holder& h) { h.prepare (44100.0, 128); h.releaseResources(); }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh holder for each row keeps one row's prepare() from affecting the next.
        holder = std::make_unique<Holder>();
        c.arrange (*holder);

        ObserverLog log;
        holder->update (builderOf (7), log.observer());
        ASSERT_TRUE (pumpUntil ([&] { return log.saw (State::finished); }));

        const juce::ScopedLock lock (holder->getObjectLock());
        EXPECT_EQ (holder->getCurrentObject()->prepareCalls, c.expectedPrepareCalls);
    }
}

TEST_F (UpdaterTest, ABuilderWithoutAnObjectEmptiesTheSlotWithoutAFadeIn)
{
    holder->prepare (48000.0, 64);
    ASSERT_TRUE (holder->setObject (std::make_unique<TrackedObject> (ledger, 1), 0));
    holder->settleGain();

    ObserverLog log;
    holder->update ([] { return std::unique_ptr<TrackedObject>(); }, log.observer());
    ASSERT_TRUE (pumpUntil ([&] { return log.saw (State::finished); }));

    // Seven states instead of nine: with nothing to fade in, finished follows installed directly.
    EXPECT_EQ (log.states(), (std::vector<State> { State::started, State::built, State::fadingOut, State::fadedOut,
                                                   State::swapping, State::installed, State::finished }));
    EXPECT_EQ (installedId(), 0);

    juce::AudioBuffer<double> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int i = 0; i < 3; ++i)
    {
        // Refilled in each round, as a buffer left silent by the round before would pass without
        // the fallback doing anything.
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5, 64);
        holder->process (buffer, midi);
        EXPECT_EQ (buffer.getSample (0, 0), 0.0); // the fallback cleared it
    }
}

TEST_F (UpdaterTest, UpdatesPostedFromAWorkerCollapseIntoTheLast)
{
    std::atomic<int> firstBuilds { 0 }, secondBuilds { 0 };
    ObserverLog first, second;

    std::thread worker ([&] {
        holder->update (builderOf (1, &firstBuilds), first.observer());
        holder->update (builderOf (2, &secondBuilds), second.observer());
    });
    // The test thread handles no messages until the worker is done, so both updates are waiting
    // before either can start. The second then replaces the first, whose builder never runs.
    worker.join();

    ASSERT_TRUE (pumpUntil ([&] { return second.saw (State::finished); }));
    // Lets any message left over from the first update run, so that its build count of 0 means
    // something.
    drainMessages();

    EXPECT_EQ (firstBuilds.load(), 0);
    EXPECT_EQ (secondBuilds.load(), 1);
    EXPECT_TRUE (first.states().empty());
    EXPECT_EQ (second.states().front(), State::started);
    EXPECT_EQ (installedId(), 2);
}

TEST_F (UpdaterTest, AnUpdateDuringAFadeOutSupersedesTheRunningUpdater)
{
    holder->prepare (48000.0, 64);
    ASSERT_TRUE (holder->setObject (std::make_unique<TrackedObject> (ledger, 1), 0));
    holder->settleGain();

    AudioThread audio (*holder, ledger);
    audio.blockSize = 0; // alive, but the fade-out cannot advance
    // Without live audio the fade-out would end after one 10 ms step, and the first updater could
    // be past it before the second update arrives.
    ASSERT_TRUE (waitUntil ([&] { return holder->isAudioAlive(); }));

    ObserverLog first;
    holder->update (builderOf (2), first.observer());
    ASSERT_TRUE (pumpUntil ([&] { return first.saw (State::fadingOut); }));
    // Confirms that the first update is still held in its fade-out when the second one is made.
    ASSERT_FALSE (first.saw (State::fadedOut));

    ObserverLog second;
    holder->update (builderOf (3), second.observer());
    ASSERT_TRUE (pumpUntil ([&] { return second.saw (State::fadingOut); }));

    // The first updater stops waiting within a 10 ms step and destroys its object itself.
    ASSERT_TRUE (pumpUntil ([&] { return ledger.isDestroyed (2); }));
    EXPECT_NE (ledger.destroyerOf (2), std::this_thread::get_id());
    EXPECT_NE (ledger.destroyerOf (2), ledger.audioThread.load());

    // Blocks with samples let the second update's fade-out move on and the swap go ahead.
    audio.blockSize = 64;
    ASSERT_TRUE (pumpUntil ([&] { return second.saw (State::finished); }));

    // A superseded update stops without reporting finished, so waiting for that state in the first
    // log would time out.
    EXPECT_EQ (first.states(), (std::vector<State> { State::started, State::built, State::fadingOut }));
    EXPECT_EQ (second.states(), (std::vector<State> { State::started, State::built, State::fadingOut, State::fadedOut,
                                                      State::swapping, State::installed, State::fadingIn,
                                                      State::fadedIn, State::finished }));
    EXPECT_EQ (installedId(), 3);
    EXPECT_EQ (ledger.destroyedOnAudioThread.load(), 0);
}

TEST_F (UpdaterTest, AnObjectOnItsWayWhenTheHostPreparesAgainIsInstalledForTheNewSettings)
{
    holder->prepare (48000.0, 64);
    ASSERT_TRUE (holder->setObject (std::make_unique<TrackedObject> (ledger, 1), 0));
    holder->settleGain();

    ObserverLog log;
    {
        // Leaving this block joins the audio thread, so no process() call overlaps the release and
        // prepare that follow.
        auto audio = std::make_unique<AudioThread> (*holder, ledger);
        audio->blockSize = 0; // alive, but the fade-out cannot advance
        ASSERT_TRUE (waitUntil ([&] { return holder->isAudioAlive(); }));

        // Object 2 is built and prepared for 48 kHz, then waits for its fade-out...
        holder->update (builderOf (2), log.observer());
        ASSERT_TRUE (pumpUntil ([&] { return log.saw (State::fadingOut); }));
    }

    // ...while the host stops, releases and prepares at another rate and block size.
    holder->releaseResources();
    // The test does not fix whether object 2 is installed before or after these calls. Either way
    // it is expected to end up with 96 kHz and 256 samples.
    holder->prepare (96000.0, 256);
    ASSERT_TRUE (pumpUntil ([&] { return log.saw (State::finished); }));

    // Stops the test on an empty slot, since the object is dereferenced below.
    ASSERT_EQ (installedId(), 2);
    const juce::ScopedLock lock (holder->getObjectLock());
    EXPECT_EQ (holder->getCurrentObject()->preparedSampleRate, 96000.0);
    EXPECT_EQ (holder->getCurrentObject()->preparedBlockSize, 256);
}

TEST_F (UpdaterTest, DestroyingTheHolderWaitsForARunningBuilderAndInstallsNothing)
{
    juce::WaitableEvent builderEntered { true };
    std::atomic<bool> builderReturned { false }, holderGone { false };
    ObserverLog log;

    // The builder runs until the destructor asks its thread to exit, then stays a while
    // longer unless the destructor has already returned: a destructor that did not wait
    // finds the builder still running, whatever the machine's load.
    holder->update (
        [&] {
            builderEntered.signal();
            waitUntil ([] { return juce::Thread::currentThreadShouldExit(); }, 10000);
            // When the destructor waits as it should, this lasts the full 500 ms: holderGone is
            // set after reset() returns, and reset() is waiting for this very builder.
            waitUntil ([&] { return holderGone.load(); }, 500);
            builderReturned = true;
            return std::make_unique<TrackedObject> (ledger, 5);
        },
        log.observer());
    // A wait of 0 merely polls, so pumpUntil can go on handling messages between checks.
    ASSERT_TRUE (pumpUntil ([&] { return builderEntered.wait (0); }));

    holder.reset();
    holderGone = true;
    EXPECT_TRUE (builderReturned.load());

    // No built state appears although the builder did return object 5: once the thread is asked to
    // exit, nothing more is reported.
    EXPECT_EQ (log.states(), (std::vector<State> { State::started }));
    EXPECT_TRUE (ledger.isDestroyed (5)); // destroyed by the updater, never installed
    EXPECT_NE (ledger.destroyerOf (5), std::this_thread::get_id());
}

TEST_F (UpdaterTest, AnUpdatePostedToAHolderThatIsGoneDoesNothing)
{
    std::atomic<int> builds { 0 };
    std::thread worker ([&] { holder->update (builderOf (1, &builds), {}); });
    worker.join();

    // Reset before the messages are drained, so that the posted update is delivered when its
    // holder no longer exists.
    holder.reset();
    drainMessages();

    EXPECT_EQ (builds.load(), 0);
    EXPECT_EQ (ledger.created.load(), 0);
}

} // namespace
