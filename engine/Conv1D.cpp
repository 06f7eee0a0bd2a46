/*
 * Convolves audio block by block over a history that keeps past and current input in one matrix,
 * so each tap reads a plain run of neighbouring columns. Input is copied into the history, then
 * goes to output through the wide kernel on the packed weights or through Eigen on the tap
 * matrices. set_size shapes the layer and set_weights fills it. set_max_buffer_size must follow a
 * reshape before the next process, because set_size leaves the history and output at their former
 * size.
 */
#include "Conv1D.h"

#include "ModelMemory.h"

#include "kernels/WideKernels.h"

#include <algorithm>

namespace nam
{

Conv1D::Conv1D (int in_channels, int out_channels, int kernel_size, bool bias_, int dilation_, int groups_)
{
    set_size (in_channels, out_channels, kernel_size, bias_, dilation_, groups_);
}

void Conv1D::set_size (int in_channels, int out_channels, int kernel_size, bool bias_, int dilation_, int groups_)
{
    // The checks run before a member changes, so a shape refused here or just below leaves the
    // layer as it was.
    check_convolution_groups (in_channels, out_channels, groups_);
    if (kernel_size < 0 || dilation_ < 0)
        throw std::runtime_error ("Convolution kernel size and dilation must not be negative");
    // A file's kernel size decides how many tap matrices exist and, with the dilation, how
    // far back the history reaches: judged before any of it is allocated.
    const std::int64_t span = kernel_size > 0 ? static_cast<std::int64_t> (kernel_size - 1) * dilation_ : 0;
    // The depthwise test is worked out from the arguments because is_depthwise still describes the
    // previous shape. Kernel 3 with dilation 4 gives a span of 8, so 16 history columns are
    // charged.
    charge_convolution_memory (in_channels, out_channels, kernel_size, bias_, in_channels == out_channels && groups_ == in_channels,
                               2 * span);
    groups = groups_;
    dilation = dilation_;
    inChannels = in_channels;
    outChannels = out_channels;
    kernelSize = kernel_size;
    // Each channel is filtered on its own, so a tap needs one value per channel. A layer with one
    // input, one output and one group also takes this form.
    is_depthwise = in_channels == out_channels && groups_ == in_channels;

    // Both lists are emptied so that a reshape from one form to the other leaves no old taps
    // behind.
    weight.clear();
    depthwise_weight.clear();
    if (is_depthwise)
    {
        channels = in_channels;
        depthwise_weight.assign (static_cast<size_t> (kernel_size), Eigen::VectorXf::Zero (channels));
    }
    else
    {
        channels = 0;
        weight.assign (static_cast<size_t> (kernel_size), Eigen::MatrixXf::Zero (out_channels, in_channels));
    }
    // An empty vector stands for "no bias": the later code tests bias.size() instead of keeping a
    // flag.
    bias = bias_ ? Eigen::VectorXf::Zero (out_channels) : Eigen::VectorXf();
    pack_weights();
}

// Advances the caller's iterator past what it read. The end is not known here, so the caller must
// have at least weight_count() values left.
void Conv1D::set_weights (std::vector<float>::iterator& weights)
{
    if (is_depthwise)
    {
        for (int m = 0; m < channels; ++m)
            for (int k = 0; k < kernelSize; ++k)
                depthwise_weight[static_cast<size_t> (k)] (m) = *weights++;
    }
    else
    {
        // Each group fills its own block on the diagonal. With 4 inputs, 4 outputs and 2 groups,
        // group 1 fills rows 2-3 and columns 2-3; entries outside the blocks stay zero from
        // set_size, so the full matrix product keeps the groups apart.
        const int rowsPerGroup = outChannels / groups;
        const int columnsPerGroup = inChannels / groups;
        for (int g = 0; g < groups; ++g)
            for (int r = 0; r < rowsPerGroup; ++r)
                for (int j = 0; j < columnsPerGroup; ++j)
                    for (int k = 0; k < kernelSize; ++k)
                        weight[static_cast<size_t> (k)] (g * rowsPerGroup + r, g * columnsPerGroup + j) = *weights++;
    }
    for (int r = 0; r < bias.size(); ++r)
        bias (r) = *weights++;
    // The wide kernel reads only the packed copy and would go on using the former weights without
    // this.
    pack_weights();
}

void Conv1D::pack_weights()
{
    // Column i of tap k starts at (k * inChannels + i) * padded. With 2 inputs and 8 padded rows,
    // tap 1, input 1 starts at 24. Rows past outChannels stay zero.
    const int padded = kernels::padded_rows (outChannels);
    packed_weights.assign (static_cast<size_t> (kernelSize) * static_cast<size_t> (inChannels) * static_cast<size_t> (padded), 0.0f);
    packed_bias_values.assign (static_cast<size_t> (padded), 0.0f);
    // process sends the depthwise form through Eigen, so its packed arrays keep their size but
    // hold zeros.
    if (is_depthwise)
        return;
    for (int k = 0; k < kernelSize; ++k)
        for (int i = 0; i < inChannels; ++i)
            for (int r = 0; r < outChannels; ++r)
                packed_weights[(static_cast<size_t> (k) * static_cast<size_t> (inChannels) + static_cast<size_t> (i)) * static_cast<size_t> (padded)
                               + static_cast<size_t> (r)] = weight[static_cast<size_t> (k)] (r, i);
    for (int r = 0; r < bias.size(); ++r)
        packed_bias_values[static_cast<size_t> (r)] = bias (r);
}

size_t Conv1D::weight_count() const
{
    // 3 taps of 4 x 4 in 2 groups give 3 * 16 / 2 = 24 values, the same number set_weights reads
    // as two groups of 2 x 2 x 3.
    const auto taps = static_cast<size_t> (kernelSize);
    const size_t kernel = is_depthwise ? taps * static_cast<size_t> (channels)
                                       : taps * static_cast<size_t> (outChannels) * static_cast<size_t> (inChannels) / static_cast<size_t> (groups);
    return kernel + static_cast<size_t> (bias.size());
}

void Conv1D::set_max_buffer_size (int size)
{
    // The history's span was charged with the taps; here its block and the output.
    charge_block_buffer (inChannels);
    charge_block_buffer (outChannels);
    max_buffer_size = size;
    history_block_size = size;
    receptive_span = kernelSize > 0 ? static_cast<int64_t> (kernelSize - 1) * dilation : 0;
    input_history = Eigen::MatrixXf::Zero (inChannels, size + 2 * receptive_span);
    // Starting one span in leaves zero columns behind the first frame, so the oldest tap reads
    // silence and not memory before the matrix.
    history_position = receptive_span;
    output = Eigen::MatrixXf::Zero (outChannels, size);
}

// Needs blocks no longer than the size given to set_max_buffer_size: a rewind then starts only
// when the position is past 2 * span, which keeps source and destination apart. With size 64 and
// span 8 there are 80 columns; after one full block the position is 72, the next needs 136, so
// columns 64-71 move to 0-7 and writing resumes at 8.
void Conv1D::rewind_history()
{
    const int64_t span = receptive_span;
    const int64_t rows = inChannels;
    float* history = input_history.data();
    // The source columns lie past 2 * span, so they never overlap the destination.
    if (span > 0)
    {
        if (const auto* wide = kernels::wide_kernels(); wide != nullptr)
            wide->copy (history + (history_position - span) * rows, history, span * rows);
        else
            std::copy_n (history + (history_position - span) * rows, span * rows, history);
    }
    history_position = span;
}

int64_t Conv1D::append_to_history (const ConstMatrixRef& input, int num_frames)
{
    const auto* wide = kernels::wide_kernels();
    const auto copy_floats = [wide] (const float* source, float* destination, int64_t count)
    {
        if (wide != nullptr)
            wide->copy (source, destination, count);
        else
            std::copy_n (source, count, destination);
    };
    const int64_t n = num_frames;
    const int64_t rows = inChannels;
    // Reserve before copying: a rewind moves the past to the front and changes the column where
    // this block belongs.
    const int64_t p = reserve_history (num_frames);
    float* history = input_history.data();
    const float* source = input.data();
    const int64_t stride = input.outerStride();
    // Columns without gaps go over in one copy; a view into a taller matrix is copied frame by
    // frame to skip the rows between.
    if (stride == rows)
        copy_floats (source, history + p * rows, n * rows);
    else
        for (int64_t t = 0; t < n; ++t)
            copy_floats (source + t * stride, history + (p + t) * rows, rows);
    return p;
}

void Conv1D::process (const ConstMatrixRef& input, int num_frames)
{
    const int64_t n = num_frames;
    const int64_t p = append_to_history (input, num_frames);

    if (const auto* wide = kernels::wide_kernels(); wide != nullptr && ! is_depthwise)
    {
        wide->pointwise_sum (kernels::pointwise_sum_into (output.data(), outChannels, outChannels, num_frames, taps_at (p), packed_bias()));
        return;
    }

    // Cleared first because the taps below are added one by one. Only the first n columns are
    // touched.
    auto result = output.leftCols (n);
    result.setZero();
    for (int k = 0; k < kernelSize; ++k)
    {
        // With kernel 3, dilation 4 and p = 20, taps 0, 1 and 2 start at columns 12, 16 and 20, so
        // the last tap weighs the current frames.
        const int64_t start = p + static_cast<int64_t> (k + 1 - kernelSize) * dilation;
        const auto past = input_history.middleCols (start, n);
        if (is_depthwise)
            result.noalias() += depthwise_weight[static_cast<size_t> (k)].asDiagonal() * past;
        else
            result.noalias() += weight[static_cast<size_t> (k)] * past;
    }
    if (bias.size() > 0)
        result.colwise() += bias;
}

} // namespace nam
