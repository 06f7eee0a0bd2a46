/*
 * Checks a holder that lets one thread replace an audio object while another may be playing it. An
 * object enters through setObject and stays silent until the gain is settled or faded in; at zero
 * gain a fallback runs in its place. Fades advance with the processed blocks, or are finished by
 * the waiter once audio counts as stopped. Replaced objects must not die on the audio thread, so a
 * ledger records where each one was destroyed. Most tests call process on their own thread, and
 * those about a stuck callback start a separate one.
 */
#include "loader/UpdatableAudioObject.h"

#include "TrackedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using loadertest::ObjectLedger;
using loadertest::TrackedObject;
using loadertest::TrackedObjectAdapter;
using loadertest::waitUntil;
using Holder = Karvo::UpdatableAudioObject<TrackedObject, TrackedObjectAdapter>;

// Negative, unlike the object levels (0.5 and 1.0) and the 0.25 input, so a single output sample
// tells whether the fallback, the object or neither wrote the block.
constexpr double fallbackLevel = -1.0;

class HolderTest : public ::testing::Test
{
protected:
    HolderTest()
    {
        holder.fallbackProcessor = [this] (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) {
            ++fallbackCalls;
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), fallbackLevel, buffer.getNumSamples());
        };
    }

    // Each object reports to the fixture's ledger. With playable false the adapter says that it
    // holds no model.
    std::unique_ptr<TrackedObject> make (int id, double level = 1.0, bool playable = true)
    {
        return std::make_unique<TrackedObject> (ledger, id, level, playable);
    }

    // Runs one block of `numSamples` (input 0.25 everywhere) and returns it.
    juce::AudioBuffer<double> block (int numSamples)
    {
        juce::AudioBuffer<double> buffer (2, numSamples);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.25, numSamples);
        holder.process (buffer, midi);
        return buffer;
    }

    // Installs a playing object at full gain, as the direct road does.
    void installPlaying (int id, double level = 1.0)
    {
        ASSERT_TRUE (holder.setObject (make (id, level), 0));
        // Without this the new object would stay silent and the fallback would be heard.
        holder.settleGain();
    }

    // Runs a wait of target's on another thread; false when it has not returned within a
    // generous hang guard, after which the fade is settled to release it.
    static bool returnsByItself (Holder& target, const std::function<void()>& wait)
    {
        std::atomic<bool> returned { false };
        std::thread waiter ([&] {
            wait();
            returned.store (true);
        });
        const bool inTime = waitUntil ([&] { return returned.load(); }, 5000);

        // Ends the fade so that a stuck waiter can return; otherwise the join below would hang the
        // whole test run.
        if (! inTime)
            target.settleGain();

        // Joined on both paths, because the thread uses references to locals of this function and
        // of the caller.
        waiter.join();
        return inTime;
    }

    static double elapsedMs (std::chrono::steady_clock::time_point since)
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - since).count();
    }

    // Declared before the holder and therefore destroyed after it: objects still installed at the
    // end write to the ledger from their destructors.
    ObjectLedger ledger;
    int fallbackCalls = 0;
    juce::MidiBuffer midi;
    Holder holder;
};

TEST_F (HolderTest, SetObjectWithoutAudioDestroysTheOldObjectAtOnceOnTheCallingThread)
{
    ASSERT_TRUE (holder.setObject (make (1), 0));
    ASSERT_TRUE (holder.setObject (make (2), 0));

    // Checked straight after setObject returns: with no callback running, the old object is
    // destroyed inside the call and not left for later.
    EXPECT_EQ (ledger.destroyerOf (1), std::this_thread::get_id());
    EXPECT_FALSE (ledger.isDestroyed (2));
    EXPECT_EQ (holder.getCurrentObject()->id, 2);
}

TEST_F (HolderTest, AnObjectOfASupersededReplacementIsRefusedAndDestroyed)
{
    ASSERT_TRUE (holder.setObject (make (1), 0));

    // The second argument ties an object to a replacement. 0 is accepted throughout these tests,
    // while 5 does not match, so the object is destroyed on the calling thread and object 1 stays.
    EXPECT_FALSE (holder.setObject (make (2), 5));

    EXPECT_EQ (ledger.destroyerOf (2), std::this_thread::get_id());
    EXPECT_EQ (holder.getCurrentObject()->id, 1);
}

TEST_F (HolderTest, ASilentHolderRunsOnlyTheFallbackUntilItsGainIsSettled)
{
    holder.prepare (48000.0, 64);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (block (64).getSample (0, 10), fallbackLevel);
    EXPECT_EQ (fallbackCalls, 3);

    // Installed but never settled or faded in: still silent.
    ASSERT_TRUE (holder.setObject (make (1, 0.5), 0));
    EXPECT_EQ (block (64).getSample (1, 63), fallbackLevel);

    holder.settleGain();
    const auto playing = block (64);
    EXPECT_EQ (playing.getSample (0, 0), 0.5);
    EXPECT_EQ (playing.getSample (1, 63), 0.5);
    // Three blocks with nothing installed and one with a silent object; the playing block adds no
    // call.
    EXPECT_EQ (fallbackCalls, 4);
}

