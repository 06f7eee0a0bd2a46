#pragma once

// A whole WaveNet layer, frame by frame, in one wide kernel: what blocks of one frame run
// (they are bound by the latency from one layer to the next, which separate passes
// through memory would lengthen). For every frame t:
//
//   z[:, t]        = activation (bias + conv taps + input mixin)       (conv, B rows)
//   head[:, t]    += z[:, t]                                           (when head is set)
//   output[:, t]   = residual[:, t] + layer1x1_bias + W1 * z[:, t]     (C rows)
//
// It serves layers without gating, FiLM blocks or head1x1, with a dense layer1x1, and
// B and C of the same padded size, at most 32 rows.

#include "PointwiseSum.h"

namespace nam::kernels
{

// The activations the kernel applies itself (a subset of the engine's kinds).
enum class FusedActivation
{
    tanh,
    sigmoid,
    silu,
    fast_tanh,
    softsign,
    relu,
    leaky_relu,      // parameters[0]: the negative slope
    hard_tanh,
    hard_swish,
    leaky_hard_tanh, // parameters: min_val, max_val, min_slope, max_slope
};

// Built like PointwiseSum, with designated initialisers.
struct LayerFrames
{
    PointwiseSum conv;               // taps, mixin (extra) and bias; output = z, rows = B
    FusedActivation activation;
    float parameters[4];
    float* head;           // B rows, or null
    int64_t head_stride;
    const float* layer1x1_weights; // B packed columns of padded C rows
    const float* layer1x1_bias;    // padded C
    const float* residual;          // the layer input, C rows
    int64_t residual_stride;
    float* output;                  // C rows
    int64_t output_stride;
    int channels;                         // C
};

// Largest row count the kernel takes.
constexpr int layer_frames_max_rows = 32;

} // namespace nam::kernels
