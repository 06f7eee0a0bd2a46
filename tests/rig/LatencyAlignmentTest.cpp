// The latency-alignment delay and the rig transition cross-fader.

#include "RigTestSignals.h"

#include "rig/LatencyAlignmentDelay.h"
#include "rig/RigTransitionCrossfader.h"

#include <gtest/gtest.h>

namespace
{

using namespace Karvo::Pelorin;

// At this rate the delay unit's 20 ms glide is 960 samples, and one fade of the cross-fader, 50
// ms, is 2400.
constexpr double fs = 48000.0;

TEST (LatencyAlignmentDelayTest, DelayGlidesOverTwentyMillisecondsAndMixEndsOnTarget)
{
    LatencyAlignmentDelay unit;
    unit.prepare (64, fs);
    EXPECT_EQ (unit.getMaximumDelay(), 64 + 150001);

    juce::AudioBuffer<double> block (1, 64);
    block.clear();
    unit.beginBlock (block, 480, false, 0.25);
    EXPECT_EQ (unit.getTargetDelay(), 480.0);

    int samples = 0;

    // The beginBlock above the loop sets the targets but does not count towards the glide: 15
    // blocks that also go through mixInto are still needed. The delay climbs by 480 / 960 = 0.5
    // per sample.
    while (unit.getCurrentDelay() < 480.0 || unit.getCurrentMix() > 0.25)
    {
        unit.beginBlock (block, 480, false, 0.25);
        unit.mixInto (block);
        samples += 64;
        // A glide that never arrives would loop for ever; this ends the test after 79 blocks, at
        // 5056 samples.
        ASSERT_LT (samples, 5000);
    }

    // 960 samples (15 blocks); the mix lands exactly on its target.
    EXPECT_EQ (samples, 960);
    EXPECT_EQ (unit.getCurrentMix(), 0.25);
    EXPECT_EQ (unit.getCurrentDelay(), 480.0);
}

TEST (LatencyAlignmentDelayTest, DryCopyIsAlignedToTheSampleWithDelayedWet)
{
    // No delay, the shortest one, one that fits inside a 64-sample block and one that spans
    // several (300 = 4 x 64 + 44).
    for (const int latency : { 0, 1, 37, 300 })
    {
        LatencyAlignmentDelay unit;
        unit.prepare (64, fs);
        // Sets delay and mix at once. If they had to glide there, the dry copy would be out of
        // line for the first 960 samples and would not cancel.
        unit.jumpTo (latency, 0.5);

        const auto input = rigtest::sine (440.0, fs, 4096);
        // history[k] is input[k - latency], with zeros before it: at latency 37, history[37] is
        // input[0]. The extra length makes room for the shifted copy.
        std::vector<double> history (input.size() + (size_t) latency, 0.0);
        std::copy (input.begin(), input.end(), history.begin() + latency);

        const auto output = rigtest::renderInBlocks (input, 64, [&] (auto& buffer, int start) {
            // Has to run while the buffer still holds the input: the loop below overwrites it, and
            // mixInto needs the dry signal from before that.
            unit.beginBlock (buffer, latency, false, 0.5);
            // The wet path: the input delayed by `latency`, negated.
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                buffer.setSample (0, n, -history[(size_t) (start + n)]);
            unit.mixInto (buffer);
        });

        // Half the delayed dry plus half the negated delayed wet cancels exactly.
        for (size_t n = 0; n < output.size(); ++n)
            ASSERT_NEAR (output[n], 0.0, 1e-12) << "latency " << latency << " at " << n;
    }
}

// Glides that end inside a block, settled stretches and a second channel: the unit gives
// what its delay line gives when it is pushed and read sample by sample on the same ramp.
TEST (LatencyAlignmentDelayTest, DelayMatchesTheSampleBySampleLineThroughGlidesAndSettledBlocks)
{
    LatencyAlignmentDelay unit;
    unit.prepare (64, fs);

    juce::dsp::DelayLine<double, juce::dsp::DelayLineInterpolationTypes::Linear> line (unit.getMaximumDelay());
    line.prepare ({ fs, 64, 2 });
    LinearRamp ramp (0.0);
    ramp.setStepsToTarget (960);

    // 50-sample blocks, so the 960-sample glides end inside a block.
    constexpr int blockSamples = 50;
    const auto input = rigtest::sine (440.0, fs, 200 * blockSamples);
    juce::AudioBuffer<double> block (2, blockSamples);

    for (int b = 0; b < 200; ++b)
    {
        // The last target lies 28 below the limit of 150065. Its glide moves by 150000 / 960 =
        // 156.25 per sample, so it soon reads past the first input sample into the zeros the line
        // starts with.
        const int target = b < 5 ? 0 : b < 60 ? 100 : b < 120 ? 37 : 150037;
        const double* source = input.data() + b * blockSamples;
        double expected[2][blockSamples];

        ramp.setTarget (target);

        for (int n = 0; n < blockSamples; ++n)
        {
            // Drawn once per sample, outside the channel loop; one draw per channel would run the
            // glide twice as fast and give the channels different delays.
            const double delay = ramp.getNextValue();

            for (int channel = 0; channel < 2; ++channel)
            {
                // Pushed before it is read, so a delay of 0 returns the sample itself. Channel 1
                // carries twice channel 0, which exposes a mix-up between the two.
                line.pushSample (channel, (channel + 1) * source[n]);
                expected[channel][n] = line.popSample (channel, delay);
            }
        }

        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < blockSamples; ++n)
                block.setSample (channel, n, (channel + 1) * source[n]);

        unit.beginBlock (block, target, false, 1.0);
        // Delays the block in place, without mixInto. The comparison below is exact, so a separate
        // path for settled delays would have to give the same values to the last bit.
        unit.processDelay (block, true);

        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < blockSamples; ++n)
                ASSERT_EQ (block.getSample (channel, n), expected[channel][n]) << "block " << b << ", channel " << channel << ", sample " << n;
    }
}

