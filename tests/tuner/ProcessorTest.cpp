#include "tuner/Processor.h"

#include "ResultPolling.h"
#include "ToneFeeder.h"
#include "realtime/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using Karvo::Tuner::Processor;
using Result = Processor::Result;
using tunertest::frequencyOf;
using tunertest::ToneFeeder;
using tunertest::ToneGenerator;
using tunertest::waitForPasses;
using tunertest::waitForResult;
using tunertest::Waveform;
using namespace std::chrono_literals;

const double centsAboveE2 = 1200.0 * std::log2 (82.41 / frequencyOf (40));

bool hasNote (const Result& result, int midiNote)
{
    return result.hasPitch && result.midiNote == midiNote;
}

// A prepared, open detector and a tone feeder that plays into it.
class DetectorTest : public ::testing::Test
{
protected:
    void open (double sampleRate, double frequencyHz, Waveform waveform = Waveform::sine)
    {
        tuner.prepare (sampleRate, 512);
        tuner.setActive (true);
        feeder = std::make_unique<ToneFeeder> ([this] (const double* samples, int count) { tuner.pushInput (samples, count); },
                                               sampleRate,
                                               frequencyHz,
                                               waveform);
        feeder->start();
    }

    void TearDown() override
    {
        if (feeder != nullptr)
            feeder->stop();
        tuner.stop();
    }

    Processor tuner;
    std::unique_ptr<ToneFeeder> feeder;
};

TEST_F (DetectorTest, steadyE2BecomesStableThenInTuneAfter250Ms)
{
    const auto openedAt = std::chrono::steady_clock::now();
    open (44100.0, 82.41);

    const auto firstStable = waitForResult (tuner, [] (const Result& r) { return r.stable; });
    ASSERT_TRUE (firstStable.has_value());
    EXPECT_FALSE (firstStable->inTune);

    const auto inTune = waitForResult (tuner, [] (const Result& r) { return r.inTune; });
    ASSERT_TRUE (inTune.has_value());
    // 250 ms of hold after the first stable analysis, which came after the tone began: a
    // bound that a late poll can only make longer.
    EXPECT_GE (std::chrono::steady_clock::now() - openedAt, 250ms);

    EXPECT_TRUE (inTune->hasPitch);
    EXPECT_TRUE (inTune->stable);
    EXPECT_EQ (inTune->midiNote, 40);
    EXPECT_EQ (inTune->octave, 2);
    EXPECT_EQ (inTune->noteName, "E");
    EXPECT_NEAR (inTune->frequencyHz, 82.41, 0.01);
    EXPECT_NEAR (inTune->targetHz, frequencyOf (40), 1e-9);
    // 82.41 Hz is a few hundredths of a cent above E2.
    EXPECT_NEAR (inTune->cents, centsAboveE2, 0.05);
    EXPECT_GT (inTune->clarity, 0.9);
    EXPECT_EQ (inTune->referenceHz, 440.0);
}

TEST_F (DetectorTest, readsTheGuitarToneOf110HzAsA2)
{
    open (48000.0, 110.0, Waveform::guitar);

    const auto result = waitForResult (tuner, [] (const Result& r) { return r.hasPitch; });
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->midiNote, 45);
    EXPECT_EQ (result->noteName, "A");
    EXPECT_EQ (result->octave, 2);
    EXPECT_NEAR (result->cents, 0.0, 1.0);
}

TEST_F (DetectorTest, readsAgainstTheStoredReferenceAndReportsItUnlimited)
{
    open (44100.0, 82.41);
    ASSERT_TRUE (waitForResult (tuner, [] (const Result& r) { return r.hasPitch; }).has_value());

    // E2 against A4 = 432 Hz: the target is 432/440 of its 440 Hz target, 31.8 cents lower.
    tuner.setReferenceHz (432.0);
    const auto at432 = waitForResult (tuner, [] (const Result& r) { return r.hasPitch && r.referenceHz == 432.0; });
    ASSERT_TRUE (at432.has_value());
    EXPECT_EQ (at432->midiNote, 40);
    EXPECT_NEAR (at432->targetHz, frequencyOf (40) * 432.0 / 440.0, 1e-9);
    EXPECT_NEAR (at432->cents, 1200.0 * std::log2 (440.0 / 432.0) + centsAboveE2, 0.1);

    // A stored 420 is analysed as 430 and published as stored.
    tuner.setReferenceHz (420.0);
    const auto at420 = waitForResult (tuner, [] (const Result& r) { return r.hasPitch && r.referenceHz == 420.0; });
    ASSERT_TRUE (at420.has_value());
    EXPECT_NEAR (at420->targetHz, frequencyOf (40) * 430.0 / 440.0, 1e-9);
    EXPECT_NEAR (at420->cents, 1200.0 * std::log2 (440.0 / 430.0) + centsAboveE2, 0.1);
}

TEST_F (DetectorTest, silenceAfterAToneClearsPitchStabilityAndTune)
{
    open (48000.0, 110.0);
    ASSERT_TRUE (waitForResult (tuner, [] (const Result& r) { return r.inTune; }).has_value());

    feeder->setSilent (true);
    const auto silent = waitForResult (tuner, [] (const Result& r) { return ! r.hasPitch; });

    ASSERT_TRUE (silent.has_value());
    EXPECT_FALSE (silent->stable);
    EXPECT_FALSE (silent->inTune);
    EXPECT_EQ (silent->midiNote, 0);
    EXPECT_EQ (silent->frequencyHz, 0.0);
    EXPECT_TRUE (silent->noteName.isEmpty());
    EXPECT_EQ (silent->clarity, 0.0);
    EXPECT_EQ (silent->referenceHz, 440.0);
}

