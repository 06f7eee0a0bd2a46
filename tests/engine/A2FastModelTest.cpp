// The A2 fast model: its weight list, its block processing and its two kernel levels.

#include "A2TestModels.h"
#include "EngineTestUtils.h"

#include "engine/ModelFactory.h"
#include "engine/a2/A2FastModel.h"
#include "engine/a2/A2Shape.h"
#include "engine/wavenet/WaveNetConfig.h"

#include "realtime/RealtimeGuard.h"
#include "FullMachine.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{

using enginetest::a2Config;
using enginetest::a2WeightCount;
using enginetest::a2Weights;
using enginetest::processInBlocks;
using enginetest::relativeRms;
using enginetest::testSignal;
using enginetest::thrownMessage;
using nam::wavenet::a2_fast::KernelLevel;

// Number of input frames that can influence one output frame, the current one included: the output
// at frame t depends on the inputs t - 6346 to t.
constexpr int warmUpSamples = 6347;

// Tests that compare two models rely on equal seeds giving equal weights, so that a difference in
// the output can only come from how the models were run.
std::unique_ptr<nam::DSP> makeModel (int channels, unsigned seed = 11)
{
    return nam::wavenet::a2_fast::make_a2_fast_model (channels, a2Weights (channels, seed), 48000.0);
}

// Forces a kernel level for the models built while it lives.
class ScopedKernelLevel
{
public:
    explicit ScopedKernelLevel (KernelLevel level)
        : previous (nam::wavenet::a2_fast::current_kernel_level()), inEffect (nam::wavenet::a2_fast::set_kernel_level_for_testing (level)) {}
    ~ScopedKernelLevel() { nam::wavenet::a2_fast::set_kernel_level_for_testing (previous); }

    KernelLevel level() const { return inEffect; }

private:
    // Must stay declared before inEffect: members are initialised in this order, and the old level
    // has to be read before the initialiser of inEffect changes it.
    KernelLevel previous;
    // What the setter reports, which a test compares with the level it asked for before it trusts
    // the run.
    KernelLevel inEffect;
};

// Each TEST_P below runs once with 3 channels and once with 8.
class A2FastModelWidth : public ::testing::TestWithParam<int>
{
protected:
    int channels() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P (BothWidths, A2FastModelWidth, ::testing::Values (3, 8),
                          [] (const auto& info) { return std::to_string (info.param) + "Channels"; });

TEST_P (A2FastModelWidth, readsExactlyItsWeightCount)
{
    // The counts follow from the layout in longestPathWeights, with 23 layers whose kernel sizes
    // add up to 156. For 3 channels: 3 input weights, 9 * 156 = 1404 convolution weights, 23 * (6
    // + 9 + 3) = 414 for the other layer weights, 48 head taps, a bias and a scale, together 1871.
    // For 8 channels the same sum is 8 + 9984 + 2024 + 128 + 2 = 12146.
    const size_t expected = channels() == 3 ? 1871 : 12146;
    ASSERT_EQ (a2WeightCount (channels()), expected);
    auto config = nam::wavenet::a2_fast::create_a2_fast_config (a2Config (channels()));

    auto model = config->create (std::vector<float> (expected, 0.0f), 48000.0);
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->warm_up_sample_count(), warmUpSamples);

    // The list must fit exactly: one weight too few and one too many are both refused, each with
    // its own message.
    EXPECT_EQ (thrownMessage ([&] { config->create (std::vector<float> (expected - 1, 0.0f), 48000.0); }),
               "A2FastModel: weight stream exhausted");
    EXPECT_EQ (thrownMessage ([&] { config->create (std::vector<float> (expected + 1, 0.0f), 48000.0); }),
               "A2FastModel: weight stream has 1 trailing bytes");
    EXPECT_EQ (thrownMessage ([&] { config->create ({}, 48000.0); }), "A2FastModel: weight stream exhausted");
}

TEST (A2FastModel, refusesOtherChannelCounts)
{
    // 20000 weights are more than five channels would need, so a short list cannot be what raises
    // the error.
    EXPECT_EQ (thrownMessage ([] { nam::wavenet::a2_fast::make_a2_fast_model (5, std::vector<float> (20000, 0.0f), 48000.0); }),
               "A2FastConfig: unsupported channel count 5");
}

