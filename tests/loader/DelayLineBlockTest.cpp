// Block copies through a JUCE delay line against the line's own sample loop.

#include "loader/DelayLineBlock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Line = Karvo::DelayLineBlock::Line;

constexpr int maximumDelay = 300;

Line preparedLine (int channels)
{
    Line line (maximumDelay);
    line.prepare ({ 48000.0, 64, static_cast<juce::uint32> (channels) });
    return line;
}

// The line's own way: push, then pop at the delay, sample by sample.
void sampleLoop (Line& line, int channel, double* samples, int numSamples, double delay)
{
    for (int n = 0; n < numSamples; ++n)
    {
        line.pushSample (channel, samples[n]);
        samples[n] = line.popSample (channel, delay);
    }
}

std::vector<double> noise (int numSamples, int seed)
{
    juce::Random random (seed);
    std::vector<double> samples ((size_t) numSamples);

    for (auto& sample : samples)
        sample = random.nextDouble() * 2.0 - 1.0;

    return samples;
}

struct Case
{
    const char* name;
    int delay;
    std::vector<int> blocks; // block sizes, repeated until the signal ends
};

// The size of the line's storage: maximumDelay + 1.
constexpr int lineSize = maximumDelay + 1;

TEST (DelayLineBlockTest, WholeDelaysGiveTheSampleLoopsOutputAndState)
{
    const Case cases[] = {
        { "no delay", 0, { 64 } },
        { "one sample", 1, { 64 } },
        { "longer than a block", 100, { 64 } },
        { "uneven blocks", 37, { 1, 63, 17, 64, 5 } },
        { "at the maximum with single samples", maximumDelay, { 1 } },
        { "delay plus block at the line's size", lineSize - 64, { 64 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto reference = preparedLine (2);
        auto blocked = preparedLine (2);
        // Several trips round the line, so that the copies wrap.
        const auto input = noise (5 * lineSize + 11, 3);
        auto expected = input, actual = input;
        size_t start = 0;

        for (size_t b = 0; start < input.size(); ++b)
        {
            const int n = std::min (c.blocks[b % c.blocks.size()], static_cast<int> (input.size() - start));

            for (int channel = 0; channel < 2; ++channel)
            {
                sampleLoop (reference, channel, expected.data() + start, n, c.delay);
                ASSERT_TRUE (Karvo::DelayLineBlock::process (blocked, channel, actual.data() + start, n, c.delay));
            }

            start += (size_t) n;
        }

        for (size_t n = 0; n < input.size(); ++n)
            ASSERT_EQ (actual[n], expected[n]) << "at sample " << n;

        EXPECT_EQ (blocked.getDelay(), reference.getDelay());

        // Both lines hold the same history at the same positions: a gliding, fractional
        // delay read sample by sample afterwards agrees too.
        for (int n = 0; n < 2 * lineSize; ++n)
        {
            const double delay = 0.5 + (n % (maximumDelay - 1));
            const double x = input[(size_t) n % input.size()];
            reference.pushSample (0, x);
            blocked.pushSample (0, x);
            ASSERT_EQ (blocked.popSample (0, delay), reference.popSample (0, delay)) << "after the blocks, at " << n;
        }
    }
}

TEST (DelayLineBlockTest, LeavesToTheSampleLoopWhatItCannotCopy)
{
    struct Refusal
    {
        const char* name;
        double delay;
        int numSamples;
    };

    const Refusal refusals[] = {
        { "a fraction", 10.5, 64 },
        { "negative", -1.0, 64 },
        { "beyond the line", maximumDelay + 1.0, 1 },
        { "a block that would overwrite what it still has to read", lineSize - 63.0, 64 },
    };

    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE (refusal.name);
        auto line = preparedLine (1);
        auto untouched = preparedLine (1);
        auto samples = noise (refusal.numSamples, 5);
        const auto input = samples;

        EXPECT_FALSE (Karvo::DelayLineBlock::process (line, 0, samples.data(), refusal.numSamples, refusal.delay));
        EXPECT_EQ (samples, input);

        // The line is as it was: it goes on exactly like one that was never asked.
        for (int n = 0; n < 64; ++n)
        {
            line.pushSample (0, input[(size_t) n % input.size()]);
            untouched.pushSample (0, input[(size_t) n % input.size()]);
            ASSERT_EQ (line.popSample (0, 3.0), untouched.popSample (0, 3.0));
        }
    }

    // A channel whose pushes ran ahead of its pops, or one the line does not have.
    auto line = preparedLine (1);
    line.pushSample (0, 0.5);
    double sample = 0.25;
    EXPECT_FALSE (Karvo::DelayLineBlock::process (line, 0, &sample, 1, 0.0));
    EXPECT_FALSE (Karvo::DelayLineBlock::process (line, 1, &sample, 1, 0.0));
    EXPECT_EQ (sample, 0.25);
}

} // namespace
