// The level meter: its step (1/60 s first, at most 0.05 s), rise at once and fall at
// 34 dB/s, the 2 s clip hold, one or two channels, polling only while showing, repainting
// only what changes the drawing, and the processor's meter snapshots as its callbacks.

#include "RepaintProbe.h"
#include "UiTestFixture.h"

#include "plugin/PluginProcessor.h"
#include "ui/LevelMeterComponent.h"

#include <cmath>

namespace uitest
{
namespace
{
using namespace Karvo::Pelorin;

using MeterTest = UiTest;

TEST_F (MeterTest, stepsByTheMeasuredTimeWithinLimits)
{
    LevelMeterComponent meter;
    EXPECT_DOUBLE_EQ (meter.takeStep (5000.0), 1.0 / 60.0) << "the first tick";
    EXPECT_DOUBLE_EQ (meter.takeStep (5020.0), 0.02);
    EXPECT_DOUBLE_EQ (meter.takeStep (6020.0), 0.05) << "a pause of a second counts as 0.05 s";
    EXPECT_DOUBLE_EQ (meter.takeStep (6000.0), 0.0) << "a clock going back gives 0";
}

TEST_F (MeterTest, risesAtOnceFallsAt34DecibelsPerSecondAndHoldsClips)
{
    LevelMeterComponent meter;
    LevelMeterSource::Snapshot peaks { 0.5f, 0.0f, 1 };
    meter.snapshotProvider = [&] { return peaks; };

    meter.advance (1.0 / 60.0);
    EXPECT_NEAR (meter.getDisplayedLevelDb (0), 20.0 * std::log10 (0.5), 1.0e-9);
    EXPECT_EQ (meter.getClipHoldSeconds (0), 0.0);

    peaks.peak0 = 0.0f;
    const auto before = meter.getDisplayedLevelDb (0);
    meter.advance (0.05);
    EXPECT_NEAR (meter.getDisplayedLevelDb (0), before - 1.7, 1.0e-9);

    peaks.peak0 = 0.999f;
    meter.advance (0.02);
    EXPECT_EQ (meter.getClipHoldSeconds (0), 0.0) << "0.999 is below 0 dBFS";
    peaks.peak0 = 1.0f;
    meter.advance (0.02);
    EXPECT_EQ (meter.getClipHoldSeconds (0), 2.0) << "not shortened on the tick that sets it";
    peaks.peak0 = 0.0f;
    meter.advance (0.05);
    EXPECT_NEAR (meter.getClipHoldSeconds (0), 1.95, 1.0e-12);
    for (int i = 0; i < 60; ++i)
        meter.advance (0.05);
    EXPECT_EQ (meter.getClipHoldSeconds (0), 0.0);
    EXPECT_EQ (meter.getDisplayedLevelDb (0), -48.0) << "never below the floor";

    peaks.peak0 = 1.0e-4f; // -80 dB
    meter.advance (0.02);
    EXPECT_EQ (meter.getDisplayedLevelDb (0), -48.0);
}

TEST_F (MeterTest, drawsOneOrTwoChannelsAsTheSnapshotSays)
{
    LevelMeterComponent meter;
    EXPECT_EQ (meter.getDisplayedLevelDb (0), -60.0);
    meter.advance (1.0 / 60.0);
    EXPECT_EQ (meter.getDisplayedChannels(), 1) << "no callback: one silent channel";
    EXPECT_EQ (meter.getDisplayedLevelDb (0), -48.0);

    LevelMeterSource::Snapshot peaks { 0.5f, 0.25f, 3 };
    meter.snapshotProvider = [&] { return peaks; };
    meter.advance (0.02);
    EXPECT_EQ (meter.getDisplayedChannels(), 2);
    EXPECT_NEAR (meter.getDisplayedLevelDb (1), 20.0 * std::log10 (0.25), 1.0e-6);

    peaks.numChannels = 0;
    meter.advance (0.05);
    EXPECT_EQ (meter.getDisplayedChannels(), 1);
    EXPECT_NEAR (meter.getDisplayedLevelDb (1), 20.0 * std::log10 (0.25) - 1.7, 1.0e-6) << "the second level falls";

    // A level far above the scale draws like +12 dB; small and tiny meters still paint.
    peaks = { 10.0f, 0.0f, 1 };
    meter.advance (0.02);
    for (auto [w, h] : { std::pair { 40, 160 }, { 2, 160 }, { 40, 9 }, { 0, 0 } })
    {
        meter.setSize (w, h);
        if (w > 0 && h > 0)
            meter.createComponentSnapshot (meter.getLocalBounds());
    }
}

TEST_F (MeterTest, pollsEvery16MillisecondsOnlyWhileShowing)
{
    LevelMeterComponent meter;
    int reads = 0;
    meter.snapshotProvider = [&]
    {
        ++reads;
        return LevelMeterSource::Snapshot {};
    };
    // A timer of the meter's interval started now fires no earlier than a poll would.
    EXPECT_FALSE (meter.isPolling());
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (16, 3));
    EXPECT_EQ (reads, 0);

