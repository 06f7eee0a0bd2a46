/*
 * Checks the dilated and the pointwise convolution on numbers small enough to work out by hand.
 * Weights go in through an iterator that set_weights moves forward, then the layer is sized, and
 * only then are blocks processed and the output read after each one. The streaming tests share a
 * helper that cuts a signal into blocks, so the same expected values must hold however the signal
 * is divided. Other cases cover refused arguments, weight counts and the separation of groups.
 */
#include "EngineTestUtils.h"

#include "engine/Conv1D.h"

using namespace enginetest;

namespace
{
// Runs a one-channel signal through a Conv1D in blocks of the given sizes (cycled).
std::vector<float> runConv (nam::Conv1D& conv, const std::vector<float>& signal, const std::vector<int>& blockSizes, int maxBlock)
{
    // Sizing also clears the history, so each call starts from silence while the weights stay. The
    // block sizes must be positive and no larger than maxBlock, and the list must not be empty.
    conv.set_max_buffer_size (maxBlock);
    std::vector<float> out;
    size_t position = 0;
    for (size_t b = 0; position < signal.size(); ++b)
    {
        // The last block is cut to what remains: with { 3, 8, 5, 1, 7 } and 200 samples, eight
        // cycles cover 192, then come 3 and 5 of the 8.
        const int n = std::min<int> (blockSizes[b % blockSizes.size()], static_cast<int> (signal.size() - position));
        Eigen::MatrixXf block (1, n);
        for (int t = 0; t < n; ++t)
            block (0, t) = signal[position + static_cast<size_t> (t)];
        conv.process (block, n);
        for (int t = 0; t < n; ++t)
            out.push_back (conv.get_output() (0, t));
        position += static_cast<size_t> (n);
    }
    return out;
}
} // namespace

TEST (Convolution, groupCountsMustDivideTheChannels)
{
    EXPECT_EQ (thrownMessage ([] { nam::Conv1D (6, 4, 3, true, 1, 4); }), "in_channels (6) must be divisible by numGroups (4)");
    EXPECT_EQ (thrownMessage ([] { nam::Conv1D (4, 6, 3, true, 1, 4); }), "out_channels (6) must be divisible by numGroups (4)");
    EXPECT_EQ (thrownMessage ([] { nam::Conv1x1 (6, 4, true, 4); }), "in_channels (6) must be divisible by numGroups (4)");
    EXPECT_EQ (thrownMessage ([] { nam::Conv1x1 (4, 6, false, 4); }), "out_channels (6) must be divisible by numGroups (4)");
    // Zero must be refused before it is used as a divisor. These cases check only the exception
    // type, not the message.
    EXPECT_THROW (nam::Conv1D (4, 4, 3, true, 1, 0), std::runtime_error);
    EXPECT_THROW (nam::Conv1x1 (4, 4, true, -2), std::runtime_error);
    EXPECT_THROW (nam::Conv1D (4, 4, 3, true, -1, 1), std::runtime_error);
}

TEST (Convolution, weightCountsOfGeneralGroupedAndDepthwiseForms)
{
    struct Row
    {
        int in, out, kernel, groups;
        bool bias;
        size_t conv1d, conv1x1;
    };
    // The weights number groups * (in / groups) * (out / groups) * kernel, plus one bias per
    // output if used. The grouped row gives 2 * 4 * 4 * 3 + 8 = 104; a pointwise layer is the same
    // with kernel 1.
    const Row rows[] = {
        { 8, 8, 3, 8, true, 8 * 3 + 8, 8 + 8 },                // depthwise
        { 8, 8, 3, 2, true, 2 * 4 * 4 * 3 + 8, 2 * 4 * 4 + 8 }, // grouped
        { 3, 5, 2, 1, false, 3 * 5 * 2, 15 },
        { 1, 1, 4, 1, true, 4 + 1, 1 + 1 },                     // one channel is depthwise too
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (nam::Conv1D (row.in, row.out, row.kernel, row.bias, 1, row.groups).weight_count(), row.conv1d);
        EXPECT_EQ (nam::Conv1x1 (row.in, row.out, row.bias, row.groups).weight_count(), row.conv1x1);
    }
}

