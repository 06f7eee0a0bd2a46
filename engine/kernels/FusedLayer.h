#pragma once

// A WaveNet layer over a block in one wide kernel, with nothing between its stages going
// through a pass of its own. The frames are taken in tiles of fused_layer_tile_frames;
// for every frame t of a tile:
//
//   z[:, t]       = activation (bias + conv taps + input mixin)          (conv, B rows)
//   head[:, t]   += z[:, t]                                              (head, B rows)
//   output[:, t]  = residual[:, t] + layer1x1_bias + W1 * z[:, t]        (layer1x1, C rows)
//
// The activation and the head sum are the convolution tile's epilogue, applied to its
// accumulators before they are stored; the layer1x1 then runs over the tile's z while it
// is still in the first-level cache. The output may be the next layer's history, so that
// no copy of it is made.
//
// It serves layers without gating, FiLM blocks or head1x1, with a dense convolution,
// input mixin and layer1x1 (any row counts).

#include "LayerFrames.h"
#include "PointwiseSum.h"

namespace nam::kernels
{

// Built with designated initialisers, like PointwiseSum.
struct FusedLayer
{
    PointwiseSum conv;         // taps, mixin (extra) and bias; output = z (B rows)
    FusedActivation activation;
    float parameters[4];
    float* head;               // B rows: the array's head accumulator
    int64_t head_stride;
    PointwiseSum layer1x1;     // main = W1 over z, its bias, addend = the layer input; C rows
};

// Frames per tile: z of the tile (B x tile floats) stays well inside the first-level
// cache for B up to 32.
constexpr int fused_layer_tile_frames = 96;

} // namespace nam::kernels