TEST_F (DetectorTest, closedDetectorKeepsItsResultAndReopensOnNewInput)
{
    open (48000.0, 110.0);
    ASSERT_TRUE (waitForResult (tuner, [] (const Result& r) { return hasNote (r, 45); }).has_value());

    tuner.setActive (false);
    EXPECT_FALSE (tuner.isActive());
    // An analysis that was already running when the panel closed has published once a
    // pass that began after the close has finished.
    ASSERT_TRUE (waitForPasses (tuner, 2));
    const auto closed = tuner.getLatestResult();

    // Ten passes in which a detector that went on analysing would have read A3.
    feeder->setFrequency (220.0);
    ASSERT_TRUE (waitForPasses (tuner, 10));
    const auto later = tuner.getLatestResult();

    EXPECT_EQ (later.hasPitch, closed.hasPitch);
    EXPECT_EQ (later.midiNote, closed.midiNote);
    EXPECT_EQ (later.frequencyHz, closed.frequencyHz);
    EXPECT_EQ (later.clarity, closed.clarity);

    tuner.setActive (true);
    EXPECT_TRUE (waitForResult (tuner, [] (const Result& r) { return hasNote (r, 57); }).has_value());
}

TEST (Detector, blockLongerThanTheFreeQueueKeepsOnlyWhatFits)
{
    Processor tuner;
    tuner.prepare (48000.0, 512); // a queue of 32768 slots holds 32767 samples
    tuner.setActive (true);

    // 24575 silent samples, 8192 of A2, then 7233 of A3 that do not fit.
    ToneGenerator generator (48000.0, 110.0, Waveform::sine);
    std::vector<double> block (40000, 0.0);
    generator.fill (block.data() + 24575, 8192);
    generator.setFrequency (220.0);
    generator.fill (block.data() + 24575 + 8192, 40000 - 24575 - 8192);

    tuner.pushInput (block.data(), static_cast<int> (block.size()));

    ASSERT_TRUE (waitForResult (tuner, [] (const Result& r) { return r.hasPitch; }).has_value());
    // Whatever was queued has been analysed a few passes later.
    ASSERT_TRUE (waitForPasses (tuner, 3));
    EXPECT_TRUE (hasNote (tuner.getLatestResult(), 45));

    tuner.stop();
}

TEST (Detector, sampleRateOfZeroPublishesNoPitch)
{
    Processor tuner;
    tuner.prepare (48000.0, 512);
    tuner.setActive (true);

    ToneGenerator generator (48000.0, 110.0, Waveform::sine);
    tuner.pushInput (generator.block (8192).data(), 8192);
    ASSERT_TRUE (waitForResult (tuner, [] (const Result& r) { return r.hasPitch; }).has_value());

    tuner.prepare (0.0, 512);
    tuner.pushInput (generator.block (8192).data(), 8192);
    const auto result = waitForResult (tuner, [] (const Result& r) { return ! r.hasPitch; });

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->clarity, 0.0);
    tuner.stop();
}

TEST (Detector, audioThreadFeedAllocatesNothingAndTakesNoLock)
{
    Processor tuner;
    tuner.prepare (48000.0, 512);
    std::vector<double> block (512, 0.25);
    std::vector<double> longBlock (70000, 10.0); // over the limit and longer than the queue

    realtime::Violations whileClosed, whileOpen;
    {
        const realtime::RealtimeGuard guard;
        for (int i = 0; i < 100; ++i)
            tuner.pushInput (block.data(), 512);
        whileClosed = guard.violations();
    }

    tuner.setActive (true);
    {
        const realtime::RealtimeGuard guard;
        for (int i = 0; i < 100; ++i)
            tuner.pushInput (block.data(), 512);
        tuner.pushInput (longBlock.data(), static_cast<int> (longBlock.size()));
        tuner.pushInput (block.data(), 0);
        whileOpen = guard.violations();
    }

    EXPECT_TRUE (whileClosed.none());
    EXPECT_TRUE (whileOpen.none()) << whileOpen.allocations << " allocations, " << whileOpen.locks << " locks";
    tuner.stop();
}

TEST (Detector, feedBeforePrepareOrAfterStopIsIgnored)
{
    Processor tuner;
    tuner.setActive (true);
    std::vector<double> block (512, 0.25);

    tuner.pushInput (block.data(), 512); // no queue yet
    tuner.prepare (48000.0, 512);
    tuner.stop();
    tuner.pushInput (block.data(), 512); // the queue was emptied

    EXPECT_FALSE (tuner.isThreadRunning());
    EXPECT_FALSE (tuner.getLatestResult().hasPitch);
}

TEST (Detector, stopEndsTheThreadPromptlyEvenDuringALongAnalysis)
{
    // At 384 kHz one analysis covers lags up to 8190, a few times the work of 48 kHz.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        Processor tuner;
        tuner.prepare (384000.0, 512);
        tuner.setActive (true);

        ToneGenerator generator (384000.0, 110.0, Waveform::sine);
        tuner.pushInput (generator.block (8192).data(), 8192);
        std::this_thread::sleep_for (std::chrono::milliseconds (1 + attempt * 2));

        const auto before = std::chrono::steady_clock::now();
        tuner.stop();
        const auto took = std::chrono::steady_clock::now() - before;

        // The analysis gives up on the exit request (the estimator's own test shows that
        // deterministically); here only a stop that hangs would fail.
        EXPECT_FALSE (tuner.isThreadRunning());
        EXPECT_LT (took, 10s);
    }
}

} // namespace
