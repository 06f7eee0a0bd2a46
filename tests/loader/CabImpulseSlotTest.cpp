// The impulse-response slot at work: loads on and off its loader thread, the flags that
// tell the rig where a load stands, failures reported from the loader thread, clearing,
// release and re-preparation, the state child, and an audio thread that never allocates,
// locks or opens a file while responses change under it.

#include "ImpulseResponseFiles.h"
#include "WaitUntil.h"

#include "loader/CabImpulseProcessor.h"
#include "realtime/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using loadertest::Encoding;
using Karvo::Pelorin::CabImpulseProcessor;

constexpr int blockSize = 256;
constexpr double rate = 48000.0;
constexpr int responseLength = 64;

// Loads and decodes run on the slot's loader thread.
constexpr int loaderTimeoutMs = 10000;

using loadertest::waitUntil;

// A short response that opens loudly (the convolution trims leading silence, which would
// shift the output) and differs with the seed.
juce::AudioBuffer<float> probeResponse (std::uint32_t seed)
{
    auto response = loadertest::decayingResponse (1, responseLength, seed);
    response.setSample (0, 0, 0.5f);
    return response;
}

juce::MemoryBlock wavOf (const juce::AudioBuffer<float>& response)
{
    return loadertest::encode (Encoding::wav24, response, rate);
}

// One block with a unit impulse on channel 0 and a marker on channel 1. The block is four
// times the response, so each probe's tail has died out before the next.
juce::AudioBuffer<double> impulseBlock()
{
    juce::AudioBuffer<double> block (2, blockSize);
    block.clear();
    block.setSample (0, 0, 1.0);

    for (int i = 0; i < blockSize; ++i)
        block.setSample (1, i, 0.25 + i * 0.001);

    return block;
}

// How far an impulse block's channel 0 is from `response`. The DC blocker after the
// convolution (0.25 Hz corner) leaves a slowly moving offset that builds up over many
// probes, the more the louder the response's DC; it is nearly constant across a block, so
// the level of the silent tail is taken off first. (An offset would also hide nothing: a
// different response differs in shape.)
double worstDifference (const juce::AudioBuffer<double>& output, const juce::AudioBuffer<float>& response)
{
    const auto tailStart = blockSize / 2;
    double offset = 0.0;

    for (int i = tailStart; i < blockSize; ++i)
        offset += output.getSample (0, i) / (blockSize - tailStart);

    double worst = 0.0;

    for (int i = 0; i < blockSize; ++i)
    {
        const double expected = i < response.getNumSamples() ? response.getSample (0, i) : 0.0;
        worst = std::max (worst, std::abs (output.getSample (0, i) - offset - expected));
    }

    return worst;
}

// The DC blocker still bends a short response by parts in 10^5; anything that differs by
// this much is another response.
constexpr double sameResponse = 1.0e-3;

class CabImpulseSlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slot.setStateChangedFunction ([this] { ++stateChanges; });
    }

    // Processes one impulse block and returns it.
    juce::AudioBuffer<double> probe (CabImpulseProcessor& target, float gainDb = 0.0f)
    {
        auto block = impulseBlock();
        target.process (block, gainDb);
        return block;
    }

    // Runs impulse blocks, as the audio thread would, until the output is `response`
    // (a response loaded while playing arrives through the convolution's own queue thread
    // and a cross-fade).
    bool playsEventually (CabImpulseProcessor& target, const juce::AudioBuffer<float>& response)
    {
        return waitUntil ([&] { return worstDifference (probe (target), response) < sameResponse; }, loaderTimeoutMs);
    }

    // Starts a load, holds it on the loader thread while `meanwhile` runs, then lets it go
    // and waits until the loader has nothing left.
    void holdingTheLoad (const std::function<void()>& start, const std::function<void()>& meanwhile)
    {
        juce::WaitableEvent loadStarted { true }, releaseLoad { true };
        slot.setLoadStartFunctionForTesting ([&] (const juce::File&) {
            loadStarted.signal();
            releaseLoad.wait (10000);
        });

        start();
        const bool started = loadStarted.wait (loaderTimeoutMs);
        EXPECT_TRUE (started);

        if (started)
            meanwhile();

        releaseLoad.signal();
        EXPECT_TRUE (waitUntil ([&] { return slot.isLoaderIdle(); }, loaderTimeoutMs));
        slot.setLoadStartFunctionForTesting (nullptr);
    }

    static bool leavesSignalAlone (CabImpulseProcessor& target)
    {
        auto block = impulseBlock();
        target.process (block, 0.0f);
        const auto untouched = impulseBlock();

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (block.getSample (channel, i) != untouched.getSample (channel, i))
                    return false;

        return true;
    }

    CabImpulseProcessor slot { "CabImpulseLoader" };
    std::atomic<int> stateChanges { 0 };
    const juce::AudioBuffer<float> first = probeResponse (1);
    const juce::AudioBuffer<float> second = probeResponse (2);
};