TEST_P (A2FastModelWidth, silentWeightsGiveTheScaledHeadBiasFromTheFirstFrame)
{
    std::vector<float> weights (a2WeightCount (channels()), 0.0f);
    const float bias = 0.3f, scale = -1.5f;
    // The last two weights of the list are the head bias and the head scale. With all others zero,
    // no input reaches the output and each frame is bias * scale.
    weights[weights.size() - 2] = bias;
    weights[weights.size() - 1] = scale;
    // Multiplied as float and only then widened, because the comparison below is exact and a
    // product taken in double would differ in its last digits.
    const double expected = static_cast<double> (bias * scale);

    auto model = nam::wavenet::a2_fast::make_a2_fast_model (channels(), weights, 48000.0);
    // Only sized, not reset, so the frames checked are the very first the model computes.
    model->set_max_buffer_size (32);
    for (double sample : processInBlocks (*model, testSignal (100), 32))
        ASSERT_EQ (sample, expected);
}

TEST_P (A2FastModelWidth, blockSizesDoNotChangeTheOutput)
{
    const auto input = testSignal (9000, 3);
    std::vector<double> reference;
    // The run with 4096 frames comes first and becomes the reference for the others.
    for (int blockSize : { 4096, 1, 3, 7, 64 })
    {
        SCOPED_TRACE (blockSize);
        auto model = makeModel (channels());
        // The same maximum for every run, so that only the length of the blocks differs.
        model->reset (48000.0, 4096);
        const auto output = processInBlocks (*model, input, blockSize);
        if (reference.empty())
        {
            reference = output;
            // Well-conditioned: a clearly non-silent, finite output.
            const double rms = std::sqrt (std::inner_product (output.begin(), output.end(), output.begin(), 0.0) / static_cast<double> (output.size()));
            EXPECT_GT (rms, 0.01);
            EXPECT_LT (rms, 10.0);
            continue;
        }
        // A tolerance instead of equality, since single frames and longer blocks take different
        // paths and may round differently.
        EXPECT_LT (relativeRms (output, reference), 1e-5);
    }
}

// Weights that make every layer add its input, delayed by its full history length, to
// channel 0 of the residual, and a head that reads tap 0 of channel 0: the impulse
// response then ends with a single path through every layer's oldest tap and the head's.
std::vector<float> longestPathWeights (int channels)
{
    std::vector<float> weights;
    const auto push = [&weights] (bool one) { weights.push_back (one ? 1.0f : 0.0f); };
    // The first weights spread the one input over the channels; here it reaches channel 0 alone.
    for (int c = 0; c < channels; ++c)
        push (c == 0);
    for (int kernelSize : enginetest::a2_kernel_sizes)
    {
        // Order in the list: output channel, input channel, then tap. Tap 0 is the oldest frame of
        // the kernel.
        for (int o = 0; o < channels; ++o)
            for (int i = 0; i < channels; ++i)
                for (int tap = 0; tap < kernelSize; ++tap)
                    push (o == 0 && i == 0 && tap == 0);
        for (int c = 0; c < 2 * channels; ++c) // conv bias, input mixin
            push (false);
        // The layer's 1x1 matrix hands channel 0 on unchanged, and the zero bias after it adds
        // nothing. As the impulse is positive, so is all that follows from it, and the leaky
        // activation passes it as it is.
        for (int o = 0; o < channels; ++o)
            for (int i = 0; i < channels; ++i)
                push (o == 0 && i == 0);
        for (int c = 0; c < channels; ++c)
            push (false);
    }
    // The head has 16 taps for each channel, and again only the oldest tap of channel 0 is read.
    for (int i = 0; i < channels; ++i)
        for (int tap = 0; tap < 16; ++tap)
            push (i == 0 && tap == 0);
    push (false); // head bias
    push (true);  // head_scale
    return weights;
}

