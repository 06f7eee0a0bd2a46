#pragma once

// A stack of dilated convolution blocks (kernel size 2, optional batch normalisation,
// an activation) with a pointwise linear head.
//
// The model is a nam::Buffer: each block's samples are stored in the input history and
// read from there; every convolution keeps its own history for its dilation, so a block
// of any length continues the previous one exactly. Every buffer is sized once by
// set_max_buffer_size, and longer calls are processed in slices of that size, so
// process never allocates. The head reads the last block's output in place.

#include "ConvNetBlock.h"
#include "engine/DSP.h"

#include <vector>

namespace nam::convnet
{

class ConvNet : public Buffer
{
public:
    // Builds the blocks (block 0 in_channels -> channels, the others channels -> channels),
    // then reads the head (out_channels x channels row by row, then out_channels biases).
    // Throws "Channel counts must be positive", the convolution and activation errors,
    // "ConvNet needs at least one dilation", "ConvNet weight list is too short for its
    // configuration" and "Didn't touch all the weights when initializing ConvNet".
    // [loader thread]
    ConvNet (int in_channels, int out_channels, int channels, const std::vector<int>& dilations, bool batchnorm,
             const activations::ActivationConfig& activation, int groups, std::vector<float>& weights,
             double expected_sample_rate);

    // Any number of frames, in slices of the maximum buffer size; an unsized model
    // writes silence. [audio thread]
    void process (double** input, double** output, int num_frames) override;

    // 1 + the sum of the dilations.
    int warm_up_sample_count() override { return prewarm_samples; }

    // Sizes every history and scratch buffer for blocks of up to size frames and clears
    // the convolutions' past. [loader thread]
    void set_max_buffer_size (int size) override;

    // Stores num_frames (at most the maximum buffer size) new samples in the histories,
    // rewinding when they would pass the end. [audio thread]
    void update_input_buffers (double** input, int num_frames) override;

    // Switches the vectorised tanh between the baseline and AVX2 (tests compare them);
    // returns the level in effect. [loader thread]
    lstm::KernelLevel set_kernel_level (lstm::KernelLevel level);

    int get_receptive_field() const { return receptive_field; }

private:
    void process_slice (double** input, double** output, int num_frames);
    void grow_histories (int num_frames);

    std::vector<ConvNetBlock> blocks;
    Eigen::MatrixXf block_input; // in_channels x max: the slice's samples from the histories
    Eigen::MatrixXf head_output; // out_channels x max
    Eigen::MatrixXf head_weight;
    Eigen::VectorXf head_bias;
    int prewarm_samples = 1;
    std::vector<double*> sliceInput;
    std::vector<double*> sliceOutput;
};

} // namespace nam::convnet
