// The ConvNet model: weight order, batch-norm folding and block processing against a
// double-precision reference, warm-up, block-size independence, the tanh kernel levels
// and real-time behaviour.

#include "EngineTestUtils.h"
#include "engine/ModelFactory.h"
#include "engine/convnet/BatchNorm.h"
#include "engine/convnet/ConvNet.h"
#include "realtime/RealtimeGuard.h"
#include "FullMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using enginetest::json;
using enginetest::modelObject;
using enginetest::relativeRms;
using enginetest::runModel;

// Filled by position, so { 6, { 1, 3, 9 }, true, "ReLU", 2, 2, 1 } means two groups, two inputs
// and one output. Each entry of dilations makes one block. groups has to divide both inChannels
// and channels, because the reference's weight loops use integer division and would otherwise
// leave channels without weights.
struct Net
{
    int channels;
    std::vector<int> dilations;
    bool batchnorm;
    std::string activation; // "Tanh", "ReLU" or "Hardtanh"
    int groups = 1;
    int inChannels = 1;
    int outChannels = 1;
};

// Group and channel counts of one are left out of the config, so plain mono nets also exercise the
// loader's handling of absent keys. The reference uses one for them, and a loader that assumed
// another value would not match it.
json convNetConfig (const Net& net)
{
    json config = { { "channels", net.channels }, { "dilations", net.dilations }, { "batchnorm", net.batchnorm }, { "activation", net.activation } };
    if (net.groups != 1)
        config["groups"] = net.groups;
    if (net.inChannels != 1)
        config["in_channels"] = net.inChannels;
    if (net.outChannels != 1)
        config["out_channels"] = net.outChannels;
    return config;
}

// A convolution's weights as matrices per tap, [tap][out][in], read in the file's order.
struct Tap2
{
    std::vector<std::vector<std::vector<double>>> weight;
    std::vector<double> bias;
};

// The model written out plainly in double precision. With `generate` set it also
// writes the weight list: random values with positive variances and epsilon 1e-5.
class ReferenceConvNet
{
public:
    // When generating, next() appends a value and reads it straight back through `at`, so the list
    // must start empty or the two would fall out of step. Otherwise the same loops only read, and
    // a list that is too short makes at() throw. Sharing the loops keeps written and read order
    // identical.
    ReferenceConvNet (const Net& net_, std::vector<float>& weights, bool generate, unsigned seed = 1) : net (net_)
    {
        unsigned state = seed * 2654435761u + 7u;
        size_t at = 0;
        auto next = [&] (float scale, float offset) {
            if (generate)
            {
                state = state * 1664525u + 1013904223u;
                // state >> 8 is below 2^24, so the quotient minus one lies in [-1, 1) and the
                // value within `scale` of `offset`. For the variances, next (0.3f, 0.8f) gives
                // about 0.5 to 1.1.
                weights.push_back (offset + scale * (static_cast<float> (state >> 8) / static_cast<float> (1u << 23) - 1.0f));
            }
            return static_cast<double> (weights.at (at++));
        };
        for (size_t b = 0; b < net.dilations.size(); ++b)
        {
            Block block;
            // Only the first block takes the model's inputs; later blocks take the channels of the
            // block before.
            const int in = b == 0 ? net.inChannels : net.channels, out = net.channels, g = net.groups;
            block.weight.assign (2, std::vector<std::vector<double>> (static_cast<size_t> (out), std::vector<double> (static_cast<size_t> (in), 0.0)));
            if (in == out && g == in)
            {
                // Depthwise: two taps per channel, the older first, and only the diagonal is
                // filled. The general loops would visit the same entries in the same order here,
                // as each group holds one input and one output.
                for (int m = 0; m < in; ++m)
                    for (int k = 0; k < 2; ++k)
                        block.weight[static_cast<size_t> (k)][static_cast<size_t> (m)][static_cast<size_t> (m)] = next (0.6f, 0.0f);
            }
            else
            {
                // The tap runs fastest, then input, output and group. With 2 inputs, 6 channels
                // and 2 groups, group 1 and r = 1 give output 3 + 1 = 4, fed by input 1 alone.
                // Entries across groups keep the zero from assign.
                for (int group = 0; group < g; ++group)
                    for (int r = 0; r < out / g; ++r)
                        for (int j = 0; j < in / g; ++j)
                            for (int k = 0; k < 2; ++k)
                                block.weight[static_cast<size_t> (k)][static_cast<size_t> (group * (out / g) + r)][static_cast<size_t> (group * (in / g) + j)] = next (0.6f, 0.0f);
            }
            // A batch-normed block has no bias of its own in the list, so these zeros stay and the
            // offset comes from the normalization instead.
            block.bias.assign (static_cast<size_t> (out), 0.0);
            if (! net.batchnorm)
                for (auto& value : block.bias)
                    value = next (0.3f, 0.0f);
            else
            {
                std::vector<double> mean, variance, weight, bias;
                for (int k = 0; k < out; ++k)
                    mean.push_back (next (0.2f, 0.0f));
                for (int k = 0; k < out; ++k)
                    variance.push_back (next (0.3f, 0.8f));
                for (int k = 0; k < out; ++k)
                    weight.push_back (next (0.4f, 1.0f));
                for (int k = 0; k < out; ++k)
                    bias.push_back (next (0.2f, 0.0f));
                // Appended directly because next() would randomize it. The read below still goes
                // through `at`, which keeps the position right for the next block.
                if (generate)
                    weights.push_back (1e-5f);
                const double epsilon = weights.at (at++);
                for (int k = 0; k < out; ++k)
                {
                    const auto u = static_cast<size_t> (k);
                    block.scale.push_back (weight[u] / std::sqrt (variance[u] + epsilon));
                    // Folds (x - mean) * scale + bias into x * scale + loc, so process() needs one
                    // multiplication and one addition per sample.
                    block.loc.push_back (bias[u] - block.scale.back() * mean[u]);
                }
            }
            blocks.push_back (block);
        }
        // The head comes last in the list: a full row of channel weights per output, then one bias
        // per output.
        for (int i = 0; i < net.outChannels * net.channels; ++i)
            headWeight.push_back (next (0.5f, 0.0f));
        for (int i = 0; i < net.outChannels; ++i)
            headBias.push_back (next (0.1f, 0.0f));
    }

