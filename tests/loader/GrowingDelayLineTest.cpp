#include "FreeCounter.h"

#include "loader/GrowingDelayLine.h"
#include "realtime/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Karvo::NeuralAmpLoader::GrowingDelayLine;

// Runs `count` samples of a ramp starting at `start` through channel 0 at a fixed delay;
// returns the outputs.
std::vector<double> run (GrowingDelayLine::Line& line, double start, int count, double delay)
{
    std::vector<double> out;

    for (int i = 0; i < count; ++i)
    {
        line.pushSample (0, start + i);
        out.push_back (line.popSample (0, delay, true));
    }

    return out;
}

TEST (GrowingDelayLineTest, AGrownLineIsTakenOverAtTheNextBlockWithoutAllocatingOrFreeing)
{
    GrowingDelayLine delay (100);
    EXPECT_EQ (delay.lineForBlock(), nullptr) << "unprepared";

    delay.prepare (48000.0, 64, 200);
    EXPECT_EQ (delay.getCapacity(), 200);
    auto* before = delay.lineForBlock();
    ASSERT_NE (before, nullptr);
    run (*before, 1.0, 64, 10.0);

    delay.growTo (150);
    EXPECT_EQ (delay.getCapacity(), 200) << "never shrinks";

    delay.growTo (5000);
    EXPECT_EQ (delay.getCapacity(), 5000) << "promised at once";
    EXPECT_EQ (delay.getMaximumDelaySamples(), 200) << "the audio thread still runs the old line";

    GrowingDelayLine::Line* after = nullptr;
    {
        const loadertest::FreeCounter frees;
        const realtime::RealtimeGuard guard;
        after = delay.lineForBlock();
        EXPECT_TRUE (guard.violations().none());
        EXPECT_EQ (frees.releases(), 0u);
    }

    ASSERT_NE (after, before);
    EXPECT_EQ (after->getMaximumDelayInSamples(), 5000);
    EXPECT_EQ (delay.lineForBlock(), after) << "taken over once";

    // The new line starts from silence and holds the full delay.
    const auto out = run (*after, 1.0, 4100, 4000.0);
    EXPECT_EQ (out[3999], 0.0);
    EXPECT_EQ (out[4000], 1.0);
}

TEST (GrowingDelayLineTest, PrepareTakesOverAWaitingLineAndKeepsTheLargerCapacity)
{
    GrowingDelayLine delay (44100);
    delay.growTo (60000);

    delay.prepare (44100.0, 512, 50000);

    EXPECT_EQ (delay.getCapacity(), 60000);
    EXPECT_EQ (delay.getMaximumDelaySamples(), 60000);
    EXPECT_EQ (delay.lineForBlock()->getMaximumDelayInSamples(), 60000);
}

// An audio thread runs blocks at a fixed delay while another thread grows the line again
// and again. Every block runs on one line throughout: within a block each output from the
// delay onwards is that block's own input, delayed, even in the block that takes over a
// new line (whose first outputs are the new line's silence).
TEST (GrowingDelayLineTest, GrowingWhileTheAudioThreadRunsNeverDisturbsABlock)
{
    constexpr int blockSize = 32;
    constexpr int fixedDelay = 5;
    GrowingDelayLine delay (64);
    delay.prepare (48000.0, blockSize, 64);

    std::atomic<bool> stop { false };
    std::atomic<int> disturbedBlocks { 0 }, blocks { 0 };
    std::atomic<size_t> violations { 0 }, frees { 0 };

    std::thread audio ([&] {
        double next = 1.0;

        while (! stop.load())
        {
            const loadertest::FreeCounter freeCounter;
            const realtime::RealtimeGuard guard;
            auto* line = delay.lineForBlock();
            double outputs[blockSize];

            for (int i = 0; i < blockSize; ++i)
            {
                for (int channel = 0; channel < 2; ++channel)
                    line->pushSample (channel, next + i);

                outputs[i] = line->popSample (0, fixedDelay, true);
                line->popSample (1, fixedDelay, true);
            }

            violations += guard.violations().allocations + guard.violations().locks;
            frees += freeCounter.releases();

            for (int i = fixedDelay; i < blockSize; ++i)
                if (outputs[i] != next + i - fixedDelay)
                    ++disturbedBlocks;

            next += blockSize;
            ++blocks;
        }
    });

    for (int capacity = 100; capacity < 100 + 300 * 50; capacity += 50)
    {
        delay.growTo (capacity);
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    while (blocks.load() < 100)
        std::this_thread::yield();

    stop = true;
    audio.join();

    EXPECT_EQ (disturbedBlocks.load(), 0);
    EXPECT_EQ (violations.load(), 0u);
    EXPECT_EQ (frees.load(), 0u);
}

} // namespace
