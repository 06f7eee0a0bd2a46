/*
 * Checks a two-channel peak meter that one side fills with publish and the other empties with
 * takeSnapshot. The single-threaded cases pin how peaks gather between two reads, how the channel
 * count is limited and what reset restores. Another case publishes under a guard that counts
 * allocations, locks and file opens. The last runs a publishing thread against a polling reader.
 */
#include "ui/LevelMeterSource.h"

#include "realtime/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using Karvo::Pelorin::LevelMeterSource;

TEST (LevelMeterSourceTest, snapshotHoldsTheLargestPeaksAndResetsThem)
{
    LevelMeterSource meter;
    meter.publish (0.5f, 0.25f, 2);
    // Each channel keeps its own maximum: 0.5 against 0.3 leaves 0.5 on the first, 0.25 against
    // 0.6 leaves 0.6 on the second.
    meter.publish (0.3f, 0.6f, 2);

    const auto first = meter.takeSnapshot();
    EXPECT_EQ (first.peak0, 0.5f);
    EXPECT_EQ (first.peak1, 0.6f);
    EXPECT_EQ (first.numChannels, 2);

    const auto second = meter.takeSnapshot();
    EXPECT_EQ (second.peak0, 0.0f);
    EXPECT_EQ (second.peak1, 0.0f);
    EXPECT_EQ (second.numChannels, 2) << "the channel count is not consumed";
}

TEST (LevelMeterSourceTest, monoBlocksClearTheSecondPeak)
{
    LevelMeterSource meter;
    meter.publish (0.2f, 0.9f, 2);
    // A mono block drops both its own second value, 0.7, and the 0.9 held from the stereo block;
    // the first peak keeps the larger 0.2.
    meter.publish (0.1f, 0.7f, 1);

    const auto snapshot = meter.takeSnapshot();
    EXPECT_EQ (snapshot.peak0, 0.2f);
    EXPECT_EQ (snapshot.peak1, 0.0f);
    EXPECT_EQ (snapshot.numChannels, 1);
}

TEST (LevelMeterSourceTest, channelCountIsOneOrTwoAndNaNIsNeverStored)
{
    LevelMeterSource meter;
    meter.publish (0.4f, 0.4f, 5);
    // NaN compares false with every number, so one that got into a running maximum could stick
    // there. The 0.4 of the block before has to survive.
    meter.publish (std::nanf (""), std::nanf (""), 5);
    const auto wide = meter.takeSnapshot();
    EXPECT_EQ (wide.numChannels, 2);
    EXPECT_EQ (wide.peak0, 0.4f);
    EXPECT_EQ (wide.peak1, 0.4f);

    meter.publish (0.0f, 0.0f, 0);
    EXPECT_EQ (meter.takeSnapshot().numChannels, 1);

    meter.publish (0.8f, 0.8f, 2);
    meter.reset();
    const auto cleared = meter.takeSnapshot();
    EXPECT_EQ (cleared.peak0, 0.0f);
    EXPECT_EQ (cleared.peak1, 0.0f);
    EXPECT_EQ (cleared.numChannels, 1);
}

TEST (LevelMeterSourceTest, publishingNeitherAllocatesNorLocks)
{
    LevelMeterSource meter;
    realtime::Violations violations;
    {
        realtime::RealtimeGuard guard;
        // The channel count alternates between 1 and 2, so the mono and the stereo case both run
        // under the guard.
        for (int block = 0; block < 1000; ++block)
            meter.publish (static_cast<float> (block % 7) * 0.1f, 0.5f, 1 + block % 2);
        violations = guard.violations();
    }
    EXPECT_TRUE (violations.none()) << violations.allocations << " allocations, " << violations.locks << " locks, "
                                    << violations.fileOpens << " file opens";
}

// The audio thread publishes 1, 2, 3, ... while the editor reads: every reading must be
// the newest value since the previous one, so the non-zero readings rise strictly (a
// repeated value would be a peak reported twice) and the last one is the final peak.
TEST (LevelMeterSourceTest, concurrentReadingsReportEachPeakOnce)
{
    // Whole numbers up to 200000 are exact in a float, so neighbouring peaks stay distinct.
    constexpr int blocks = 200000;
    LevelMeterSource meter;
    std::atomic<bool> done { false };

    std::thread audio ([&] {
        for (int block = 1; block <= blocks; ++block)
            meter.publish (static_cast<float> (block), 0.0f, 1);
        done = true;
    });

    std::vector<float> readings;
    while (! done)
        if (const auto peak = meter.takeSnapshot().peak0; peak > 0.0f)
            readings.push_back (peak);
    audio.join();
    // The loop can end before the final peak was read, so one more read follows the join. If the
    // loop already took it, this one gives 0 and is skipped.
    if (const auto peak = meter.takeSnapshot().peak0; peak > 0.0f)
        readings.push_back (peak);

    ASSERT_FALSE (readings.empty());
    for (size_t index = 1; index < readings.size(); ++index)
        ASSERT_GT (readings[index], readings[index - 1]) << "at reading " << index;
    EXPECT_EQ (readings.back(), static_cast<float> (blocks));
}

} // namespace