    // channels x frames in, out_channels x frames out, from a silent past.
    std::vector<std::vector<double>> process (const std::vector<std::vector<double>>& input) const
    {
        auto signal = input;
        // The input is rounded to single precision once; all arithmetic after that stays in
        // double.
        for (auto& channel : signal)
            for (auto& sample : channel)
                sample = static_cast<float> (sample);
        const size_t frames = input[0].size();
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            const auto& block = blocks[b];
            const auto d = static_cast<size_t> (net.dilations[b]);
            std::vector<std::vector<double>> next (static_cast<size_t> (net.channels), std::vector<double> (frames));
            for (size_t o = 0; o < next.size(); ++o)
                for (size_t t = 0; t < frames; ++t)
                {
                    double sum = block.bias[o];
                    // weight[1] belongs to the current sample and weight[0] to the one d frames
                    // earlier. With d = 2, frames 0 and 1 use only the current sample and frame 2
                    // is the first to reach back, to frame 0. This treats the past of every
                    // block's input as zero, not just the past of the model's input.
                    for (size_t i = 0; i < signal.size(); ++i)
                        sum += block.weight[1][o][i] * signal[i][t] + (t >= d ? block.weight[0][o][i] * signal[i][t - d] : 0.0);
                    if (net.batchnorm)
                        sum = sum * block.scale[o] + block.loc[o];
                    next[o][t] = activate (sum);
                }
            // From here signal has net.channels rows instead of net.inChannels, which is why the
            // loops take their bound from signal.size().
            signal = next;
        }
        std::vector<std::vector<double>> output (static_cast<size_t> (net.outChannels), std::vector<double> (frames));
        for (size_t k = 0; k < output.size(); ++k)
            for (size_t t = 0; t < frames; ++t)
            {
                double sum = headBias[k];
                // Row k starts at k * channels: with 8 channels, output 2 and channel 1 use
                // headWeight[17]. No activation follows the head.
                for (size_t j = 0; j < signal.size(); ++j)
                    sum += headWeight[k * signal.size() + j] * signal[j][t];
                output[k][t] = sum;
            }
        return output;
    }

private:
    double activate (double v) const
    {
        if (net.activation == "Tanh")
            return std::tanh (v);
        if (net.activation == "ReLU")
            return v > 0.0 ? v : 0.0;
        return std::min (1.0, std::max (-1.0, v)); // Hardtanh
    }

    struct Block
    {
        std::vector<std::vector<std::vector<double>>> weight;
        std::vector<double> bias, scale, loc;
    };
    Net net;
    std::vector<Block> blocks;
    std::vector<double> headWeight, headBias;
};

// The temporary reference is built only for its side effect of filling the list. Building another
// from that list with generate off gives the same coefficients, so the model and the reference can
// share one list.
std::vector<float> generatedWeights (const Net& net, unsigned seed = 1)
{
    std::vector<float> weights;
    ReferenceConvNet (net, weights, true, seed);
    return weights;
}

