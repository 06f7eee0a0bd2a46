#pragma once

// What the wide convolution kernel computes, for every frame t of a block:
//
//   output[:, t] = bias + sum over k of W_k * main.input[:, t at tap k]
//                       + sum over k of V_k * extra.input[:, t at tap k]   (+ addend[:, t])
//
// which covers a dilated convolution (taps k read frames k * dilation apart), a 1x1
// convolution (one tap), a WaveNet layer's convolution fused with its input mixin
// (main = the taps over the history, extra = the mixin over the condition) and a
// layer1x1 fused with its residual sum (addend = the layer input).
//
// Every matrix is column-major with one column per frame. Weights are packed: each
// column of a tap matrix holds padded_rows floats (rows rounded up to a multiple of 8,
// zero past rows), tap after tap, on a 32-byte boundary. The dense product includes
// the zero blocks of grouped weights, as the reference products do.
//
// The records have no default member initialisers: a block of one frame builds a few
// of them per layer, and zero-filling them first showed in its time. Build them with
// designated initialisers, which zero what they leave out, or with pointwise_sum_into.

#include "AlignedFloats.h"

#include <cstdint>

namespace nam::kernels
{

struct Taps
{
    const float* weights; // taps x in_channels packed columns, tap-major
    const float* input;   // the frame that tap 0 reads for the block's first frame
    int64_t input_stride;       // floats between consecutive frames of input
    int64_t tap_step;           // floats between the frames read by taps k and k + 1
    int taps;                   // 0: the term is absent
    int in_channels;
};

struct PointwiseSum
{
    Taps main;
    Taps extra;
    const float* bias;   // padded_rows floats, or null for none
    const float* addend; // rows x frames added last, or null
    int64_t addend_stride;
    float* output;       // rows x frames; must not overlap any input
    int64_t output_stride;
    int rows;
    int padded_rows;
    int frames;
};

// The sum that every caller builds: output (rows x frames, frames output_stride floats
// apart) = bias + main + extra + addend, with the padded size that rows calls for. The
// extra term and the addend are absent unless given.
inline PointwiseSum pointwise_sum_into (float* output, int64_t output_stride, int rows, int frames, const Taps& main,
                                        const float* bias, const Taps& extra = {}, const float* addend = nullptr,
                                        int64_t addend_stride = 0) noexcept
{
    return { .main = main,
             .extra = extra,
             .bias = bias,
             .addend = addend,
             .addend_stride = addend_stride,
             .output = output,
             .output_stride = output_stride,
             .rows = rows,
             .padded_rows = padded_rows (rows),
             .frames = frames };
}

} // namespace nam::kernels