TEST (LatencyAlignmentDelayTest, IdleUnitLeavesTheBufferAloneAndTakesNoCopy)
{
    LatencyAlignmentDelay unit;
    unit.prepare (64, fs);
    unit.jumpTo (10, 0.0);

    juce::AudioBuffer<double> block (1, 64);
    block.clear();
    block.setSample (0, 0, 1.0);
    unit.beginBlock (block, 10, true, 0.0);
    block.setSample (0, 0, 0.25);
    // The 0.25 was written after beginBlock and has to come through unscaled. The earlier 1.0,
    // delayed by 10, would belong at index 10 and must not show here.
    unit.mixInto (block);
    EXPECT_EQ (block.getSample (0, 0), 0.25);
}

TEST (LatencyAlignmentDelayTest, OversizedBlocksAndLongDelaysAreSafe)
{
    LatencyAlignmentDelay unit;
    unit.prepare (64, fs);

    juce::AudioBuffer<double> big (1, 128);
    big.clear();
    big.setSample (0, 5, 0.5);
    // Twice the prepared size: the unit reports itself invalid for this block, and mixInto then
    // leaves the buffer as it is.
    unit.beginBlock (big, 10, false, 0.0);
    EXPECT_FALSE (unit.isValidForBlock());
    unit.mixInto (big);
    EXPECT_EQ (big.getSample (0, 5), 0.5);

    // Settings out of range are limited, not refused: the delay to one below the maximum, the mix
    // to 1.
    unit.jumpTo (1000000, 2.0);
    EXPECT_EQ (unit.getCurrentDelay(), (double) unit.getMaximumDelay() - 1);
    EXPECT_EQ (unit.getCurrentMix(), 1.0);
}

// The cross-fader's state after each block of a run of constant source and target signals.
struct FadeTrace
{
    // Read after the sample of the same index was mixed, so a first stage of 512 samples shows its
    // successor at index 511.
    std::vector<int> states;
    std::vector<double> output;
};

// Mixes one sample per call, which pins each state change to a single index. The run has to
// outlast the transition, because the finished id is taken at the end: 4000 samples cover a finish
// at 2911, 8000 one at 6311.
FadeTrace runCrossfade (int sourceLatency, int targetLatency, int totalSamples)
{
    RigTransitionCrossfader fader;
    fader.prepare (fs, 512);
    EXPECT_TRUE (fader.begin (7, sourceLatency, targetLatency));

    FadeTrace trace;
    std::vector<double> source (1), target (1), out (1);

    for (int n = 0; n < totalSamples; ++n)
    {
        // A ramp each, so a delayed sample is told apart from a live one.
        source[0] = n;
        // The value names signal and sample at once: 1002911 is sample 2911 of the target.
        target[0] = 1e6 + n;
        fader.mixBlock (source.data(), target.data(), out.data(), 1);
        trace.states.push_back (fader.getState());
        trace.output.push_back (out[0]);
    }

    EXPECT_EQ (fader.takeFinishedId(), 7u);
    // A finished id is handed out once; after that the answer is 0, a value begin does not accept
    // as an id.
    EXPECT_EQ (fader.takeFinishedId(), 0u);
    return trace;
}