TEST_P (A2FastModelWidth, impulseResponseEndsAfterTheWarmUpLength)
{
    const size_t impulseAt = 100;
    // The length is 100 + 6347 + 300 = 6747 frames. The last output that is not zero falls on
    // frame 6446, which leaves frames 6447 to 6746 to be checked for silence.
    std::vector<double> input (impulseAt + warmUpSamples + 300, 0.0);
    input[impulseAt] = 1.0;
    auto model = nam::wavenet::a2_fast::make_a2_fast_model (channels(), longestPathWeights (channels()), 48000.0);
    model->reset (48000.0, 256);
    const auto output = processInBlocks (*model, input, 256);

    // Exactly 1, because a single path is this long and each weight on it is 1. One frame later no
    // path is left, and with all biases zero the output is exactly 0.
    EXPECT_EQ (output[impulseAt + warmUpSamples - 1], 1.0);
    for (size_t t = impulseAt + warmUpSamples; t < output.size(); ++t)
        ASSERT_EQ (output[t], 0.0) << "frame " << t;
}

TEST_P (A2FastModelWidth, earlierInputsDoNotReachPastTheWarmUpLength)
{
    // A change at frame p may move the outputs of frames p ... p + 6346, no later one.
    const size_t changed = 1000;
    auto input = testSignal (changed + warmUpSamples + 600, 5);
    auto modelA = makeModel (channels());
    auto modelB = makeModel (channels());
    modelA->reset (48000.0, 512);
    modelB->reset (48000.0, 512);
    const auto outputA = processInBlocks (*modelA, input, 512);
    // Changed only after the first run, so that model A sees the old value at frame 1000 and model
    // B the new one.
    input[changed] += 0.5;
    const auto outputB = processInBlocks (*modelB, input, 512);

    // Shows that the change does reach the output; without this, the loop below would also pass
    // for a model that ignores its input.
    EXPECT_NE (outputA[changed + 20], outputB[changed + 20]);
    // Frames 7347 to 7946 must be bit-identical, which can be asked for because both models get
    // the same blocks.
    for (size_t t = changed + warmUpSamples; t < input.size(); ++t)
        ASSERT_EQ (outputA[t], outputB[t]) << "frame " << t;
}

TEST_P (A2FastModelWidth, emptyBlockWritesNothingAndKeepsTheState)
{
    const auto input = testSignal (300, 7);
    auto plain = makeModel (channels());
    auto interrupted = makeModel (channels());
    plain->reset (48000.0, 100);
    interrupted->reset (48000.0, 100);

    const auto expected = processInBlocks (*plain, input, 100);
    // Cut at frame 150, in the middle of the second block of the plain run, so the empty call
    // falls between frames whose output depends on the history before them.
    std::vector<double> first (input.begin(), input.begin() + 150);
    std::vector<double> second (input.begin() + 150, input.end());
    auto output = processInBlocks (*interrupted, first, 100);

    // 123 is a marker: it survives only if the call with 0 frames leaves the output buffer alone.
    double in = 1.0, out = 123.0;
    double* inputs[] = { &in };
    double* outputs[] = { &out };
    interrupted->process (inputs, outputs, 0);
    EXPECT_EQ (out, 123.0);

    const auto rest = processInBlocks (*interrupted, second, 100);
    output.insert (output.end(), rest.begin(), rest.end());
    EXPECT_EQ (output, expected);
}

TEST_P (A2FastModelWidth, longerBlockGrowsTheModelAndRestartsFromSilence)
{
    const auto input = testSignal (64 * 3 + 128 + 200, 9);
    auto model = makeModel (channels());
    model->reset (48000.0, 64);
    processInBlocks (*model, std::vector<double> (input.begin(), input.begin() + 64 * 3), 64);

    // A fresh model sized for 128 frames and never warmed up starts from the same silence.
    auto fresh = makeModel (channels());
    fresh->set_max_buffer_size (128);
    // After the first 192 frames, 328 remain, more than two blocks of 128, so the run goes on
    // after the block that makes the model grow.
    const std::vector<double> rest (input.begin() + 64 * 3, input.end());
    const auto expected = processInBlocks (*fresh, rest, 128);

    // The first block of 128 grows the model; the following ones continue from there.
    const auto output = processInBlocks (*model, rest, 128);
    EXPECT_EQ (model->get_max_buffer_size(), 128);
    EXPECT_EQ (output, expected);
}

