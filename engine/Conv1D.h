#pragma once

// A causal dilated convolution over time that keeps its own input history.
//
// y[t] = sum_k W_k x[t - (K - 1 - k) * dilation] + b: tap K-1 weighs the current
// frame, tap 0 the oldest. The history holds the maximum block plus twice the
// receptive span, so a block rewinds at most once and a rewind copies only the span.
//
// The products run through the wide kernel (kernels/PointwiseSum.h) when the CPU has
// one, on a packed copy of the tap matrices kept in step with the weights; otherwise,
// and for the depthwise form, through Eigen.

#include "Conv1x1.h"

#include "kernels/AlignedFloats.h"
#include "kernels/PointwiseSum.h"

#include <cstdint>
#include <vector>

namespace nam
{

class Conv1D
{
public:
    Conv1D (int in_channels, int out_channels, int kernel_size, bool bias, int dilation, int groups);

    // Reshapes the layer; all weights become zero.
    void set_size (int in_channels, int out_channels, int kernel_size, bool bias, int dilation, int groups);

    // Reads K*out*in/G (or K*channels depthwise) values with the tap fastest, then the bias.
    void set_weights (std::vector<float>::iterator& weights);

    // How many values set_weights reads.
    size_t weight_count() const;

    // Sizes and clears the history and the output: the past becomes silence.
    void set_max_buffer_size (int size);

    // Writes output's first num_frames columns and advances the history. [audio thread]
    void process (const ConstMatrixRef& input, int num_frames);

    // The first half of process, for callers that fuse the products with their own:
    // appends num_frames input columns to the history and returns the history column of
    // the first. [audio thread]
    int64_t append_to_history (const ConstMatrixRef& input, int num_frames);

    // append_to_history without the copy, for callers that write the block's input
    // straight into the history: makes room for num_frames columns (rewinding when the
    // history is full), advances past them and returns the first. The caller fills the
    // columns history_column (first) ... before anything reads the taps. [audio thread]
    int64_t reserve_history (int num_frames)
    {
        if (history_position + num_frames > input_history.cols())
            rewind_history();
        const int64_t first = history_position;
        history_position += num_frames;
        return first;
    }

    // Column `column` of the history: in_channels floats, columns in_channels apart.
    float* history_column (int64_t column) { return input_history.data() + column * inChannels; }

    // The taps over the history for a block whose first frame is at history column
    // position, in the wide kernel's terms. [audio thread]
    kernels::Taps taps_at (int64_t position) const
    {
        return { .weights = packed_weights.data(),
                 .input = input_history.data() + (position + static_cast<int64_t> (1 - kernelSize) * dilation) * inChannels,
                 .input_stride = inChannels,
                 .tap_step = static_cast<int64_t> (dilation) * inChannels,
                 .taps = kernelSize,
                 .in_channels = inChannels };
    }

    // The packed bias (padded rows), or null without a bias.
    const float* packed_bias() const { return bias.size() > 0 ? packed_bias_values.data() : nullptr; }

    // The packed tap matrices: taps x in_channels columns of padded rows, tap-major.
    const float* packed_matrices() const { return packed_weights.data(); }

    bool uses_depthwise_form() const { return is_depthwise; }

    int get_in_channels() const { return inChannels; }
    int get_out_channels() const { return outChannels; }
    int get_kernel_size() const { return kernelSize; }
    int get_dilation() const { return dilation; }
    Eigen::MatrixXf& get_output() { return output; }
    const Eigen::MatrixXf& get_output() const { return output; }

private:
    std::vector<Eigen::MatrixXf> weight;
    std::vector<Eigen::VectorXf> depthwise_weight;
    bool is_depthwise = false;
    int channels = 0;
    Eigen::VectorXf bias;
    int dilation = 1;
    int groups = 1;
    Eigen::MatrixXf input_history;
    int64_t history_position = 0;
    int64_t receptive_span = 0;
    int history_block_size = 0;
    Eigen::MatrixXf output;
    int max_buffer_size = 0;
    int inChannels = 0;
    int outChannels = 0;
    int kernelSize = 0;

    // Keeps the span of columns before the write position at the start of the history.
    void rewind_history();

    // The tap matrices with columns padded to whole vectors, tap after tap, and the bias.
    void pack_weights();
    kernels::AlignedFloats packed_weights;
    kernels::AlignedFloats packed_bias_values;
};

} // namespace nam