TEST_F (HolderTest, PrepareSizesTheFadesAndClampsTheAliveTimeOut)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        int fadeSamples;
        int aliveTimeoutMs;
    };

    // The fade is 20 ms of the sample rate: 48000 * 0.02 = 960. The time-out is three block
    // lengths, held between 100 and 2000 ms: 8192 samples at 48 kHz last 170.67 ms, which gives
    // 512.
    const Case cases[] = {
        { 48000.0, 512, 960, 100 },     // 3 blocks of 10.667 ms = 32 ms, raised to 100
        { 44100.0, 32768, 882, 2000 },  // 3 blocks of 743 ms = 2229 ms, lowered to 2000
        { 48000.0, 8192, 960, 512 },    // inside the limits
        { 96000.0, 64, 1920, 100 },
        { 44100.0, 0, 882, 300 },       // no block size: the default
        { 0.0, 512, 0, 300 },           // no rate: no fade, the default time-out
    };

    // The same holder is prepared again for each case, so no value may linger from the case
    // before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.blockSize << " samples");
        holder.prepare (c.sampleRate, c.blockSize);
        EXPECT_EQ (holder.getFadeLengthSamples(), c.fadeSamples);
        EXPECT_EQ (holder.getAliveTimeoutMs(), c.aliveTimeoutMs);
    }
}

TEST_F (HolderTest, AudioCountsAsAliveFromABlockUntilTheTimeOutAndNotAfterPrepare)
{
    holder.prepare (48000.0, 512);
    EXPECT_FALSE (holder.isAudioAlive());

    block (512);
    EXPECT_TRUE (holder.isAudioAlive());

    // Preparing again forgets the earlier block, even though its time-out has hardly begun.
    holder.prepare (48000.0, 512);
    EXPECT_FALSE (holder.isAudioAlive());

    // Taken before the block runs, so the measured time cannot come out shorter than the real time
    // since that block.
    const auto lastBlock = std::chrono::steady_clock::now();
    block (512);
    ASSERT_TRUE (waitUntil ([this] { return ! holder.isAudioAlive(); }));
    // Not before the time-out (less the millisecond counter's resolution).
    EXPECT_GE (elapsedMs (lastBlock), holder.getAliveTimeoutMs() - 2.0);
}

TEST_F (HolderTest, FadesRampLinearlyOverTwentyMilliseconds)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        holder.prepare (sampleRate, 64);
        // Back to full gain at each rate. The level is 1.0, so the output during a fade equals the
        // gain itself.
        installPlaying (1);
        const int fadeSamples = static_cast<int> (sampleRate * 0.02);

        // The fade-out has to come first: it starts from the settled full gain and leaves the zero
        // from which the fade-in starts.
        for (const bool fadeOut : { true, false })
        {
            SCOPED_TRACE (fadeOut ? "fade-out" : "fade-in");
            fadeOut ? holder.beginFadeOut() : holder.beginFadeIn();

            // One-sample blocks show the gain sample by sample; the fade is over when the
            // block after it plays steadily (the fallback, or the object at full level).
            double worstError = 0.0;
            int samples = 0;

            for (; samples <= fadeSamples + 1; ++samples)
            {
                // The first sample of a fade still has the starting gain. At 48 kHz sample 480 of
                // 960 is expected at 0.5 in both directions.
                const double expected = fadeOut ? 1.0 - double (samples) / fadeSamples : double (samples) / fadeSamples;
                const double out = block (1).getSample (0, 0);

                if (samples == fadeSamples)
                {
                    EXPECT_EQ (out, fadeOut ? fallbackLevel : 1.0) << "sample " << samples;
                    break;
                }

                worstError = std::max (worstError, std::abs (out - expected));
            }

            EXPECT_EQ (samples, fadeSamples);
            // Tight enough to notice a shift by one sample at 48 kHz, where each step is 1/960,
            // about 1.04e-3.
            EXPECT_LT (worstError, 1e-3);

            // The audio thread signals the end itself: a waiter would return at once.
            EXPECT_TRUE (fadeOut ? holder.hasFadeOutEnded() : holder.hasFadeInEnded()) << "the fade's event was not signalled";
        }
    }
}

