// The hand-over under load: an audio thread plays blocks while one thread installs objects
// directly and the message thread runs faded swaps through updater threads. Built with
// ThreadSanitizer this is the race check of the whole protocol; in every build it checks
// that the audio thread allocates nothing, frees nothing and never plays a dead object.

#include "loader/UpdatableAudioObject.h"

#include "MessageLoopTest.h"
#include "TrackedObject.h"
#include "realtime/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

constexpr int directInstalls = 10000;
constexpr int fadedSwaps = 100;

class HandoverStressTest : public MessageLoopTest
{
protected:
    ObjectLedger ledger;
};

TEST_F (HandoverStressTest, AudioPlaysThroughDirectInstallsAndFadedSwapsWithoutAllocatingOrFreeing)
{
    auto holder = std::make_unique<Holder>();
    holder->fallbackProcessor = [] (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { buffer.clear(); };
    holder->prepare (48000.0, 64);
    ASSERT_TRUE (holder->setObject (std::make_unique<TrackedObject> (ledger, 0), 0));
    holder->settleGain();

    std::atomic<bool> stopAudio { false };
    std::atomic<long long> blocks { 0 }, allocations { 0 }, locks { 0 }, samplesOutOfRange { 0 };

    std::thread audio ([&] {
        ledger.audioThread = std::this_thread::get_id();
        juce::AudioBuffer<double> buffer (2, 64);
        juce::MidiBuffer midi;

        while (! stopAudio.load())
        {
            {
                const realtime::RealtimeGuard guard;
                holder->process (buffer, midi);
                const auto violations = guard.violations();
                allocations += static_cast<long long> (violations.allocations);
                locks += static_cast<long long> (violations.locks);
            }

            // Every object plays 1.0, so any sample is a fade gain between 0 and 1.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 64; ++i)
                    if (const auto sample = buffer.getSample (channel, i); sample < 0.0 || sample > 1.0)
                        ++samplesOutOfRange;

            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });

    EXPECT_TRUE (waitUntil ([&] { return holder->isAudioAlive(); })); // the threads are joined below either way

    std::atomic<bool> installerDone { false };
    std::thread installer ([&] {
        for (int i = 1; i <= directInstalls; ++i)
            holder->setObject (std::make_unique<TrackedObject> (ledger, i), 0);
        installerDone = true;
    });

    // Each swap is awaited; a swap that never finishes reports the steps it got to.
    int swapsFinished = 0;
    std::vector<Holder::UpdateState> stuckSwapStates;

    for (int swap = 1; swap <= fadedSwaps; ++swap)
    {
        auto states = std::make_shared<std::vector<Holder::UpdateState>>();
        std::atomic<bool> finished { false };
        const int id = -swap;
        holder->update ([this, id] { return std::make_unique<TrackedObject> (ledger, id); },
                        [states, &finished] (const Holder::UpdateState& state, const TrackedObject*) {
                            states->push_back (state); // under objectLock
                            if (state == Holder::UpdateState::finished)
                                finished = true;
                        });

        if (! pumpUntil ([&] { return finished.load(); }))
        {
            const juce::ScopedLock lock (holder->getObjectLock());
            stuckSwapStates = *states;
            break;
        }

        ++swapsFinished;
    }

    installer.join();
    stopAudio = true;
    audio.join();
    holder.reset();

    EXPECT_EQ (swapsFinished, fadedSwaps) << "the stuck swap got to step " << stuckSwapStates.size()
                                          << " (last " << (stuckSwapStates.empty() ? -1 : int (stuckSwapStates.back())) << ")";
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (ledger.destroyedOnAudioThread.load(), 0);
    EXPECT_EQ (ledger.deadObjectsProcessed.load(), 0);
    EXPECT_EQ (samplesOutOfRange.load(), 0);
    EXPECT_EQ (ledger.created.load(), 1 + directInstalls + fadedSwaps);
    EXPECT_EQ (ledger.destroyed.load(), ledger.created.load());

    // The only locks the audio thread may take are the fade events' signals at fade ends.
    EXPECT_LE (locks.load(), 2 * fadedSwaps);
    RecordProperty ("audioBlocks", std::to_string (blocks.load()));
    RecordProperty ("audioThreadLocks", std::to_string (locks.load()));
}

} // namespace
