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
// result) and has few operations per value, so run by itself over a tile it waits on
// its own latency. The kernel therefore runs the activation of each tile inside the
// convolution of the tile after it, one vector after every few input channels, where the
// multiply-adds fill the cycles it waits; the tile's layer1x1 follows. The tile after
// the last one of a layer is the next layer's first: it reads only frames that the
// earlier tiles of the layer before have finished, as long as a layer has two tiles.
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
