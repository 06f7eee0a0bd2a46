/*
 * Checks a wrapper that runs a mono model over the first channel of a stereo buffer and adds a
 * gain, a clean-up of non-finite samples and a DC blocker. A scripted model with a chosen transfer
 * function takes the place of a network, so expected samples can be computed directly and the
 * arguments of its calls read back. Tests that process right after installing see the model and
 * gain alone, while prepareForHost switches the DC blocker on. Processing is in place, so results
 * are compared with a second, identical ramp.
 */
#include "ScriptedModel.h"

#include "loader/ResamplingNamDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Karvo::NeuralAmpLoader::ResamplingNamDSP;
using loadertest::ScriptedModel;

constexpr double pi = 3.14159265358979323846;

juce::AudioBuffer<double> rampBuffer (int samples)
{
    juce::AudioBuffer<double> buffer (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        buffer.setSample (0, i, 0.01 * i - 0.3);
        buffer.setSample (1, i, 0.5 - 0.02 * i);
    }
    return buffer;
}

// The returned reference points into the model that dsp now owns, so it is valid only as long as
// dsp keeps that model. Through it a test can change the transfer function or read the recorded
// calls after installation.
ScriptedModel& installModel (ResamplingNamDSP& dsp, double rate = 48000.0)
{
    auto model = std::make_unique<ScriptedModel> (rate);
    auto& reference = *model;
    dsp.model = std::move (model);
    dsp.modelSampleRate = rate;
    dsp.initialise (rate);
    return reference;
}

TEST (ResamplingNamDSPTest, withoutAModelTheBufferIsLeftAsItIs)
{
    ResamplingNamDSP dsp;
    dsp.prepareForHost (48000.0, 64);
    auto buffer = rampBuffer (64);
    const auto before = rampBuffer (64);
    dsp.process (buffer, 64);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), before.getSample (0, i));
        ASSERT_EQ (buffer.getSample (1, i), before.getSample (1, i));
    }
}

TEST (ResamplingNamDSPTest, unityGainWithoutDCBlockerLeavesTheModelOutputBitIdentical)
{
    ResamplingNamDSP dsp;
    auto& model = installModel (dsp);
    // The added 0.1 is DC, so the exact comparison below would fail if the blocker were running.
    model.transfer = [] (double x, int) { return 0.3 * x + 0.1; };
    auto buffer = rampBuffer (50);
    const auto before = rampBuffer (50);
    dsp.process (buffer, 50);
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), 0.3 * before.getSample (0, i) + 0.1);
        // Channel 1 is not modelled.
        ASSERT_EQ (buffer.getSample (1, i), before.getSample (1, i));
    }
}

TEST (ResamplingNamDSPTest, theGainScalesEveryChannelAndNonFiniteSamplesBecomeZero)
{
    ResamplingNamDSP dsp;
    auto& model = installModel (dsp);
    model.transfer = [] (double x, int t) {
        if (t == 5)
            return std::numeric_limits<double>::quiet_NaN();
        if (t == 7)
            return -std::numeric_limits<double>::infinity();
        return x;
    };
    dsp.loudnessGain = 2.0;
    auto buffer = rampBuffer (20);
    // Channel 1 does not pass through the model, so this infinity checks that the clean-up also
    // covers input the model never touched.
    buffer.setSample (1, 3, std::numeric_limits<double>::infinity());
    const auto before = rampBuffer (20);
    dsp.process (buffer, 20);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), (i == 5 || i == 7) ? 0.0 : 2.0 * before.getSample (0, i)) << i;
        EXPECT_EQ (buffer.getSample (1, i), i == 3 ? 0.0 : 2.0 * before.getSample (1, i)) << i;
    }
    // The blow-up does not linger: the next block is scaled normally.
    model.transfer = [] (double x, int) { return x; };
    auto next = rampBuffer (20);
    dsp.process (next, 20);
    // Index 5 held the NaN in the first block; the same input now gives 2 * (0.05 - 0.3) = -0.5.
    EXPECT_EQ (next.getSample (0, 5), 2.0 * before.getSample (0, 5));
}

TEST (ResamplingNamDSPTest, zeroOrNegativeCountsReachTheModelAndChangeNothingElse)
{
    ResamplingNamDSP dsp;
    auto& model = installModel (dsp);
    dsp.prepareForHost (48000.0, 64);
    dsp.loudnessGain = 3.0;
    for (const int count : { 0, -3 })
    {
        auto buffer = rampBuffer (8);
        const auto before = rampBuffer (8);
        dsp.process (buffer, count);
        // The recorded count starts at -1, so both 0 and -3 prove that the model was called.
        EXPECT_EQ (model.lastFrameCount, count);
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ (buffer.getSample (0, i), before.getSample (0, i));
        // Still unprimed: no sample has been taken as the blocker's starting point.
        EXPECT_FALSE (dsp.dcState.primed);
    }
}

