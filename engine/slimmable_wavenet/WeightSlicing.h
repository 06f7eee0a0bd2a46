#pragma once

// Slicing of a WaveNet's flat weight list for a network with fewer channels per layer
// array.
//
// A slimmed array keeps the first rows and columns of every weight matrix that involves
// its channels. The list is walked in the order in which the WaveNet reads it, one
// segment per matrix; each segment keeps the top-left block of a row-major matrix and
// the leading part of its bias. The whole walk is planned first, so a list whose length
// does not fit the plan is refused before a value is read.

#include "engine/wavenet/WaveNetConfig.h"

#include <vector>

namespace nam::slimmable_wavenet
{

// One matrix of the weight list: full_rows rows of full_columns values, then (when bias
// is set) full_rows bias values. The slice keeps kept_rows x kept_columns of it.
struct SliceSegment
{
    int full_columns = 0;
    int full_rows = 0;
    int kept_columns = 0;
    int kept_rows = 0;
    bool bias = false;
};

// Copies the top-left kept_rows x kept_columns block of a row-major matrix (and the first
// kept_rows biases when bias is set) to destination; source advances over all it reads.
void slice_weights (std::vector<float>::const_iterator& source, int full_columns, int full_rows, int kept_columns, int kept_rows,
                    bool bias, std::vector<float>& destination);

// The bottleneck of an array slimmed to `channels`: max(1, channels * B / M) with an
// active layer1x1, else `channels`.
int sliced_bottleneck (const wavenet::LayerArrayParams& array, int channels);

// The segments of the whole weight list for the counts `choice` (one per array), in
// reading order, without the final head_scale value. Throws the slimming limits' runtime
// errors ("SlimmableWavenet: ... not supported") and for a choice that does not name
// one count between 1 and the array's channels for every array.
std::vector<SliceSegment> plan_slices (const std::vector<wavenet::LayerArrayParams>& arrays, const std::vector<int>& choice);

// The weight list of the network slimmed to `choice`, followed by the head_scale value
// that ends the full list. Throws plan_slices' errors, and "SlimmableWavenet: weight
// list holds <n> weights, but slicing expects <m>" when the full list does not have
// exactly the length the plan reads.
std::vector<float> slice_network_weights (const std::vector<wavenet::LayerArrayParams>& arrays, const std::vector<int>& choice,
                                          const std::vector<float>& weights);

} // namespace nam::slimmable_wavenet