TEST_F (CabImpulseSlotTest, aLoadWhileUnpreparedIsDecodedAtOnceAndInstalledByPrepare)
{
    EXPECT_TRUE (slot.isInstalled());
    EXPECT_FALSE (slot.holdsImpulseResponse());

    ASSERT_TRUE (slot.loadImpulseResponseBlock (wavOf (first), "first", {}).success);
    EXPECT_TRUE (slot.holdsImpulseResponse());
    EXPECT_TRUE (slot.isInstalled());
    EXPECT_FALSE (slot.isLoaderBusy());
    EXPECT_TRUE (leavesSignalAlone (slot)); // unprepared

    slot.prepare (blockSize, rate);
    EXPECT_TRUE (slot.isInstalled());
    EXPECT_LT (worstDifference (probe (slot), first), sameResponse); // at the very first block
    EXPECT_EQ (stateChanges.load(), 0);                              // nothing ran on the loader
}

TEST_F (CabImpulseSlotTest, aLoadWhilePreparedRunsOnTheLoaderThreadAndThenPlays)
{
    slot.prepare (blockSize, rate);
    ASSERT_TRUE (slot.loadImpulseResponseBlock (wavOf (first), "first", {}).success);
    ASSERT_TRUE (waitUntil ([&] { return slot.isInstalled() && ! slot.isLoaderBusy(); }, loaderTimeoutMs));
    EXPECT_TRUE (slot.holdsImpulseResponse());
    EXPECT_FALSE (slot.lastLoadFailed());
    EXPECT_TRUE (playsEventually (slot, first));
    EXPECT_EQ (stateChanges.load(), 1);

    // A second response replaces the first while the slot keeps playing.
    ASSERT_TRUE (slot.loadImpulseResponseBlock (wavOf (second), "second", {}).success);
    ASSERT_TRUE (waitUntil ([&] { return slot.isInstalled() && ! slot.isLoaderBusy(); }, loaderTimeoutMs));
    EXPECT_TRUE (playsEventually (slot, second));
    EXPECT_EQ (slot.getCurrentImpulseResponse().name, "second");
}

TEST_F (CabImpulseSlotTest, failuresOnTheLoaderThreadClearTheSlotAndTellTheOwner)
{
    const juce::String text ("not a response");
    const std::pair<const char*, juce::MemoryBlock> failures[] = {
        { "bytes no format reads", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) },
        { "a WAV of no frames", loadertest::wavClaiming (0) },
    };

    slot.prepare (blockSize, rate);

    for (const auto& [label, bytes] : failures)
    {
        SCOPED_TRACE (label);
        ASSERT_TRUE (slot.loadImpulseResponseBlock (wavOf (first), "good", {}).success);
        ASSERT_TRUE (waitUntil ([&] { return slot.isInstalled() && ! slot.isLoaderBusy(); }, loaderTimeoutMs));
        const auto changesBefore = stateChanges.load();

        // Unchecked bytes, as a restored state hands them over: accepted, then refused on
        // the loader thread.
        const auto origin = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bad.wav");
        ASSERT_TRUE (slot.loadImpulseResponseData (bytes, "bad", origin, false, false).success);
        ASSERT_TRUE (waitUntil ([&] { return slot.lastLoadFailed(); }, loaderTimeoutMs));
        ASSERT_TRUE (waitUntil ([&] { return stateChanges.load() == changesBefore + 1; }, loaderTimeoutMs));

        EXPECT_FALSE (slot.holdsImpulseResponse());
        EXPECT_FALSE (slot.isInstalled());
        EXPECT_FALSE (slot.isLoaderBusy());
        EXPECT_TRUE (leavesSignalAlone (slot));

        // The record still holds the failed file, so the state writes it.
        const auto held = slot.getCurrentImpulseResponse();
        EXPECT_EQ (held.name, "bad");
        EXPECT_TRUE (held.bytes == bytes);
        EXPECT_EQ (held.path, origin.getFullPathName());
        juce::ValueTree parent ("Rig");
        slot.writeState (parent);
        EXPECT_TRUE (parent.getChildWithName ("CabImpulseLoader").isValid());
    }
}

