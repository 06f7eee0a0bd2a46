#pragma once

// The classic WaveNet, frame by frame, in one wide kernel: what blocks of one frame run.
// The shape is fixed at compile time: one input channel that is also the condition; array
// 0 rechannels it to 16 channels and runs ten layers of kernel size 3 (tanh, no gating,
// no head1x1 or FiLM, a dense layer1x1), then its 16 -> 8 head convolution of kernel size
// 1; array 1 rechannels array 0's output to 8 channels and runs ten such layers of 8
// channels, its head accumulator starting from array 0's head output, then its 8 -> 1
// head convolution of kernel size 1; the output is that times the head scale. For every
// frame:
//
//   layer:  z = tanh (bias + W0 x[t - 2d] + W1 x[t - d] + W2 x[t] + mixin * input)
//           head += z;  x = x + layer1x1_bias + L * z
//
// x stays in registers from layer to layer; each layer stores it into its history for
// the frames to come. A block of one frame is a chain through the twenty layers, so each
// layer starts with what does not wait for x (its past taps, bias and mixin) and then
// adds the terms of x, whose lanes come by permutes.

#include <cstdint>

namespace nam::kernels
{

inline constexpr int classic_layers_per_array = 10;
inline constexpr int classic_first_channels = 16;
inline constexpr int classic_second_channels = 8;
inline constexpr int classic_kernel_size = 3;

// One layer as the kernel sees it: C = 16 for array 0, 8 for array 1. Every matrix is
// packed as the convolutions pack theirs (columns of C floats, kernels/PointwiseSum.h).
struct ClassicFrameLayer
{
    const float* conv;          // 3 x C columns, tap-major: tap k, input i at (k * C + i) * C
    const float* conv_bias;     // C
    const float* mixin;         // C: the input mixin's one column
    const float* layer1x1;      // C columns
    const float* layer1x1_bias; // C
    float* history;             // the convolution's history column for the block's first frame
    int64_t dilation_floats;    // dilation x C: floats between the columns two taps read
};

struct ClassicFrameNetwork
{
    ClassicFrameLayer* layers;  // array 0's ten layers, then array 1's
    const float* rechannel0;    // 16: the 1 -> 16 rechannel
    const float* head0;         // 16 columns of 8: array 0's head convolution
    const float* head0_bias;    // 8, or null
    const float* rechannel1;    // 16 columns of 8: array 1's rechannel
    const float* head1;         // 8: array 1's head convolution as one row
    float head1_bias;
    float head_scale;
    const double* input;
    double* output;
    int frames;
};

} // namespace nam::kernels
