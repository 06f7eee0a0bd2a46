#pragma once

// A pointwise (one-tap) convolution: one matrix applied to every frame.
//
// With G groups the inputs and outputs split into G equal consecutive parts and
// output part g depends only on input part g; the weight matrix is stored full size
// with zeros outside its diagonal blocks. When in == out == groups the layer is
// depthwise: one weight per channel.
//
// The product runs through the wide kernel (kernels/PointwiseSum.h) when the CPU has
// one, on a packed copy of the matrix; otherwise, and for the depthwise form, through Eigen.

#include "kernels/AlignedFloats.h"
#include "kernels/PointwiseSum.h"

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

namespace nam
{

// Views of whole columns of a column-major matrix; the column stride may exceed the rows.
using ConstMatrixRef = Eigen::Ref<const Eigen::MatrixXf, 0, Eigen::OuterStride<>>;
using MatrixRef = Eigen::Ref<Eigen::MatrixXf, 0, Eigen::OuterStride<>>;

class Conv1x1
{
public:
    // Throws for a group count below 1 or channel counts that groups do not divide.
    Conv1x1 (int in_channels, int out_channels, bool bias, int groups);

    // Reads this layer's values (matrix by group, row, column; then bias) and advances it.
    void set_weights (std::vector<float>::iterator& weights);

    // How many values set_weights reads.
    size_t weight_count() const;

    // Sizes the output for blocks of up to size frames.
    void set_max_buffer_size (int size);

    // output's first num_frames columns = weight * input (+ bias). [audio thread]
    void process (const ConstMatrixRef& input, int num_frames);

    int get_in_channels() const { return inChannels; }
    int get_out_channels() const { return outChannels; }
    Eigen::MatrixXf& get_output() { return output; }
    const Eigen::MatrixXf& get_output() const { return output; }

    // This layer as one tap of the wide kernel over input (frames stride floats apart).
    kernels::Taps taps_over (const float* input, int64_t stride) const
    {
        return { .weights = packed_weights.data(), .input = input, .input_stride = stride, .tap_step = 0, .taps = 1, .in_channels = inChannels };
    }

    // The packed matrix: in_channels columns of padded rows.
    const float* packed_matrix() const { return packed_weights.data(); }

    // The packed bias (padded rows), or null without a bias.
    const float* packed_bias() const { return do_bias ? packed_bias_values.data() : nullptr; }

    bool uses_depthwise_form() const { return is_depthwise; }

private:
    Eigen::MatrixXf weight;
    Eigen::VectorXf depthwise_weight;
    bool is_depthwise = false;
    int channels = 0;
    Eigen::VectorXf bias;
    int groups = 1;
    Eigen::MatrixXf output;
    bool do_bias = false;
    int inChannels = 0;
    int outChannels = 0;

    // The matrix with columns padded to whole vectors, and the bias.
    void pack_weights();
    kernels::AlignedFloats packed_weights;
    kernels::AlignedFloats packed_bias_values;
};

// Throws the divisibility errors shared by both convolution kinds.
void check_convolution_groups (int in_channels, int out_channels, int groups);

// Charges (ModelMemory.h) what a convolution of these sizes holds before any of it is
// allocated: `taps` full-size matrices (or per-channel vectors when depthwise), their packed
// copy, the bias with its packed copy, and `history_span` past frames of input.
void charge_convolution_memory (int in_channels, int out_channels, int taps, bool bias, bool depthwise, std::int64_t history_span);

} // namespace nam