TEST_F (CabImpulseSlotTest, clearingDuringALoadDropsItsResult)
{
    slot.prepare (blockSize, rate);

    // The load is held on the loader thread until the clear has been made; once the loader
    // thread has nothing left, a late completion would have shown.
    holdingTheLoad ([&] { ASSERT_TRUE (slot.loadImpulseResponseBlock (wavOf (first), "first", {}).success); },
                    [&] { slot.clearImpulseResponse(); });

    EXPECT_FALSE (slot.isLoaderBusy());
    EXPECT_FALSE (slot.holdsImpulseResponse());
    EXPECT_TRUE (slot.isInstalled());
    EXPECT_FALSE (slot.lastLoadFailed());
    EXPECT_TRUE (slot.getCurrentImpulseResponse().bytes.isEmpty());
    EXPECT_TRUE (slot.getCurrentImpulseResponse().name.isEmpty());
    EXPECT_TRUE (leavesSignalAlone (slot));

    juce::ValueTree parent ("Rig");
    slot.writeState (parent);
    EXPECT_EQ (parent.getNumChildren(), 0);
}

TEST_F (CabImpulseSlotTest, releaseThenPrepareDecodesTheHeldResponseAgain)
{
    slot.prepare (blockSize, rate);
    ASSERT_TRUE (slot.loadImpulseResponseData (wavOf (first), "first", {}, true, false).success);
    ASSERT_TRUE (playsEventually (slot, first));

    slot.releaseResources();
    EXPECT_TRUE (slot.holdsImpulseResponse());
    EXPECT_FALSE (slot.isInstalled());
    EXPECT_TRUE (leavesSignalAlone (slot));

    slot.prepare (128, rate);
    EXPECT_TRUE (slot.isInstalled());
    EXPECT_FALSE (slot.lastLoadFailed());

    auto block = impulseBlock();
    juce::AudioBuffer<double> shorter (block.getArrayOfWritePointers(), 2, 128);
    slot.process (shorter, 0.0f);
    for (int i = 0; i < responseLength; ++i)
        EXPECT_NEAR (shorter.getSample (0, i), first.getSample (0, i), sameResponse) << "at " << i;

    // A block longer than the prepared size passes untouched rather than overrun the scratch.
    EXPECT_TRUE (leavesSignalAlone (slot));
}

// A host may prepare for blocks of no samples. JUCE's convolution divides by the block
// size it is prepared for, so such a fault would end the process: each case runs in a
// child process, which reports whether the next prepare of a real size plays the response.
TEST_F (CabImpulseSlotTest, aPrepareForBlocksOfNoSamplesEndsNothingAndTheNextPreparePlays)
{
    struct Case
    {
        const char* label;
        bool loadedBeforeThePrepare;
    };

    const Case cases[] = { { "a response stored while unprepared", true }, { "a response loaded after the prepare", false } };
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.label);
        const auto playsAfterwards = [&] {
            if (row.loadedBeforeThePrepare && ! slot.loadImpulseResponseBlock (wavOf (first), "first", {}).success)
                return false;

            slot.prepare (0, rate);
            juce::AudioBuffer<double> empty (1, 0);
            slot.process (empty, 0.0f);

            if (! row.loadedBeforeThePrepare
                && (! slot.loadImpulseResponseBlock (wavOf (first), "first", {}).success
                    || ! waitUntil ([&] { return slot.isLoaderIdle() && slot.isInstalled(); }, loaderTimeoutMs)))
                return false;

            slot.prepare (blockSize, rate);
            return playsEventually (slot, first);
        };

        EXPECT_EXIT (std::_Exit (playsAfterwards() ? 0 : 1), ::testing::ExitedWithCode (0), "");
    }
}

