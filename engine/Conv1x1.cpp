/*
 * Applies one weight matrix, or one factor per channel, to each frame separately, with no memory
 * between blocks. It also holds the group check and the memory charge that Conv1D uses for its own
 * taps. Weights are kept in Eigen form and mirrored by pack_weights into padded columns; process
 * then picks the wide kernel or Eigen. The output must be sized through set_max_buffer_size before
 * process writes to it.
 */
#include "Conv1x1.h"

#include "ModelMemory.h"

#include "kernels/WideKernels.h"

#include <stdexcept>
#include <string>

namespace nam
{

void check_convolution_groups (int in_channels, int out_channels, int groups)
{
    // Negative sizes from a damaged file would make the matrices invalid.
    if (in_channels < 0 || out_channels < 0)
        throw std::runtime_error ("Convolution channel counts must not be negative");
    // Must precede the remainders below, since a remainder by zero is undefined. Channel counts of
    // zero pass them.
    if (groups < 1)
        throw std::runtime_error ("groups (" + std::to_string (groups) + ") must be at least 1");
    if (in_channels % groups != 0)
        throw std::runtime_error ("in_channels (" + std::to_string (in_channels) + ") must be divisible by numGroups (" + std::to_string (groups) + ")");
    if (out_channels % groups != 0)
        throw std::runtime_error ("out_channels (" + std::to_string (out_channels) + ") must be divisible by numGroups (" + std::to_string (groups) + ")");
}

// Charges the tap matrices, their packed copy, both bias arrays and the history as one sum. 9
// outputs round up to (9 + 7) / 8 * 8 = 16 padded rows, so 3 taps with 2 inputs need 3 * 2 * 16 =
// 96 packed floats.
void charge_convolution_memory (int in_channels, int out_channels, int taps, bool bias, bool depthwise, std::int64_t history_span)
{
    // Rounded as kernels::padded_rows rounds, in 64 bits: a damaged file's count may lie
    // near the int range.
    const std::int64_t paddedRows = (static_cast<std::int64_t> (out_channels) + 7) / 8 * 8;
    const std::size_t tapObject = depthwise ? sizeof (Eigen::VectorXf) : sizeof (Eigen::MatrixXf);
    // The depthwise form saves only here, with one value per channel and tap. Its packed copy is
    // charged in full below because pack_weights allocates it in either form.
    const std::size_t tapValues = depthwise ? model_bytes (sizeof (float), { in_channels })
                                            : model_bytes (sizeof (float), { out_channels, in_channels });
    charge_model_memory (saturating_sum ({
        model_bytes (saturating_sum ({ tapObject, heap_block_overhead, tapValues }), { taps }),
        model_bytes (sizeof (float), { taps, in_channels, paddedRows }),
        model_bytes (sizeof (float), { bias ? out_channels : 0 }),
        model_bytes (sizeof (float), { paddedRows }),
        model_bytes (sizeof (float), { in_channels, history_span }),
        4 * heap_block_overhead,
    }));
}

Conv1x1::Conv1x1 (int in_channels, int out_channels, bool bias_, int groups_)
    : inChannels (in_channels), outChannels (out_channels)
{
    check_convolution_groups (in_channels, out_channels, groups_);
    // One tap and no history span, as the layer looks at no past frame. Charged before the
    // matrices below are allocated.
    charge_convolution_memory (in_channels, out_channels, 1, bias_, in_channels == out_channels && groups_ == in_channels, 0);
    groups = groups_;
    do_bias = bias_;
    is_depthwise = in_channels == out_channels && groups_ == in_channels;
    if (is_depthwise)
    {
        channels = in_channels;
        depthwise_weight = Eigen::VectorXf::Zero (in_channels);
    }
    else
    {
        channels = 0;
        weight = Eigen::MatrixXf::Zero (out_channels, in_channels);
    }
    if (do_bias)
        bias = Eigen::VectorXf::Zero (out_channels);
    // Gives the packed arrays their size and zeros, so they match the zero weights until
    // set_weights runs.
    pack_weights();
}

// Reads the matrix row by row within each group, then the bias, and leaves the iterator behind the
// last value read. The caller must make sure that weight_count() values remain.
void Conv1x1::set_weights (std::vector<float>::iterator& weights)
{
    if (is_depthwise)
    {
        for (int m = 0; m < channels; ++m)
            depthwise_weight (m) = *weights++;
    }
    else
    {
        // With 4 inputs, 6 outputs and 2 groups a block is 3 x 2: the first six values fill rows
        // 0-2, columns 0-1, the next six rows 3-5, columns 2-3. The rest stays zero.
        const int rowsPerGroup = outChannels / groups;
        const int columnsPerGroup = inChannels / groups;
        for (int g = 0; g < groups; ++g)
            for (int r = 0; r < rowsPerGroup; ++r)
                for (int j = 0; j < columnsPerGroup; ++j)
                    weight (g * rowsPerGroup + r, g * columnsPerGroup + j) = *weights++;
    }
    if (do_bias)
        for (int r = 0; r < bias.size(); ++r)
            bias (r) = *weights++;
    // Keeps the wide kernel's copy equal to the values just read.
    pack_weights();
}

void Conv1x1::pack_weights()
{
    // Each input's column is padded to whole vectors: 3 outputs take 8 floats, so input 2 starts
    // at index 16 and five zeros end each column.
    const auto padded = static_cast<size_t> (kernels::padded_rows (outChannels));
    packed_weights.assign (static_cast<size_t> (inChannels) * padded, 0.0f);
    packed_bias_values.assign (padded, 0.0f);
    // The depthwise path in process reads depthwise_weight and bias directly, so nothing needs
    // packing.
    if (is_depthwise)
        return;
    for (int i = 0; i < inChannels; ++i)
        for (int r = 0; r < outChannels; ++r)
            packed_weights[static_cast<size_t> (i) * padded + static_cast<size_t> (r)] = weight (r, i);
    for (int r = 0; r < bias.size(); ++r)
        packed_bias_values[static_cast<size_t> (r)] = bias (r);
}

size_t Conv1x1::weight_count() const
{
    // Counts only the group blocks: 6 x 4 in 2 groups gives 12, two blocks of 3 x 2.
    const size_t matrix = is_depthwise ? static_cast<size_t> (channels)
                                       : static_cast<size_t> (outChannels) * static_cast<size_t> (inChannels) / static_cast<size_t> (groups);
    return matrix + (do_bias ? static_cast<size_t> (bias.size()) : 0);
}

void Conv1x1::set_max_buffer_size (int size)
{
    charge_block_buffer (outChannels);
    // process does not resize this matrix, so a block must not have more frames than size.
    output = Eigen::MatrixXf::Zero (outChannels, size);
}

void Conv1x1::process (const ConstMatrixRef& input, int num_frames)
{
    // The depthwise form has to stay out of this branch, as its packed matrix is all zeros.
    if (const auto* wide = kernels::wide_kernels(); wide != nullptr && ! is_depthwise)
    {
        // The input's own column stride is passed on, so a view into a taller matrix works without
        // a copy.
        wide->pointwise_sum (kernels::pointwise_sum_into (output.data(), outChannels, outChannels, num_frames,
                                                          taps_over (input.data(), input.outerStride()), packed_bias()));
        return;
    }

    // noalias lets Eigen write the product straight into output, so input must not overlap it.
    auto result = output.leftCols (num_frames);
    if (is_depthwise)
        result.noalias() = depthwise_weight.asDiagonal() * input.leftCols (num_frames);
    else
        result.noalias() = weight * input.leftCols (num_frames);
    if (do_bias)
        result.colwise() += bias;
}

} // namespace nam
