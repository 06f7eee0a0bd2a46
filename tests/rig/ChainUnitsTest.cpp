// The small DSP units of the rig's chain on their own: the linear ramp, the noise gate,
// the cross-faded biquad bands, the dB trims and the three-band post-EQ.

#include "RigTestSignals.h"

#include "rig/DbGainStage.h"
#include "rig/LinearRamp.h"
#include "rig/NoiseGate.h"
#include "rig/PostEq.h"

#include <gtest/gtest.h>

namespace
{

using namespace Karvo::Pelorin;
using rigtest::decibels;
using rigtest::rms;

constexpr double fs = 48000.0;

TEST (LinearRampTest, RampsInEqualStepsAndEndsExactlyOnTheTarget)
{
    LinearRamp ramp (1.0);
    ramp.setStepsToTarget (4);
    ramp.setTarget (0.3);

    EXPECT_DOUBLE_EQ (ramp.getNextValue(), 1.0 - 0.175);
    EXPECT_DOUBLE_EQ (ramp.getNextValue(), 1.0 - 0.35);
    EXPECT_DOUBLE_EQ (ramp.getNextValue(), 1.0 - 0.525);
    EXPECT_EQ (ramp.getNextValue(), 0.3);
    EXPECT_FALSE (ramp.isRamping());
    EXPECT_EQ (ramp.getNextValue(), 0.3);

    // The same target again (up to rounding) does not restart anything.
    ramp.setTarget (0.3 + 1e-17);
    EXPECT_FALSE (ramp.isRamping());

    // Without a length every change jumps.
    ramp.setStepsToTarget (0);
    ramp.setTarget (2.0);
    EXPECT_EQ (ramp.getNextValue(), 2.0);
}

// A constant level per stretch makes the follower's envelope exact.
std::vector<double> gateOnLevels (NoiseGate& gate, float thresholdDb, const std::vector<std::pair<double, int>>& stretches,
                                  std::vector<double>* gains = nullptr)
{
    std::vector<double> output;

    for (const auto& [level, length] : stretches)
    {
        juce::AudioBuffer<double> block (1, 1);

        for (int n = 0; n < length; ++n)
        {
            block.setSample (0, 0, level);
            gate.process (block, thresholdDb);
            output.push_back (block.getSample (0, 0));

            if (gains != nullptr)
                gains->push_back (gate.getGain());
        }
    }

    return output;
}

TEST (NoiseGateTest, OpensAtTheThresholdAndClosesSixDecibelsBelow)
{
    NoiseGate gate;
    gate.prepare (fs);

    // At -40 dB: open level 0.01, close level 10^(-46/20) = 0.00501.
    // Starts open; 0.008 keeps it open (above the close level).
    gateOnLevels (gate, -40.0f, { { 0.008, 2000 } });
    EXPECT_TRUE (gate.isOpen());

    // 0.0052 is still above the close level; 0.0049 below it closes the gate.
    gateOnLevels (gate, -40.0f, { { 0.0052, 4000 } });
    EXPECT_TRUE (gate.isOpen());
    gateOnLevels (gate, -40.0f, { { 0.0049, 4000 } });
    EXPECT_FALSE (gate.isOpen());

    // Hysteresis: 0.0099 is below the open level and the gate stays shut.
    gateOnLevels (gate, -40.0f, { { 0.0099, 4000 } });
    EXPECT_FALSE (gate.isOpen());
    EXPECT_LT (gate.getGain(), 1e-6);

    // Reaching 0.01 opens it on that very sample, at full gain (instant attack).
    std::vector<double> gains;
    const auto out = gateOnLevels (gate, -40.0f, { { 0.01, 1 } }, &gains);
    EXPECT_TRUE (gate.isOpen());
    EXPECT_EQ (gains.back(), 1.0);
    EXPECT_EQ (out.back(), 0.01);
}

TEST (NoiseGateTest, ClosingGainDecaysWithTheEightMillisecondRelease)
{
    NoiseGate gate;
    gate.prepare (fs);
    gateOnLevels (gate, -40.0f, { { 0.5, 100 } });

    // Silence: the envelope falls from 0.5 with the 8 ms release, reaches the close level
    // after ln(0.5/0.00501) x 8 ms, and from then on the gain falls with the same constant.
    std::vector<double> gains;
    gateOnLevels (gate, -40.0f, { { 0.0, 4000 } }, &gains);

    const double r = std::exp (-1.0 / (fs * 0.008));
    int closedAt = -1;

    for (size_t n = 0; n < gains.size(); ++n)
        if (gains[n] < 1.0)
        {
            closedAt = (int) n;
            break;
        }

    const double expectedCloseSample = std::log (0.5 / std::pow (10.0, -46.0 / 20.0)) / -std::log (r);
    ASSERT_GE (closedAt, 0);
    EXPECT_NEAR (closedAt, expectedCloseSample, 2.0);

    // 8 ms (384 samples) after closing the gain is 1/e.
    EXPECT_NEAR (gains[(size_t) closedAt + 383], std::exp (-1.0), 1e-3);
}

TEST (NoiseGateTest, LowestThresholdPassesAndHighestMutes)
{
    NoiseGate gate;
    gate.prepare (fs);

    juce::AudioBuffer<double> block (2, 64);
    block.clear();
    block.setSample (0, 3, 1e-6);
    block.setSample (1, 5, -0.7);
    auto copy = block;

    gate.process (block, -64.0f);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 64; ++n)
            EXPECT_EQ (block.getSample (c, n), copy.getSample (c, n));

