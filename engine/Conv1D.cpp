#include "Conv1D.h"

namespace nam
{

Conv1D::Conv1D (int in_channels, int out_channels, int kernel_size, bool bias_, int dilation_, int groups_)
{
    set_size (in_channels, out_channels, kernel_size, bias_, dilation_, groups_);
}

void Conv1D::set_size (int in_channels, int out_channels, int kernel_size, bool bias_, int dilation_, int groups_)
{
    check_convolution_groups (in_channels, out_channels, groups_);
    if (kernel_size < 0 || dilation_ < 0)
        throw std::runtime_error ("Convolution kernel size and dilation must not be negative");
    groups = groups_;
    dilation = dilation_;
    inChannels = in_channels;
    outChannels = out_channels;
    kernelSize = kernel_size;
    is_depthwise = in_channels == out_channels && groups_ == in_channels;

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
    bias = bias_ ? Eigen::VectorXf::Zero (out_channels) : Eigen::VectorXf();
}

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
}

size_t Conv1D::weight_count() const
{
    const auto taps = static_cast<size_t> (kernelSize);
    const size_t kernel = is_depthwise ? taps * static_cast<size_t> (channels)
                                       : taps * static_cast<size_t> (outChannels) * static_cast<size_t> (inChannels) / static_cast<size_t> (groups);
    return kernel + static_cast<size_t> (bias.size());
}

void Conv1D::set_max_buffer_size (int size)
{
    max_buffer_size = size;
    history_block_size = size;
    receptive_span = kernelSize > 0 ? static_cast<int64_t> (kernelSize - 1) * dilation : 0;
    input_history = Eigen::MatrixXf::Zero (inChannels, size + 2 * receptive_span);
    history_position = receptive_span;
    output = Eigen::MatrixXf::Zero (outChannels, size);
}

void Conv1D::process (const ConstMatrixRef& input, int num_frames)
{
    const int64_t n = num_frames;
    const int64_t span = receptive_span;
    if (history_position + n > input_history.cols())
    {
        // The source columns lie past 2 * span, so they never overlap the destination.
        if (span > 0)
            input_history.leftCols (span) = input_history.middleCols (history_position - span, span);
        history_position = span;
    }

    const int64_t p = history_position;
    input_history.middleCols (p, n) = input.leftCols (n);

    auto result = output.leftCols (n);
    result.setZero();
    for (int k = 0; k < kernelSize; ++k)
    {
        const int64_t start = p + static_cast<int64_t> (k + 1 - kernelSize) * dilation;
        const auto past = input_history.middleCols (start, n);
        if (is_depthwise)
            result.noalias() += depthwise_weight[static_cast<size_t> (k)].asDiagonal() * past;
        else
            result.noalias() += weight[static_cast<size_t> (k)] * past;
    }
    if (bias.size() > 0)
        result.colwise() += bias;
    history_position = p + n;
}

} // namespace nam
