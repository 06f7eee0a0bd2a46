// The hand-over's owner request test: an owner that numbers its own requests makes a
// faded swap stale by moving on, even when its newer request never reaches the holder.

#include "loader/UpdatableAudioObject.h"

#include "MessageLoopTest.h"
#include "TrackedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
using loadertest::MessageLoopTest;
using loadertest::ObjectLedger;
using loadertest::TrackedObject;
using loadertest::TrackedObjectAdapter;
using Holder = Karvo::UpdatableAudioObject<TrackedObject, TrackedObjectAdapter>;
using State = Holder::UpdateState;

class OwnerRequestTest : public MessageLoopTest
{
protected:
    OwnerRequestTest()
    {
        holder.fallbackProcessor = [] (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { buffer.clear(); };
        holder.prepare (48000.0, 64);
    }

    int installedId()
    {
        const juce::ScopedLock lock (holder.getObjectLock());
        const auto* object = holder.getCurrentObject();
        return object != nullptr ? object->id : 0;
    }

    // One block of 64 samples; returns its last sample (the playing object's level times the gain).
    double playBlock (int numSamples = 64)
    {
        juce::AudioBuffer<double> buffer (2, numSamples);
        buffer.clear();
        holder.process (buffer, midi);
        return numSamples > 0 ? buffer.getSample (0, numSamples - 1) : 0.0;
    }

    Holder::RequestTest requestTest (std::uint64_t request)
    {
        return [this, request] { return ownerRequest.load() == request; };
    }

    ObjectLedger ledger;
    juce::MidiBuffer midi;
    std::atomic<std::uint64_t> ownerRequest { 1 };
    Holder holder;
};

TEST_F (OwnerRequestTest, AnUpdateThatIsStaleBeforeItStartsIsDropped)
{
    ASSERT_TRUE (holder.setObject (std::make_unique<TrackedObject> (ledger, 1), 0));
    holder.settleGain();
    std::atomic<int> builds { 0 }, reports { 0 };

    holder.update (
        [&] {
            ++builds;
            return std::unique_ptr<TrackedObject>();
        },
        [&] (const State&, const TrackedObject*) { ++reports; }, requestTest (1));
    ownerRequest = 2; // moved on before the message thread got to the update
    drainMessages();

    EXPECT_EQ (builds.load(), 0);
    EXPECT_EQ (reports.load(), 0);
    EXPECT_EQ (installedId(), 1) << "not emptied";
    EXPECT_FALSE (holder.setObject (std::make_unique<TrackedObject> (ledger, 3), 0, requestTest (1)))
        << "a direct install of a stale request is refused too";
    EXPECT_EQ (installedId(), 1);
}

TEST_F (OwnerRequestTest, AnOwnerThatMovesOnDuringAFadeOutEndsTheSwapAndKeepsItsOwnObject)
{
    ASSERT_TRUE (holder.setObject (std::make_unique<TrackedObject> (ledger, 1), 0));
    holder.settleGain();
    std::atomic<bool> fadingOut { false };

    holder.update ([this] { return std::make_unique<TrackedObject> (ledger, 2); },
                   [&] (const State& state, const TrackedObject*) {
                       if (state == State::fadingOut)
                           fadingOut = true;
                   },
                   requestTest (1));

    // Blocks of 0 samples keep audio alive but never move the fade.
    ASSERT_TRUE (pumpUntil ([&] {
        playBlock (0);
        return fadingOut.load() && playBlock() < 1.0;
    }));

    // The owner's direct road: a new number, then its own object at full gain.
    {
        const juce::ScopedLock lock (holder.getObjectLock());
        ownerRequest = 2;
    }
    ASSERT_TRUE (holder.setObject (std::make_unique<TrackedObject> (ledger, 3), 0, requestTest (2)));
    holder.settleGain();

    ASSERT_TRUE (pumpUntil ([&] {
        playBlock();
        return ledger.isDestroyed (2);
    })) << "the stale swap destroys its object";
    settle (50);

    EXPECT_EQ (installedId(), 3);
    EXPECT_EQ (playBlock(), 1.0) << "full gain";
}

} // namespace