TEST_F (CabImpulseSlotTest, aResponseThatIsNotFiniteIsRefusedOnEveryRoadAsIfNoFormatCouldReadIt)
{
    loadertest::ScratchDirectory scratch;
    slot.prepare (blockSize, rate);

    const auto playFirst = [&] {
        ASSERT_TRUE (slot.loadImpulseResponseBlock (wavOf (first), "first", {}).success);
        ASSERT_TRUE (waitUntil ([&] { return slot.isInstalled() && ! slot.isLoaderBusy(); }, loaderTimeoutMs));
        ASSERT_TRUE (playsEventually (slot, first));
    };
    const auto stateHolding = [] (const juce::MemoryBlock& bytes) {
        juce::ValueTree parent ("Rig"), child ("CabImpulseLoader");
        child.setProperty ("name", "restored", nullptr);
        child.setProperty ("path", "", nullptr);
        child.setProperty ("data", juce::var (bytes), nullptr);
        parent.appendChild (child, nullptr);
        return parent;
    };
    const auto expectRefusedAndSilentSlot = [&] {
        EXPECT_TRUE (slot.lastLoadFailed());
        EXPECT_FALSE (slot.holdsImpulseResponse());
        EXPECT_TRUE (leavesSignalAlone (slot));
    };

    for (const auto& row : loadertest::nonFiniteResponses())
    {
        SCOPED_TRACE (row.label);
        playFirst();

        // A chosen file and bytes handed over are checked first: refused with the usual
        // sentences, and the previous response plays on.
        const auto file = scratch.write ("chosen.wav", row.bytes);
        const auto fromFile = slot.loadImpulseResponseFile (file);
        EXPECT_FALSE (fromFile.success);
        EXPECT_EQ (fromFile.message, "The selected impulse response file could not be decoded.");
        const auto fromBytes = slot.loadImpulseResponseBlock (row.bytes, "handed", {});
        EXPECT_FALSE (fromBytes.success);
        EXPECT_EQ (fromBytes.message, "The impulse response data could not be decoded.");
        EXPECT_EQ (slot.getCurrentImpulseResponse().name, "first");
        EXPECT_TRUE (playsEventually (slot, first));

        // A restored state decoded at once, and one decoded on the loader thread.
        EXPECT_FALSE (slot.readState (stateHolding (row.bytes), true));
        expectRefusedAndSilentSlot();

        playFirst();
        EXPECT_TRUE (slot.readState (stateHolding (row.bytes), false));
        ASSERT_TRUE (waitUntil ([&] { return slot.lastLoadFailed() && ! slot.isLoaderBusy(); }, loaderTimeoutMs));
        expectRefusedAndSilentSlot();

        // A restore that a release cuts short is decoded by the next prepare.
        playFirst();
        holdingTheLoad ([&] { EXPECT_TRUE (slot.readState (stateHolding (row.bytes), false)); },
                        [&] { slot.releaseResources(); });
        ASSERT_TRUE (slot.holdsImpulseResponse());
        ASSERT_FALSE (slot.isInstalled());

        slot.prepare (blockSize, rate);
        expectRefusedAndSilentSlot();
    }
}

TEST_F (CabImpulseSlotTest, gainActsOnChannelZeroOnly)
{
    struct GainCase
    {
        float gainDb;
        double factor;
    };

    const GainCase gains[] = { { 0.0f, 1.0 }, { -6.0f, 0.501187 }, { 6.0f, 1.995262 }, { -99.0f, 1.122018e-5 },
                               { -100.0f, 0.0 }, { -140.0f, 0.0 } };

    ASSERT_TRUE (slot.loadImpulseResponseBlock (wavOf (first), "first", {}).success);
    slot.prepare (blockSize, rate);
    const auto reference = probe (slot);

    for (const auto& row : gains)
    {
        SCOPED_TRACE (row.gainDb);
        const auto block = probe (slot, row.gainDb);
        const auto untouched = impulseBlock();

        for (int i = 0; i < blockSize; ++i)
        {
            const auto expected = reference.getSample (0, i) * row.factor;
            if (row.factor == 0.0)
                ASSERT_EQ (block.getSample (0, i), 0.0);
            else
                ASSERT_NEAR (block.getSample (0, i), expected, 1.0e-3 * row.factor); // the DC blocker's drift

            ASSERT_EQ (block.getSample (1, i), untouched.getSample (1, i));
        }
    }
}