TEST_P (A2FastModelWidth, processAllocatesNothingUpToTheMaximumBlock)
{
    auto model = makeModel (channels());
    model->reset (48000.0, 256);
    // The buffers are allocated before the guard exists, so that what it records comes from the
    // process calls.
    std::vector<double> in (256, 0.25), out (256);
    double* inputs[] = { in.data() };
    double* outputs[] = { out.data() };

    realtime::RealtimeGuard guard;
    // Covers the maximum, a single frame, lengths just below and well below the maximum, an empty
    // block and a return to the maximum.
    for (int frames : { 256, 1, 255, 64, 0, 256 })
        model->process (inputs, outputs, frames);
    EXPECT_TRUE (guard.violations().none());
}

TEST_P (A2FastModelWidth, wideKernelsAgreeWithThePortableOnes)
{
    if (nam::wavenet::a2_fast::detected_kernel_level() != KernelLevel::avx2_fma)
        PELORIN_SKIP_UNLESS_REQUIRED ("this CPU has no AVX2/FMA");

    const auto input = testSignal (12000, 13);
    // Index 0 holds the portable output, index 1 the wide one.
    std::vector<double> outputs[2];
    for (KernelLevel level : { KernelLevel::portable, KernelLevel::avx2_fma })
    {
        // Has to be in place before makeModel, as the level applies to models built while it
        // lives.
        ScopedKernelLevel forced (level);
        // If the request did not take effect, both runs would use the same kernels and the
        // comparison would prove nothing.
        ASSERT_EQ (forced.level(), level);
        auto model = makeModel (channels());
        model->reset (48000.0, 512);
        // Mixed block sizes exercise the full register blocks, every tail and both the
        // single-frame path (1 and 3 frames) and the block path on the same histories.
        auto& output = outputs[level == KernelLevel::avx2_fma ? 1 : 0];
        // Each size replays the same 3000 frames, but on the history left by the size before it,
        // as the model is not reset in between. That gives 18000 frames for each level.
        for (int blockSize : { 512, 37, 1, 3, 5, 200 })
        {
            const auto part = processInBlocks (*model, std::vector<double> (input.begin(), input.begin() + 3000), blockSize);
            output.insert (output.end(), part.begin(), part.end());
        }
    }
    EXPECT_LT (relativeRms (outputs[1], outputs[0]), 1e-5);
    EXPECT_NE (outputs[1], outputs[0]) << "the two levels should run different code";
}

TEST_P (A2FastModelWidth, computesTheGeneralWaveNetsOutput)
{
    // The general model of the same config and weights, once built directly and once
    // through the factory from a config that the shape test refuses (no "bottleneck").
    const auto weights = a2Weights (channels(), 17);
    auto generalDirect = nam::wavenet::parse_wavenet_config (a2Config (channels()), 48000.0).create (weights, 48000.0);
    auto generalConfig = a2Config (channels());
    // The general reader gives the same model without this key, as the exact comparison at the end
    // of the loop confirms; only the route through the factory changes.
    generalConfig["layers"][0].erase ("bottleneck");
    auto generalByFactory = nam::create_dsp_from_json (enginetest::modelObject ("WaveNet", generalConfig, weights));
    auto fast = nam::create_dsp_from_json (enginetest::modelObject ("WaveNet", a2Config (channels()), weights));
    ASSERT_EQ (fast->warm_up_sample_count(), generalDirect->warm_up_sample_count());

    const auto input = testSignal (10000, 19);
    for (int blockSize : { 64, 1, 300 })
    {
        SCOPED_TRACE (blockSize);
        // A reset before each block size clears the history of the previous round, so that all
        // three models start equal.
        for (auto* model : { generalDirect.get(), generalByFactory.get(), fast.get() })
            model->reset (48000.0, blockSize);
        const auto expected = processInBlocks (*generalDirect, input, blockSize);
        const auto output = processInBlocks (*fast, input, blockSize);
        EXPECT_LT (relativeRms (output, expected), 1e-5);
        // Other summation orders: equal bits would mean the factory did not take the fast path.
        EXPECT_NE (output, expected);
        // Exact equality, unlike for the fast model: both are general models and run the same
        // arithmetic.
        EXPECT_EQ (processInBlocks (*generalByFactory, input, blockSize), expected);
    }
}

} // namespace