TEST_F (HolderTest, AFadeWithoutRunningAudioEndsWithinOneWaitStep)
{
    holder.prepare (48000.0, 512);
    installPlaying (1);
    // Audio has to be seen once and then time out, so that this covers a host that stopped and not
    // one that never ran.
    block (512);
    ASSERT_TRUE (waitUntil ([this] { return ! holder.isAudioAlive(); }));

    // No audio thread would ever end these fades: only the waiter can, or it never returns.
    holder.beginFadeOut();
    EXPECT_TRUE (returnsByItself (holder, [this] { holder.waitForFadeOut (nullptr); }));
    EXPECT_EQ (block (512).getSample (0, 0), fallbackLevel); // the gain jumped to 0

    // A never-prepared holder has never seen audio: the fade-in completes on the waiter.
    Holder unprepared;
    ASSERT_TRUE (unprepared.setObject (make (2), 0));
    unprepared.beginFadeIn();
    // With no sample rate there is no fade length either, yet the gain must still end at 1, as the
    // block below shows.
    EXPECT_TRUE (returnsByItself (unprepared, [&] { unprepared.waitForFadeIn (nullptr); }));

    juce::AudioBuffer<double> buffer (2, 16);
    unprepared.process (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 15), 1.0);
}

TEST_F (HolderTest, AZeroSampleBlockDuringAFadeNeitherScalesNorMovesTheGain)
{
    holder.prepare (48000.0, 64);
    installPlaying (1);
    holder.beginFadeOut();
    block (64);

    juce::AudioBuffer<double> empty (2, 0);
    holder.process (empty, midi);
    holder.process (empty, midi);

    // Only the 64-sample block may have moved the gain: 1 - 64/960 = 0.9333. Had the empty blocks
    // advanced or ended the fade, this first sample would be lower or the fallback's.
    EXPECT_NEAR (block (64).getSample (0, 0), 1.0 - 64.0 / 960.0, 1e-6);
}

TEST_F (HolderTest, SettleGainEndsARunningFadeAtOnceAndReleasesItsWaiter)
{
    holder.prepare (48000.0, 64);
    installPlaying (1, 0.5);

    // A fade-out cut short at full gain: its waiter is released at once, although audio
    // stays alive (a waiter would otherwise wait for the audio to stop).
    holder.beginFadeOut();
    block (64);
    // An object is installed, so the gain settles at 1 although the fade was heading for 0. The
    // fade-out must still count as ended, or its waiter would be left behind.
    holder.settleGain();
    EXPECT_TRUE (holder.hasFadeOutEnded());
    holder.waitForFadeOut (nullptr);
    EXPECT_EQ (block (64).getSample (0, 0), 0.5);

    holder.beginFadeOut();
    block (64);
    // Turns round an unfinished fade-out, so settling now has to release the waiter of the
    // fade-in.
    holder.beginFadeIn();
    block (64);

    holder.settleGain();
    EXPECT_TRUE (holder.hasFadeInEnded());
    holder.waitForFadeIn (nullptr);

    const auto settled = block (64);
    EXPECT_EQ (settled.getSample (0, 0), 0.5);
    EXPECT_EQ (settled.getSample (1, 63), 0.5);

    // With nothing installed the gain settles at silence.
    holder.beginFadeIn();
    block (64);
    // A null object is accepted and empties the holder in the middle of the fade-in.
    ASSERT_TRUE (holder.setObject (nullptr, 0));
    holder.settleGain();
    // Settling at silence signals the end of a fade-out, although the fade in progress was a
    // fade-in.
    EXPECT_TRUE (holder.hasFadeOutEnded());
    holder.waitForFadeOut (nullptr);
    EXPECT_EQ (block (64).getSample (0, 0), fallbackLevel);
}

TEST_F (HolderTest, TheObjectRunsWithDenormalsFlushedAndTheCallersModesAreRestored)
{
    holder.prepare (48000.0, 64);
    installPlaying (1);
    // Precondition: if the thread already flushed denormals, the checks below could not tell
    // whether the holder changes and restores the mode.
    ASSERT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());

    block (64);

    EXPECT_TRUE (holder.getCurrentObject()->denormalsWereFlushed);
    EXPECT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());
}

TEST_F (HolderTest, AnObjectWithoutAModelLeavesTheBlockUntouched)
{
    holder.prepare (48000.0, 64);
    // The level of 0.5 would show in the output if the object were run in spite of having no
    // model.
    ASSERT_TRUE (holder.setObject (make (1, 0.5, false), 0));
    holder.settleGain();

    const auto out = block (64);
    EXPECT_EQ (out.getSample (0, 0), 0.25);
    EXPECT_EQ (out.getSample (1, 63), 0.25);
    // The gain is settled at full, so the missing model must not be treated as silence, which
    // would bring in the fallback.
    EXPECT_EQ (fallbackCalls, 0);
}