juce::ValueTree throughBinary (const juce::ValueTree& tree)
{
    juce::MemoryBlock stored;
    {
        juce::MemoryOutputStream out (stored, false);
        tree.writeToStream (out);
    }
    return juce::ValueTree::readFromData (stored.getData(), stored.getSize());
}

TEST_F (CabImpulseSlotTest, theStateChildRestoresTheSameResponse)
{
    loadertest::ScratchDirectory scratch;
    const auto bytes = loadertest::encode (Encoding::flac24, first, rate);
    const auto file = scratch.write ("Cab 412.flac", bytes);
    ASSERT_TRUE (slot.loadImpulseResponseFile (file).success);
    slot.prepare (blockSize, rate);

    juce::ValueTree rig ("Rig");
    slot.writeState (rig);
    const auto child = rig.getChildWithName ("CabImpulseLoader");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ (child.getNumProperties(), 3);
    EXPECT_EQ (child.getPropertyName (0).toString(), "name");
    EXPECT_EQ (child.getPropertyName (1).toString(), "path");
    EXPECT_EQ (child.getPropertyName (2).toString(), "data");
    EXPECT_EQ (child["name"].toString(), "Cab 412");
    EXPECT_EQ (child["path"].toString(), file.getFullPathName());

    const auto restoredTree = throughBinary (rig);

    for (const bool synchronous : { true, false })
    {
        SCOPED_TRACE (synchronous ? "synchronous" : "on the loader thread");
        CabImpulseProcessor restored ("CabImpulseLoader");
        restored.prepare (blockSize, rate);
        ASSERT_TRUE (restored.readState (restoredTree, synchronous));
        ASSERT_TRUE (waitUntil ([&] { return restored.isInstalled() && ! restored.isLoaderBusy(); }, loaderTimeoutMs));

        const auto held = restored.getCurrentImpulseResponse();
        EXPECT_EQ (held.name, "Cab 412");
        EXPECT_EQ (held.path, file.getFullPathName());
        ASSERT_TRUE (held.bytes == bytes); // bit-exact

        // The same bytes decode to the same samples, and play as the original does.
        CabImpulseProcessor::Loader::LoadedFile decodedFrom;
        decodedFrom.data = held.bytes;
        const auto decoded = restored.decodeImpulseResponse (decodedFrom);
        ASSERT_NE (decoded, nullptr);
        for (int i = 0; i < responseLength; ++i)
            ASSERT_EQ (decoded->buffer.getSample (0, i), first.getSample (0, i));

        ASSERT_TRUE (playsEventually (restored, first));
    }

    // Direct installs need no cross-fade, so an unprepared restore plays bit-identically.
    CabImpulseProcessor twin ("CabImpulseLoader");
    ASSERT_TRUE (twin.readState (restoredTree, true));
    twin.prepare (blockSize, rate);
    CabImpulseProcessor again ("CabImpulseLoader");
    ASSERT_TRUE (again.readState (restoredTree, true));
    again.prepare (blockSize, rate);
    const auto a = probe (twin), b = probe (again);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));
    EXPECT_LT (worstDifference (a, first), sameResponse);
}