// The factory hands back a base pointer. Ownership moves to the derived pointer, and release() has
// to come before the new owner takes over so that the model is not deleted twice.
std::unique_ptr<nam::convnet::ConvNet> buildConvNet (const Net& net, const std::vector<float>& weights, double rate = 48000.0)
{
    auto model = nam::create_dsp_from_json (modelObject ("ConvNet", convNetConfig (net), weights, rate));
    auto* convnet = dynamic_cast<nam::convnet::ConvNet*> (model.get());
    EXPECT_NE (convnet, nullptr);
    model.release();
    return std::unique_ptr<nam::convnet::ConvNet> (convnet);
}

// The dilations add up to 511. Its list holds 97 values for the first block, 577 for each of the
// other eight and 17 for the head, 4730 in all.
const Net typical { 16, { 1, 2, 4, 8, 16, 32, 64, 128, 256 }, true, "Tanh" };

} // namespace

TEST (ConvNetModel, matchesADoublePrecisionConvNet)
{
    const Net nets[] = {
        { 4, { 1, 2, 4, 8 }, false, "Tanh" },
        { 6, { 1, 3, 9 }, true, "ReLU", 2, 2, 1 },      // grouped, general form
        { 4, { 2, 1 }, true, "Tanh", 4, 4, 2 },         // depthwise in every block
        { 8, { 1, 2, 4, 8, 16, 32 }, false, "Hardtanh", 2, 2, 3 },
        typical,
    };
    for (const auto& net : nets)
        for (auto level : { nam::lstm::KernelLevel::baseline, nam::lstm::KernelLevel::avx2_fma })
        {
            std::vector<float> weights = generatedWeights (net, static_cast<unsigned> (net.channels));
            const ReferenceConvNet reference (net, weights, false);
            auto model = buildConvNet (net, weights);
            model->set_kernel_level (level);
            // Warming up would run silence through the blocks, and their biases would leave
            // non-zero values in the later blocks' pasts. The reference starts those at zero, so
            // the first frames would differ.
            model->set_max_buffer_size (700); // sized without the warm-up: a silent past

            std::vector<std::vector<double>> input;
            for (int k = 0; k < net.inChannels; ++k)
                input.push_back (enginetest::testSignal (3000, static_cast<unsigned> (k + 3)));
            // Each input channel has its own seed, so swapped channels would show. The 3000 frames
            // run as four blocks of 700 and one of 200, which also tests history carried across
            // calls.
            const auto expected = reference.process (input);
            const auto actual = runModel (*model, input, net.outChannels, 700);
            for (size_t k = 0; k < expected.size(); ++k)
                EXPECT_LT (relativeRms (actual[k], expected[k]), 1e-5) << "channels " << net.channels << " output " << k;
        }
}

TEST (ConvNetModel, foldsBatchNormIntoScaleAndOffset)
{
    // mean, variance, weight, bias per channel, then epsilon; channel 0 has variance 0.
    std::vector<float> weights { 0.5f, -1.0f, 0.0f, 3.0f, 2.0f, 0.5f, 0.1f, 0.2f, 1e-5f, 99.0f };
    // The constructor moves the iterator past what it reads: 4 * 2 + 1 = 9 values. The trailing 99
    // must stay unread, as the next layer would start there.
    auto position = weights.begin();
    const nam::convnet::BatchNorm norm (2, position);
    EXPECT_EQ (position, weights.end() - 1);

    // Epsilon keeps channel 0 finite: 2 / sqrt (1e-5) is about 632. The expected values use float
    // arithmetic in the same form as the folding, so exact equality is asked for rather than a
    // tolerance.
    const float scale0 = 2.0f / std::sqrt (0.0f + 1e-5f), scale1 = 0.5f / std::sqrt (3.0f + 1e-5f);
    EXPECT_EQ (norm.get_scale() (0), scale0);
    EXPECT_EQ (norm.get_scale() (1), scale1);
    EXPECT_EQ (norm.get_loc() (0), 0.1f - scale0 * 0.5f);
    EXPECT_EQ (norm.get_loc() (1), 0.2f - scale1 * -1.0f);

    float column[] = { 1.0f, 2.0f, -1.0f, 0.0f };
    // The last value is zero, so for channel 1 only the offset remains.
    norm.apply (column, 2);
    EXPECT_EQ (column[0], 1.0f * scale0 + norm.get_loc() (0));
    EXPECT_EQ (column[3], 0.0f * scale1 + norm.get_loc() (1));
}