int firstSampleInState (const FadeTrace& trace, int state)
{
    for (size_t n = 0; n < trace.states.size(); ++n)
        if (trace.states[n] == state)
            return (int) n;
    return -1;
}

TEST (RigTransitionCrossfaderTest, EqualLatenciesPrimeOneBlockThenFadeOnce)
{
    const auto trace = runCrossfade (0, 0, 4000);
    // The state changes at the end of the sample that completes a stage.
    EXPECT_EQ (firstSampleInState (trace, RigTransitionCrossfader::crossfading), 511);
    EXPECT_EQ (firstSampleInState (trace, RigTransitionCrossfader::finished), 511 + 2400);
    EXPECT_EQ (firstSampleInState (trace, RigTransitionCrossfader::delayingSource), -1);
    EXPECT_EQ (trace.output[100], 100.0);
    EXPECT_EQ (trace.output[3500], 1e6 + 3500);
}

TEST (RigTransitionCrossfaderTest, LaterTargetDelaysTheSourceFirst)
{
    const auto trace = runCrossfade (0, 1000, 8000);
    // Priming lasts for the latency difference plus one block, 1000 + 512 samples, so it ends at
    // index 1511. Two fades follow: live source to delayed source, then delayed source to target.
    EXPECT_EQ (firstSampleInState (trace, RigTransitionCrossfader::delayingSource), 1511);
    EXPECT_EQ (firstSampleInState (trace, RigTransitionCrossfader::crossfading), 1511 + 2400);
    EXPECT_EQ (firstSampleInState (trace, RigTransitionCrossfader::finished), 1511 + 4800);
    // At the end of the first fade the output is the source delayed by 1000.
    EXPECT_NEAR (trace.output[1511 + 2400], 1511 + 2400 - 1000, 1e-9);
    EXPECT_NEAR (trace.output[7000], 1e6 + 7000, 1e-9);
}

TEST (RigTransitionCrossfaderTest, LaterSourceFadesToTheDelayedTargetThenEasesTheDelayOut)
{
    const auto trace = runCrossfade (1000, 0, 8000);
    EXPECT_EQ (firstSampleInState (trace, RigTransitionCrossfader::crossfading), 1511);
    EXPECT_EQ (firstSampleInState (trace, RigTransitionCrossfader::removingTargetDelay), 1511 + 2400);
    EXPECT_EQ (firstSampleInState (trace, RigTransitionCrossfader::finished), 1511 + 4800);
    // Index 3911 ends the first fade, so the target is heard alone but still 1000 late: its sample
    // 2911. The second fade has yet to take that delay out.
    EXPECT_NEAR (trace.output[1511 + 2400], 1e6 + 1511 + 2400 - 1000, 1e-9);
}

TEST (RigTransitionCrossfaderTest, BeginRefusesWhatItCannotDo)
{
    RigTransitionCrossfader unprepared;
    EXPECT_FALSE (unprepared.begin (1, 0, 0));

    RigTransitionCrossfader fader;
    fader.prepare (fs, 512);
    EXPECT_FALSE (fader.begin (0, 0, 0));
    EXPECT_FALSE (fader.begin (1, 0, 150001));
    EXPECT_EQ (fader.getState(), RigTransitionCrossfader::idle);
    // A difference of 149487; with the 512-sample block and one more it comes to exactly 150000.
    EXPECT_TRUE (fader.begin (1, 0, 150000 - 512 - 1));
    // A transition under way is not replaced by a new one.
    EXPECT_FALSE (fader.begin (2, 0, 0));

    // Cancelling works until the first faded sample, not after.
    EXPECT_TRUE (fader.cancel());
    EXPECT_FALSE (fader.isActive());
    EXPECT_TRUE (fader.begin (3, 0, 0));
    std::vector<double> s (600, 0.0), out (600);
    fader.mixBlock (s.data(), s.data(), out.data(), 512);
    // The 512 samples before this only complete the priming; this one is the first to be faded,
    // and from here on cancel refuses.
    fader.mixBlock (s.data(), s.data(), out.data(), 1);
    EXPECT_TRUE (fader.hasFadeBegun());
    EXPECT_FALSE (fader.cancel());
    EXPECT_TRUE (fader.isActive());
}

} // namespace