TEST (Convolution, dilatedCausalKernelAcrossBlocksAndRewinds)
{
    nam::Conv1D conv (1, 1, 3, true, 2, 1);
    std::vector<float> weights { 0.5f, -2.0f, 3.0f, 0.25f }; // w0, w1, w2, bias
    auto it = weights.begin();
    conv.set_weights (it);
    EXPECT_EQ (it, weights.end());

    std::vector<float> ramp (200);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float> (i + 1);
    const auto at = [&] (long t) { return t < 0 ? 0.0f : ramp[static_cast<size_t> (t)]; };

    // Block patterns that cross the history end many times (maximum 8, span 4).
    for (const auto& blocks : { std::vector<int> { 8 }, std::vector<int> { 1 }, std::vector<int> { 3, 8, 5, 1, 7 } })
    {
        const auto out = runConv (conv, ramp, blocks, 8);
        // w0 meets the oldest sample, (3 - 1) * 2 = 4 frames back. At t = 5 the ramp gives 0.5 * 2
        // - 2 * 4 + 3 * 6 + 0.25 = 11.25.
        for (long t = 0; t < static_cast<long> (ramp.size()); ++t)
            ASSERT_FLOAT_EQ (out[static_cast<size_t> (t)], 0.5f * at (t - 4) - 2.0f * at (t - 2) + 3.0f * at (t) + 0.25f) << t;
    }
}

TEST (Convolution, groupedWeightsLeaveOffDiagonalBlocksZero)
{
    // 4 -> 4 channels in 2 groups, kernel 1: channel pairs must not mix across groups.
    nam::Conv1D conv (4, 4, 1, false, 1, 2);
    // With every weight at one, an output is the sum of the inputs it can see: 1 + 2 = 3 and 10 +
    // 20 = 30. Any mixing between groups would show as 33.
    std::vector<float> weights (conv.weight_count(), 1.0f);
    auto it = weights.begin();
    conv.set_weights (it);
    conv.set_max_buffer_size (1);
    Eigen::MatrixXf x (4, 1);
    x << 1.0f, 2.0f, 10.0f, 20.0f;
    conv.process (x, 1);
    EXPECT_EQ (conv.get_output() (0, 0), 3.0f);
    EXPECT_EQ (conv.get_output() (1, 0), 3.0f);
    EXPECT_EQ (conv.get_output() (2, 0), 30.0f);
    EXPECT_EQ (conv.get_output() (3, 0), 30.0f);
}

TEST (Convolution, resizingForgetsThePastAndKernelOneActsPointwise)
{
    nam::Conv1D conv (1, 1, 2, false, 1, 1);
    std::vector<float> weights { 1.0f, 0.0f }; // y[t] = x[t - 1]
    auto it = weights.begin();
    conv.set_weights (it);
    auto out = runConv (conv, { 1.0f, 2.0f, 3.0f }, { 3 }, 4);
    EXPECT_EQ (out, (std::vector<float> { 0.0f, 1.0f, 2.0f }));
    // Had the earlier 3 survived the resize, it would come out here instead of 0.
    out = runConv (conv, { 5.0f }, { 1 }, 4); // set_max_buffer_size again: silent past
    EXPECT_EQ (out, (std::vector<float> { 0.0f }));

    // With one tap there is nothing to look back to, so the dilation of 7 has no effect and the
    // result is 2x + 1, also across the blocks of 2, 2 and 1.
    nam::Conv1D pointwise (1, 1, 1, true, 7, 1);
    std::vector<float> pw { 2.0f, 1.0f };
    it = pw.begin();
    pointwise.set_weights (it);
    EXPECT_EQ (runConv (pointwise, { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f }, { 2 }, 2), (std::vector<float> { 3.0f, 5.0f, 7.0f, 9.0f, 11.0f }));
}