    gate.process (block, 0.0f);
    EXPECT_TRUE (block.hasBeenCleared());
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0);
    EXPECT_FALSE (gate.isOpen());
}

TEST (NoiseGateTest, TakesItsLevelFromEveryChannel)
{
    NoiseGate gate;
    gate.prepare (fs);
    gateOnLevels (gate, -40.0f, { { 0.0, 4000 } });
    ASSERT_FALSE (gate.isOpen());

    // Only channel 1 is loud: the gate opens for both channels.
    juce::AudioBuffer<double> block (2, 1);
    block.setSample (0, 0, 0.001);
    block.setSample (1, 0, 0.02);
    gate.process (block, -40.0f);
    EXPECT_TRUE (gate.isOpen());
    EXPECT_EQ (block.getSample (0, 0), 0.001);
}

// The steady-state gain in dB of the post-EQ at a frequency.
double postEqGainDb (float low, float mid, float high, double frequency)
{
    PostEq eq;
    eq.update (low, mid, high);
    eq.prepare (fs);
    const int length = (int) fs * 2;
    const auto input = rigtest::sine (frequency, fs, length);
    const auto output = rigtest::renderInBlocks (input, 256, [&] (auto& buffer, int) { eq.process (buffer); });
    return decibels (rms (output, length / 2, length) / rms (input, length / 2, length));
}

struct BandCase
{
    float low, mid, high;
    double frequency;
    double expectedDb;
    double toleranceDb;
};

