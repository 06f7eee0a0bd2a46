#pragma once

// The inner kernels of the A2 fast model: what they read and write, shared by the
// portable and the AVX2/FMA variants (A2FastKernelsPortable.h, A2FastKernelsAvx2.h).
// Private to A2FastModel.cpp, hence the unnamed namespace.
//
// Layout. Every block buffer and every history is planar: one row of floats per
// channel, frames contiguous along the row, rows a fixed stride apart. A kernel thus
// multiplies a weight (broadcast) by eight consecutive frames of one channel, which
// keeps the FMA units busy even for three channels and loads every frame once per
// tap. Kernels work on whole groups of frames (at most kernel_frame_group): the block
// buffers and histories carry padding for the frames past the block's end, whose
// results are never read back. Blocks too short for that run frame by frame.

#include <cstddef>

namespace nam::wavenet::a2_fast
{
namespace
{

// Frames per vector group; the buffers are padded to a multiple of it.
constexpr int kernel_frame_group = 8;

constexpr int round_up_to_group (int frames)
{
    return (frames + kernel_frame_group - 1) / kernel_frame_group * kernel_frame_group;
}

constexpr float leaky_relu_slope = 0.01f;

constexpr int max_kernel_size = 15;

// One layer's dilated convolution with its mixin, activation and head accumulation:
//   z[o][t] = leaky(bias[o] + sum_j sum_i W_j(o, i) * tap_j[i][t] + mixin[o] * input[t])
//   head_inputs[o][t] += z[o][t]
struct ConvArgs
{
    const float* weights;                 // K matrices of CH x CH, tap-major, each column-major
    const float* bias;                    // CH
    const float* mixin;                   // CH
    const float* taps[max_kernel_size];   // per tap, channel 0 of the block's run in the history
    int history_stride;                   // floats between channel rows of the history
    const float* block_input;             // the block's input samples
    float* z;                             // CH rows: the activated layer output
    float* head_inputs;                   // CH rows: the head accumulator
    int stride;                           // floats between channel rows of z and head_inputs
    int frames;
};

// The residual update: residual[o][t] += bias[o] + sum_i W(o, i) * z[i][t].
struct Layer1x1Args
{
    const float* weights; // CH x CH, column-major
    const float* bias;    // CH
    const float* z;       // CH rows
    float* residual;      // CH rows, updated in place
    int stride;           // floats between channel rows of z and residual
    int frames;
};

// The array head: output[t] = scale * (bias + sum over tap j, then channel i, of
// W(j, i) * history[i][t + j]); the terms are added in exactly that order.
struct HeadArgs
{
    const float* weights; // 16 x CH, tap-major: W(j, i) at j * CH + i
    float bias;
    float scale;
    const float* history; // channel 0 of the history, at the frame that tap 0 reads for frame 0
    int history_stride;   // floats between channel rows of the history
    float* output;
    int frames;
};

constexpr int head_kernel_size = 16;

// Blocks shorter than one frame group waste most of a frame-vectorised kernel, so
// such blocks may run a whole layer (convolution, mixin, activation, head accumulation
// and layer1x1) frame by frame with one vector over the output channels instead.
// Its weights are columns of column_lanes floats, zero past CH.
constexpr int column_lanes = 8;

struct FrameLayerArgs
{
    const float* conv_columns;            // K x CH columns: (tap j, input i) at (j * CH + i) * column_lanes
    const float* conv_bias;               // column_lanes
    const float* mixin;                   // column_lanes
    const float* layer1x1_columns;        // CH columns: input i at i * column_lanes
    const float* layer1x1_bias;           // column_lanes
    const float* taps[max_kernel_size];   // as in ConvArgs
    int history_stride;
    const float* block_input;
    float* residual;                      // CH rows, updated in place
    float* head_inputs;                   // CH rows
    int stride;                           // floats between channel rows of residual and head_inputs
    int frames;                           // below kernel_frame_group
};

template <int CH>
struct KernelSet
{
    void (*conv6) (const ConvArgs&);
    void (*conv15) (const ConvArgs&);
    void (*layer1x1) (const Layer1x1Args&);
    void (*head) (const HeadArgs&);
    // Blocks of fewer frames than frame_layer_below run these instead (0: never).
    int frame_layer_below;
    void (*frame_layer6) (const FrameLayerArgs&);
    void (*frame_layer15) (const FrameLayerArgs&);
};

} // namespace
} // namespace nam::wavenet::a2_fast
