#pragma once

// The classic WaveNet (ClassicFrameNetwork.h) over a block of frames in one wide kernel,
// layer after layer, each layer in tiles of frames that keep their accumulators in
// registers:
//
//   conv tile:   a = bias + mixin * input + W0 x[t - 2d] + W1 x[t - d] + W2 x[t]
//   activation:  z = tanh (a);  head += z
//   layer1x1:    x_next = x + layer1x1_bias + L * z   (into the next layer's history)
//
// The tanh is the longest chain of the layer (about seventy cycles from input to
// result): run as one chain over a tile, it holds the out-of-order window and runs at
// about twenty cycles a vector, alone. The kernel therefore runs it in its four stages
// (engine/activations/VectorMathAvx2.h), the state between them in memory, spread over
// the convolution steps of the tile after it; the tile's layer1x1 follows that
// convolution. (Whole tanh calls between the steps were slower: they made the compiler
// spill accumulators whose chains have no slack.) The tile after the last one of a layer
// is the next layer's first: it reads only frames that the earlier tiles of the layer
// before have finished, as long as a layer has two tiles; with one, each tile finishes
// before the next starts.
//
// Every layer's z is added to the head sum in layer order, frame by frame, and array 1's
// head sum starts from array 0's head output, as the general road does.

#include "ClassicFrameNetwork.h"

namespace nam::kernels
{

// What the block kernel works in besides the histories, each
// holding at least `frames` columns.
struct ClassicBlockScratch
{
    float* input;        // 1 row: the block's input in float
    float* head0;        // 16 rows: array 0's head sum
    float* head1;        // 8 rows: array 1's head sum
    float* array0_output; // 16 rows: array 0's last layer output
};

} // namespace nam::kernels