TEST_F (CabImpulseSlotTest, aStateWithoutUsableDataChangesNothing)
{
    ASSERT_TRUE (slot.loadImpulseResponseBlock (wavOf (first), "kept", {}).success);

    juce::ValueTree noChild ("Rig");
    juce::ValueTree otherSlot ("Rig");
    otherSlot.appendChild (juce::ValueTree ("PedalImpulseLoader").setProperty ("data", juce::var (wavOf (second)), nullptr), nullptr);
    juce::ValueTree emptyData ("Rig");
    emptyData.appendChild (juce::ValueTree ("CabImpulseLoader").setProperty ("data", juce::var (juce::MemoryBlock()), nullptr), nullptr);
    juce::ValueTree textData ("Rig");
    textData.appendChild (juce::ValueTree ("CabImpulseLoader").setProperty ("data", "UklGRg==", nullptr), nullptr);

    for (const auto* tree : { &noChild, &otherSlot, &emptyData, &textData })
    {
        EXPECT_FALSE (slot.readState (*tree, true));
        EXPECT_EQ (slot.getCurrentImpulseResponse().name, "kept");
        EXPECT_TRUE (slot.holdsImpulseResponse());
    }
}

TEST_F (CabImpulseSlotTest, theAudioThreadAllocatesNothingWhileAResponseArrives)
{
    slot.prepare (blockSize, rate);
    ASSERT_TRUE (slot.loadImpulseResponseBlock (wavOf (first), "first", {}).success);
    ASSERT_TRUE (waitUntil ([&] { return slot.isInstalled() && ! slot.isLoaderBusy(); }, loaderTimeoutMs));

    // Everything the audio thread does from here on: collecting the decoded response,
    // loading it into the convolution, switching engines and cross-fading.
    auto block = impulseBlock();
    bool arrived = false;
    realtime::Violations seen;
    {
        const realtime::RealtimeGuard guard;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (! arrived && std::chrono::steady_clock::now() < deadline)
        {
            for (int i = 0; i < blockSize; ++i)
                block.setSample (0, i, i == 0 ? 1.0 : 0.0);

            slot.process (block, 0.0f);
            arrived = worstDifference (block, first) < sameResponse;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }

        seen = guard.violations();
    }

    EXPECT_TRUE (arrived);
    EXPECT_EQ (seen.allocations, 0u);
    EXPECT_EQ (seen.locks, 0u);
    EXPECT_EQ (seen.fileOpens, 0u);
}

TEST_F (CabImpulseSlotTest, responsesChangeFreelyWhileTheAudioThreadPlays)
{
    slot.prepare (blockSize, rate);
    const auto firstBytes = wavOf (first), secondBytes = wavOf (second);
    juce::ValueTree secondState ("Rig");
    secondState.appendChild (juce::ValueTree ("CabImpulseLoader").setProperty ("data", juce::var (secondBytes), nullptr), nullptr);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    realtime::Violations audioViolations;

    std::thread audio ([&] {
        auto block = impulseBlock();
        const realtime::RealtimeGuard guard;

        while (! stop.load())
        {
            for (int i = 0; i < blockSize; ++i)
                block.setSample (0, i, i == 0 ? 1.0 : 0.0);

            slot.process (block, -3.0f);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        audioViolations = guard.violations();
    });

    for (int round = 0; round < 40; ++round)
    {
        switch (round % 5)
        {
            case 0: EXPECT_TRUE (slot.loadImpulseResponseBlock (firstBytes, "first", {}).success); break;
            case 1: EXPECT_TRUE (slot.readState (secondState, true)); break; // decoded here, collected by the audio thread
            case 2: slot.cancelPendingLoad(); break;
            case 3: EXPECT_TRUE (slot.loadImpulseResponseBlock (secondBytes, "second", {}).success); break;
            case 4: slot.clearImpulseResponse(); break;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (round % 3));
    }

    ASSERT_TRUE (slot.loadImpulseResponseBlock (firstBytes, "last", {}).success);
    ASSERT_TRUE (waitUntil ([&] { return slot.isInstalled() && ! slot.isLoaderBusy(); }, loaderTimeoutMs));
    const auto blocksNow = blocks.load();
    ASSERT_TRUE (waitUntil ([&] { return blocks.load() > blocksNow + 200; }, loaderTimeoutMs)); // let the last one arrive

    stop.store (true);
    audio.join();

    EXPECT_TRUE (audioViolations.none());
    EXPECT_TRUE (slot.holdsImpulseResponse());
    EXPECT_FALSE (slot.lastLoadFailed());
    EXPECT_TRUE (playsEventually (slot, first));
}

} // namespace