TEST_F (HolderTest, PrepareReadiesTheInstalledObjectForTheHost)
{
    ASSERT_TRUE (holder.setObject (make (1), 0));
    holder.prepare (44100.0, 256);

    const auto* object = holder.getCurrentObject();
    // A count of exactly one shows that installing did not prepare the object by itself; the call
    // came from the holder's prepare.
    EXPECT_EQ (object->prepareCalls, 1);
    EXPECT_EQ (object->preparedSampleRate, 44100.0);
    EXPECT_EQ (object->preparedBlockSize, 256);
}

TEST_F (HolderTest, ObjectsACallbackIsStuckInAreParkedUntilTheNextInstall)
{
    holder.prepare (48000.0, 64);
    std::atomic<bool> stall { true };
    auto stuck = make (1);
    // Must be set before the object is moved into the holder. The flag is a local of this test, so
    // it has to outlive the callback that polls it.
    stuck->stall = &stall;
    ASSERT_TRUE (holder.setObject (std::move (stuck), 0));
    holder.settleGain();

    std::thread audio ([this] {
        // Recorded before the block runs, so that the ledger can recognise any destruction on this
        // thread.
        ledger.audioThread = std::this_thread::get_id();
        block (64);
    });
    // The callback does not return while stalled, so the holder must count audio as alive from the
    // start of a block. This is the sign that the thread has got into process.
    EXPECT_TRUE (waitUntil ([this] { return holder.isAudioAlive(); }));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE (holder.setObject (make (2), 0));
    // The installing thread waits for the callback to leave object 1, then gives up and still
    // succeeds. The bound checks that it really waited.
    EXPECT_GE (elapsedMs (start), 450.0);
    EXPECT_FALSE (ledger.isDestroyed (1)); // parked, not destroyed under the callback

    stall = false;
    // The callback must be over before the next install, which can then destroy both the parked
    // object 1 and the replaced object 2.
    audio.join();

    ASSERT_TRUE (holder.setObject (make (3), 0));
    EXPECT_EQ (ledger.destroyerOf (1), std::this_thread::get_id());
    EXPECT_EQ (ledger.destroyerOf (2), std::this_thread::get_id());
    EXPECT_EQ (ledger.destroyedOnAudioThread.load(), 0);
}

TEST_F (HolderTest, TheDestructorDestroysInstalledAndParkedObjectsOnItsThread)
{
    // Held by pointer so that the destructor can be run on a thread of the test's choosing.
    auto other = std::make_unique<Holder>();
    other->prepare (48000.0, 64);
    std::atomic<bool> stall { true };
    auto stuck = make (1);
    stuck->stall = &stall;
    ASSERT_TRUE (other->setObject (std::move (stuck), 0));
    other->settleGain();

    std::thread audio ([&] {
        juce::AudioBuffer<double> buffer (2, 64);
        other->process (buffer, midi);
    });
    EXPECT_TRUE (waitUntil ([&] { return other->isAudioAlive(); }));
    EXPECT_TRUE (other->setObject (make (2), 0)); // parks object 1
    stall = false;
    audio.join();

    std::thread destroyer ([&] { other.reset(); });
    // Read before the join, since a joined std::thread reports an empty id.
    const auto destroyerId = destroyer.get_id();
    destroyer.join();

    EXPECT_EQ (ledger.destroyerOf (1), destroyerId);
    EXPECT_EQ (ledger.destroyerOf (2), destroyerId);
}

// An object shaped like the played model wrapper, run through the default adapter.
struct WrapperLike
{
    // The default adapter takes an empty pointer here to mean that there is nothing to play.
    std::unique_ptr<int> model = std::make_unique<int> (0);
    double hostRate = 0.0;
    int hostBlock = 0;

    void prepareForHost (double sampleRate, int blockSize)
    {
        hostRate = sampleRate;
        hostBlock = blockSize;
    }

    // Doubling makes each run visible: 0.25 becomes 0.5, and a second run would give 1.0.
    void processHostBlock (juce::AudioBuffer<double>& buffer) { buffer.applyGain (2.0); }
};

TEST (DefaultAdapterTest, DrivesPrepareForHostAndProcessHostBlockAndSkipsAnEmptyModel)
{
    Karvo::UpdatableAudioObject<WrapperLike> holder;
    ASSERT_TRUE (holder.setObject (std::make_unique<WrapperLike>(), 0));
    holder.prepare (44100.0, 128);
    holder.settleGain();

    EXPECT_EQ (holder.getCurrentObject()->hostRate, 44100.0);
    EXPECT_EQ (holder.getCurrentObject()->hostBlock, 128);

    juce::MidiBuffer midi;
    juce::AudioBuffer<double> buffer (2, 8);
    buffer.clear();
    buffer.setSample (0, 3, 0.25);
    holder.process (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 3), 0.5);

    // Empties the model but leaves the wrapper installed at full gain, so the second block must
    // stay at 0.5.
    holder.getCurrentObject()->model.reset();
    holder.process (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 3), 0.5);
}

} // namespace