    {
        TestWindow window (meter, 60, 200);
        meter.setBounds (0, 0, 40, 160);
        EXPECT_TRUE (meter.isPolling());
        EXPECT_TRUE (pumpUntil ([&] { return reads >= 3; }));

        meter.setVisible (false);
        EXPECT_FALSE (meter.isPolling());
        const auto hiddenReads = reads;
        ASSERT_TRUE (messagepump::pumpUntilTimerFired (16, 3));
        EXPECT_EQ (reads, hiddenReads);
        EXPECT_DOUBLE_EQ (meter.takeStep (1.0e6), 1.0 / 60.0) << "hiding cleared the time base";
        meter.setVisible (true);
        EXPECT_TRUE (meter.isPolling());
        window.host.removeChildComponent (&meter);
    }
    EXPECT_FALSE (meter.isPolling()) << "leaving the window stops it";
}

TEST_F (MeterTest, aTickThatWouldDrawTheSamePixelsRepaintsNothing)
{
    LevelMeterComponent meter;
    LevelMeterSource::Snapshot peaks { 0.0f, 0.0f, 2 };
    meter.snapshotProvider = [&] { return peaks; };
    meter.setBounds (0, 0, 42, 220);
    repaintprobe::RepaintProbe probe (meter);
    ASSERT_TRUE (probe.settle());

    // Silent on its floor, neither the meter's own ticks nor more steps repaint anything:
    // a few ticks have had their turn, and what they or the steps asked for is painted.
    for (int i = 0; i < 5; ++i)
        meter.advance (0.016);
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (LevelMeterComponent::tickIntervalMs, 3));
    ASSERT_TRUE (probe.waitUntilRepaintsPainted());
    EXPECT_EQ (probe.getPasses(), 0);
    EXPECT_EQ (probe.getPaintedArea(), 0);

    // A peak repaints the meter (and nothing beyond it); so does each step of its fall.
    peaks = { 0.5f, 0.25f, 2 };
    meter.advance (0.016);
    peaks = { 0.0f, 0.0f, 2 };
    ASSERT_TRUE (pumpUntil ([&] { return probe.getPasses() > 0; }));
    EXPECT_TRUE (meter.getBounds().contains (probe.getPaintedBounds()));
    probe.reset();
    meter.advance (0.05);
    ASSERT_TRUE (pumpUntil ([&] { return probe.getPasses() > 0; }));

    // Back on the floor it is still again; the clip mark's end is a change that shows.
    while (meter.getDisplayedLevelDb (0) > -48.0 || meter.getDisplayedLevelDb (1) > -48.0)
        meter.advance (0.05);
    ASSERT_TRUE (probe.settle());
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (LevelMeterComponent::tickIntervalMs, 3));
    ASSERT_TRUE (probe.waitUntilRepaintsPainted());
    EXPECT_EQ (probe.getPasses(), 0);

    peaks = { 1.0f, 0.0f, 2 };
    meter.advance (0.016);
    peaks = { 0.0f, 0.0f, 2 };
    while (meter.getClipHoldSeconds (0) > 0.0 || meter.getDisplayedLevelDb (0) > -48.0)
        meter.advance (0.05);
    ASSERT_TRUE (probe.settle());
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (LevelMeterComponent::tickIntervalMs, 3));
    ASSERT_TRUE (probe.waitUntilRepaintsPainted());
    EXPECT_EQ (probe.getPasses(), 0);
}

TEST_F (MeterTest, theProcessorsSnapshotsFeedTheMeters)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (processor.getTotalNumOutputChannels(), 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 256; ++i)
        block.setSample (0, i, i == 100 ? 0.5f : 0.0f);
    processor.processBlock (block, midi);

    LevelMeterComponent input, output;
    input.snapshotProvider = [&] { return processor.takeInputMeterSnapshot(); };
    output.snapshotProvider = [&] { return processor.takeOutputMeterSnapshot(); };
    input.advance (1.0 / 60.0);
    output.advance (1.0 / 60.0);
    EXPECT_NEAR (input.getDisplayedLevelDb (0), 20.0 * std::log10 (0.5), 0.5);
    EXPECT_GT (output.getDisplayedLevelDb (0), -48.0);

    input.advance (0.05);
    EXPECT_LT (input.getDisplayedLevelDb (0), 20.0 * std::log10 (0.5) - 1.0) << "a reading consumes the peaks";
    processor.releaseResources();
}

} // namespace
} // namespace uitest