TEST (ConvNetModel, warmsUpForOnePlusTheSumOfDilationsAndLooksBackTheLargest)
{
    // A sample passes through the blocks in turn, so their look-backs add up for the warm-up: 1 +
    // 1 + 2 + 4 = 8 for { 1, 2, 4 }. The receptive field covers one block's look-back and is 4
    // there.
    const std::pair<std::vector<int>, int> cases[] = { { { 1, 2, 4 }, 8 }, { { 1, 2, 4, 8 }, 16 }, { { 3 }, 4 } };
    for (const auto& [dilations, count] : cases)
    {
        const Net net { 2, dilations, false, "Tanh" };
        auto model = buildConvNet (net, generatedWeights (net));
        EXPECT_EQ (model->warm_up_sample_count(), count);
        EXPECT_EQ (model->get_receptive_field(), *std::max_element (dilations.begin(), dilations.end()));
    }
}

TEST (ConvNetModel, blockSizesAfterOneResetAtTheMaximumLeaveTheOutputUnchanged)
{
    const auto weights = generatedWeights (typical);
    const auto input = enginetest::testSignal (9000);
    // A new model per run keeps one block size's history out of the next. `prepared` is the size
    // given to reset, `blockSize` the frames per call.
    auto run = [&] (int prepared, int blockSize) {
        auto model = buildConvNet (typical, weights);
        model->reset (48000.0, prepared);
        return enginetest::processInBlocks (*model, input, blockSize);
    };
    const auto whole = run (4096, 4096);
    for (int block : { 1, 7, 64, 4096 })
        EXPECT_LT (relativeRms (run (4096, block), whole), 1e-5) << block;
    // Longer than prepared: processed in slices of the prepared size.
    EXPECT_LT (relativeRms (run (64, 1000), whole), 1e-5);
    // The extreme case: a single call of 9000 frames has to run as 9000 slices of one frame.
    EXPECT_LT (relativeRms (run (1, 9000), whole), 1e-5);
}

TEST (ConvNetModel, wideAndBaselineTanhAgree)
{
    // The comparison means something only where both kernel levels can run.
    if (nam::lstm::detected_kernel_level() != nam::lstm::KernelLevel::avx2_fma)
        PELORIN_SKIP_UNLESS_REQUIRED ("this CPU runs only the baseline kernels");
    const auto weights = generatedWeights (typical);
    auto wide = buildConvNet (typical, weights);
    auto baseline = buildConvNet (typical, weights);
    wide->set_kernel_level (nam::lstm::KernelLevel::avx2_fma);
    baseline->set_kernel_level (nam::lstm::KernelLevel::baseline);
    wide->reset (48000.0, 256);
    baseline->reset (48000.0, 256);
    const auto input = enginetest::testSignal (10000);
    EXPECT_LT (relativeRms (enginetest::processInBlocks (*wide, input, 256), enginetest::processInBlocks (*baseline, input, 256)), 1e-5);
}

TEST (ConvNetModel, processingAllocatesAndLocksNothingAndZeroFramesWriteNothing)
{
    const Net net { 8, { 1, 2, 4, 8 }, true, "ReLU", 1, 2, 2 };
    auto model = buildConvNet (net, generatedWeights (net));
    model->reset (48000.0, 512);
    std::vector<double> left (enginetest::testSignal (2048, 1)), right (enginetest::testSignal (2048, 2));
    // Filled with a value the model would hardly produce, so that even a write of silence in the
    // zero-frame call shows.
    std::vector<double> outLeft (2048, 42.0), outRight (2048, 42.0);
    double* inputs[] = { left.data(), right.data() };
    double* outputs[] = { outLeft.data(), outRight.data() };

    model->process (inputs, outputs, 0);
    EXPECT_EQ (outLeft[0], 42.0);
    EXPECT_EQ (outRight[0], 42.0);

    // Created after building and reset, which may allocate; from here on only process() runs until
    // the counts are read. One round is 2632 frames, so forty make 105280.
    realtime::RealtimeGuard guard;
    // Enough blocks to wrap the input history several times; 2048 runs in four slices.
    for (int round = 0; round < 40; ++round)
        for (int block : { 512, 1, 7, 64, 2048 })
            model->process (inputs, outputs, block);
    // The counts are taken before the checks, so nothing the test macros do can add to them.
    const auto violations = guard.violations();
    EXPECT_EQ (violations.allocations, 0u);
    EXPECT_EQ (violations.locks, 0u);
}

TEST (ConvNetModel, anUnsizedModelWritesSilence)
{
    const Net net { 2, { 1 }, false, "Tanh" };
    auto model = buildConvNet (net, generatedWeights (net));
    // The input is not zero and the output is prefilled, so neither copying the input nor leaving
    // the output alone would pass.
    std::vector<double> in (16, 0.5), out (16, 42.0);
    double* inputs[] = { in.data() };
    double* outputs[] = { out.data() };
    model->process (inputs, outputs, 16);
    for (double sample : out)
        EXPECT_EQ (sample, 0.0);
}
