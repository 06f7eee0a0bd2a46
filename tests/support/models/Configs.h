#pragma once

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace testmodels
{
// A WaveNet layer array with the common test defaults: kernel size 3, dilations
// 1, 2, 4, "Tanh", and a "head" object of kernel size 1 with bias. Callers edit it.
nlohmann::json layerArray(int inputSize, int conditionSize, int channels, int headSize);

// A WaveNet config of these layer arrays; "in_channels" is written only when not 1.
nlohmann::json waveNetConfig(std::vector<nlohmann::json> layerArrays, int inChannels = 1);

// The A2 shape with 3 or 8 channels, written so that the fast-path shape test accepts it.
nlohmann::json a2Config(int channels);

// The common two-array WaveNet: 16 then 8 channels, kernel 3, dilations 1 .. 512
// in each array, Tanh, array 0's head of 8 channels feeding array 1, legacy head form.
nlohmann::json classicWaveNetConfig();

// Marks a layer array slimmable with method "slice_channels_uniform"; an empty
// list leaves out "kwargs" (every count from 1 to the array's channels).
nlohmann::json makeSlimmable(nlohmann::json layerArray, const std::vector<int>& allowedChannels);

// An LSTM config; "in_channels"/"out_channels" are written only when not 1.
nlohmann::json lstmConfig(int numLayers, int hiddenSize, int inChannels = 1, int outChannels = 1);

// A ConvNet config; "groups", "in_channels", "out_channels" are written only when not 1.
nlohmann::json convNetConfig(int channels, const std::vector<int>& dilations, bool batchnorm,
                             const nlohmann::json& activation = "Tanh", int groups = 1, int inChannels = 1,
                             int outChannels = 1);

// A SlimmableContainer config of (max_value, complete model object) pairs, smallest first.
nlohmann::json containerConfig(const std::vector<std::pair<double, nlohmann::json>>& submodels);
} // namespace testmodels