TEST (ResamplingNamDSPTest, prepareForHostResetsTheModelAtTheHostRateAndAlwaysWarmsItUp)
{
    ResamplingNamDSP dsp;
    auto& model = installModel (dsp, 44100.0);
    // Switched off so that the flag seen inside reset must have been raised by prepareForHost,
    // which also has to put the old setting back.
    model.set_warm_up_on_reset (false);
    dsp.prepareForHost (48000.0, 256);

    EXPECT_EQ (model.resetRate, 48000.0);
    EXPECT_EQ (model.resetBlockSize, dsp.getMaxInnerBlockSize());
    // 256 host samples at 48 kHz correspond to 256 * 44100 / 48000 = 235.2 samples at the model's
    // rate.
    EXPECT_GE (dsp.getMaxInnerBlockSize(), 235);
    EXPECT_TRUE (model.warmUpFlagAtReset);
    EXPECT_FALSE (model.get_warm_up_on_reset());
    EXPECT_TRUE (dsp.dcEnabled);
    EXPECT_TRUE (dsp.isResampling());
}

TEST (ResamplingNamDSPTest, theDCBlockerStartsFromTheFirstSampleWithoutAStep)
{
    ResamplingNamDSP dsp;
    installModel (dsp);
    dsp.prepareForHost (48000.0, 128);
    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<double> buffer (2, 128);
        // A blocker starting from zero would let the 0.5 through as a step and decay from there.
        // Starting from the first sample gives exact zeros, and the later blocks check that the
        // state carries over.
        for (int i = 0; i < 128; ++i)
            buffer.setSample (0, i, 0.5);
        dsp.processHostBlock (buffer);
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 0.0) << block << " " << i;
    }
}

TEST (ResamplingNamDSPTest, theDCBlockerCornerIsAQuarterHertzAtEveryModelRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ResamplingNamDSP dsp;
        installModel (dsp, rate);
        dsp.prepareForHost (rate, 4096);
        const double r = std::exp (-2.0 * pi * 0.25 / rate);
        EXPECT_DOUBLE_EQ (dsp.dcCoefficient, r);
        // For a one-pole high-pass this input scale makes the gain exactly 1 at half the sample
        // rate. At 48 kHz r is about 0.9999673 and the scale about 0.9999836.
        EXPECT_DOUBLE_EQ (dsp.dcInputScale, (r + 1.0) * 0.5);

        // A unit step after one silent sample, followed for one second: the high-pass
        // response falls to exp(-2 pi 0.25 t).
        const int second = static_cast<int> (rate);
        std::vector<double> output;
        juce::AudioBuffer<double> buffer (2, 4096);
        // Runs over indices 0 to second inclusive, hence the + 1: at 48 kHz that is 48001 samples,
        // eleven full blocks and one of 2945.
        for (int done = 0; done <= second;)
        {
            const int n = std::min (4096, second + 1 - done);
            buffer.setSize (2, n, false, false, true);
            // The blocker starts from its first input, so a step at index 0 would be absorbed and
            // give only zeros.
            for (int i = 0; i < n; ++i)
                buffer.setSample (0, i, done + i == 0 ? 0.0 : 1.0);
            dsp.processHostBlock (buffer);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            done += n;
        }
        EXPECT_DOUBLE_EQ (output[1], dsp.dcInputScale);
        // The expected value is about 0.2079. The step comes at index 1, so this is one sample
        // short of a full second, a difference far below the tolerance.
        EXPECT_NEAR (output[static_cast<size_t> (second)], std::exp (-2.0 * pi * 0.25), 1e-4);
    }
}

TEST (ResamplingNamDSPTest, aDecayingDCBlockerTailEndsInZeroNotDenormals)
{
    ResamplingNamDSP dsp;
    installModel (dsp);
    dsp.prepareForHost (48000.0, 4096);
    juce::AudioBuffer<double> buffer (2, 4096);
    buffer.clear();
    // Placed at index 1 because the blocker takes index 0 as its starting point.
    buffer.setSample (0, 1, 1.0);
    dsp.process (buffer, 4096);
    // R^n falls below 1e-30 after about 2.1 million samples at 48 kHz.
    for (int block = 0; block < 600; ++block)
    {
        buffer.clear();
        dsp.process (buffer, 4096);
    }
    // 600 blocks are 2,457,600 samples. Plain decay would leave a value below 1e-35 but still far
    // above the denormal range, so an exact zero shows that the state is cut off and does not just
    // underflow.
    EXPECT_EQ (dsp.dcState.previousOutput, 0.0);
    EXPECT_EQ (buffer.getSample (0, 4095), 0.0);
}

} // namespace