TEST (PostEqTest, BandsReachTheirAmountsAtTheirFrequencies)
{
    const BandCase cases[] = {
        // Low shelf -100: -8 dB towards DC, no trim, nothing left up high.
        { -100.0f, 0.0f, 0.0f, 5.0, -8.0, 0.1 },
        { -100.0f, 0.0f, 0.0f, 5000.0, 0.0, 0.05 },
        // Mid +100: +6 dB at 650 Hz minus the 2 dB trim; far away only the trim.
        { 0.0f, 100.0f, 0.0f, 650.0, 4.0, 0.02 },
        { 0.0f, 100.0f, 0.0f, 15000.0, -2.0, 0.1 },
        { 0.0f, -100.0f, 0.0f, 650.0, -4.0, 0.02 },
        // High +100: +8 dB at the top minus the 1 dB trim; -1 dB down low.
        { 0.0f, 0.0f, 100.0f, 20000.0, 7.0, 0.05 },
        { 0.0f, 0.0f, 100.0f, 100.0, -1.0, 0.05 },
        { 0.0f, 0.0f, -100.0f, 20000.0, -7.0, 0.05 },
        // Knobs at 0 leave the signal alone.
        { 0.0f, 0.0f, 0.0f, 1000.0, 0.0, 1e-9 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (postEqGainDb (c.low, c.mid, c.high, c.frequency), c.expectedDb, c.toleranceDb)
            << "low " << c.low << " mid " << c.mid << " high " << c.high << " at " << c.frequency << " Hz";
}

TEST (PostEqTest, ShelvesSitNearHalfTheirAmountAtTheirCorners)
{
    EXPECT_NEAR (postEqGainDb (-100.0f, 0.0f, 0.0f, 128.0), -3.4, 0.3);
    EXPECT_NEAR (postEqGainDb (0.0f, 0.0f, 100.0f, 3000.0), 4.85 - 1.0, 0.3);
}

TEST (PostEqTest, AKnobChangeCrossFadesOverTwentyMillisecondsStartingFromTheOldFilter)
{
    CrossfadedBiquad band (CrossfadedBiquad::Shape::peak, 650.0, 0.279);
    CrossfadedBiquad oldOnly (CrossfadedBiquad::Shape::peak, 650.0, 0.279);
    band.prepare (fs);
    oldOnly.prepare (fs);
    EXPECT_EQ (band.getFadeLength(), 960);

    const auto input = rigtest::sine (650.0, fs, 4096);
    juce::AudioBuffer<double> a (1, 2048), b (1, 2048);

    for (int n = 0; n < 2048; ++n)
    {
        a.setSample (0, n, input[(size_t) n]);
        b.setSample (0, n, input[(size_t) n]);
    }

    band.process (a, 1);
    oldOnly.process (b, 1);

    band.setGainDb (6.0);
    EXPECT_EQ (band.getFadeRemaining(), 960);

    juce::AudioBuffer<double> next (1, 1), nextOld (1, 1);
    next.setSample (0, 0, input[2048]);
    nextOld.setSample (0, 0, input[2048]);
    band.process (next, 1);
    oldOnly.process (nextOld, 1);
    EXPECT_EQ (next.getSample (0, 0), nextOld.getSample (0, 0));

    // The fade then ends after 960 samples in all.
    juce::AudioBuffer<double> rest (1, 959);
    rest.clear();
    band.process (rest, 1);
    EXPECT_EQ (band.getFadeRemaining(), 0);

    // At 44.1 kHz the fade is 882 samples.
    CrossfadedBiquad other (CrossfadedBiquad::Shape::lowShelf, 128.0, 0.578);
    other.prepare (44100.0);
    EXPECT_EQ (other.getFadeLength(), 882);
}

// The band against its formula run sample by sample: two channels, blocks of uneven
// sizes, fades that end inside a block, a fade to flat and back, and flat stretches.
TEST (PostEqTest, BandMatchesItsSectionsRunSampleBySample)
{
    using Coefficients = CrossfadedBiquad::Coefficients;
    const auto shape = CrossfadedBiquad::Shape::highShelf;
    CrossfadedBiquad band (shape, 3000.0, 0.69);
    band.prepare (fs);

    struct Section
    {
        Coefficients c;
        double s[2][2] {};

        double run (int channel, double x)
        {
            auto& s1 = s[channel][0];
            auto& s2 = s[channel][1];
            const double y = c.b0 * x + s1;
            s1 = c.b1 * x - c.a1 * y + s2;
            s2 = c.b2 * x - c.a2 * y;
            return y;
        }
    };

    Section current, previous;
    int fadeRemaining = 0;
    const int fadeLength = band.getFadeLength();
    const auto input = rigtest::sine (2500.0, fs, 20000);
    const int blockSizes[] = { 64, 37, 500, 1, 211 };
    const double gains[] = { 0.0, 4.0, 4.0, -3.0, 0.0, 0.0, 0.0, 7.5, 7.5, 0.0 };
    size_t start = 0;

    for (int b = 0; start < input.size(); ++b)
    {
        const double gain = gains[(size_t) (b / 4) % std::size (gains)];

        if (std::abs (gain - band.getGainDb()) >= 1e-6)
        {
            band.setGainDb (gain);
            previous = current;
            current.c = CrossfadedBiquad::design (shape, 3000.0, 0.69, fs, gain);
            fadeRemaining = fadeLength;
        }

        const int n = std::min (blockSizes[b % 5], (int) (input.size() - start));
        juce::AudioBuffer<double> block (2, n);
        double expected[2][500];

        for (int i = 0; i < n; ++i)
        {
            const double t = (double) fadeRemaining / (double) fadeLength;

            for (int channel = 0; channel < 2; ++channel)
            {
                const double x = (channel + 1) * input[start + (size_t) i];
                block.setSample (channel, i, x);
                const double y = current.run (channel, x);
                expected[channel][i] = fadeRemaining > 0 ? [&] {
                    const double yPrevious = previous.run (channel, x);
                    return yPrevious + (y - yPrevious) * (1.0 - t);
                }()
                                                         : y;
            }

            fadeRemaining = std::max (0, fadeRemaining - 1);
        }

        band.process (block, 2);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (block.getSample (channel, i), expected[channel][i]) << "block " << b << ", channel " << channel << ", sample " << i;

        EXPECT_EQ (band.getFadeRemaining(), fadeRemaining);
        start += (size_t) n;
    }
}

TEST (PostEqTest, TrimsRampOverTenMillisecondsWithoutZipperSteps)
{
    DbGainStage trim;
    trim.prepare (fs);
    EXPECT_EQ (trim.getRamp().getStepsToTarget(), 480);

    const auto input = rigtest::sine (1000.0, fs, 4800);
    const double sineStep = rigtest::largestStep (input, 0, (int) input.size());
    const auto output = rigtest::renderInBlocks (input, 64, [&] (auto& buffer, int start) {
        if (start == 1024)
            trim.setGainDb (-6.0);
        trim.process (buffer);
    });

    // A jump of the gain would add 0.5 x (1 - 0.5) to one step; the ramp adds about 1/480 of it.
    EXPECT_LT (rigtest::largestStep (output, 0, (int) output.size()), sineStep + 0.5 * 0.5 / 400.0);
    EXPECT_NEAR (output[4000] / input[4000], std::pow (10.0, -6.0 / 20.0), 1e-12);
    EXPECT_EQ (output[1000], input[1000]);

    // -70 dB and below is silence.
    EXPECT_EQ (DbGainStage::linearGainFor (-70.0), 0.0);
    EXPECT_GT (DbGainStage::linearGainFor (-69.9), 0.0);
}

} // namespace
