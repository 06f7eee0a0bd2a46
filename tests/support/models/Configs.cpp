/*
 * Builds the JSON "config" part of test models as plain values: each function returns a new object
 * and shares no state with the others. A WaveNet config is put together in steps: layerArray gives
 * an array, the caller may edit it or pass it through makeSlimmable, and waveNetConfig wraps the
 * result. containerConfig sits one level higher, since its entries hold whole models rather than
 * configs.
 */
#include "models/Configs.h"

#include <stdexcept>

namespace testmodels
{
using nlohmann::json;

json layerArray(int inputSize, int conditionSize, int channels, int headSize)
{
    // nlohmann::json turns a braced list into an object when every element is a pair starting with
    // a string; {1, 2, 4} has no such pairs and stays an array.
    return {
        {"input_size", inputSize},
        {"condition_size", conditionSize},
        {"channels", channels},
        {"kernel_size", 3},
        {"dilations", {1, 2, 4}},
        {"activation", "Tanh"},
        {"head", {{"out_channels", headSize}, {"kernel_size", 1}, {"bias", true}}},
    };
}

json waveNetConfig(std::vector<json> layerArrays, int inChannels)
{
    json config = {{"layers", layerArrays}, {"head_scale", 0.02}};
    if (inChannels != 1)
        config["in_channels"] = inChannels;
    return config;
}

json a2Config(int channels)
{
    // Other channel counts throw before anything is built.
    if (channels != 3 && channels != 8)
        throw std::invalid_argument("testmodels: the A2 shape has 3 or 8 channels");
    // Both lists need one entry per layer, 23 in each. The two kernels of 15, at indexes 14 and
    // 15, pair with dilations 1 and 13.
    const std::vector<int> kernelSizes{6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 15, 15, 6, 6, 6, 6, 6, 6, 6};
    const std::vector<int> dilations{1, 3, 7, 17, 41, 101, 239, 1, 3, 7, 17, 41, 101, 239,
                                     1, 13, 1, 3, 7, 17, 41, 101, 239};
    json activations = json::array();
    json gatingModes = json::array();
    // Activation and gating are also given per layer, so their length follows dilations.
    for (std::size_t i = 0; i < dilations.size(); ++i)
    {
        activations.push_back({{"type", "LeakyReLU"}, {"negative_slope", 0.01}});
        gatingModes.push_back("none");
    }
    json array = {
        {"input_size", 1},
        {"condition_size", 1},
        {"channels", channels},
        {"bottleneck", channels},
        {"kernel_sizes", kernelSizes},
        {"dilations", dilations},
        {"activation", activations},
        {"gating_mode", gatingModes},
        {"groups_input", 1},
        {"groups_input_mixin", 1},
        {"layer1x1", {{"active", true}, {"groups", 1}}},
        {"head1x1", {{"active", false}, {"out_channels", channels}, {"groups", 1}}},
        {"head", {{"out_channels", 1}, {"kernel_size", 16}, {"bias", true}}},
    };
    // json::array keeps the single entry inside a list; plain braces around one json value may be
    // read as a copy of it.
    return {{"layers", json::array({array})}, {"head_scale", 0.02}};
}

json classicWaveNetConfig()
{
    const std::vector<int> dilations{1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
    json first = {
        {"input_size", 1}, {"condition_size", 1}, {"channels", 16}, {"head_size", 8},
        {"kernel_size", 3}, {"dilations", dilations}, {"activation", "Tanh"}, {"gated", false},
        {"head_bias", false},
    };
    // Two sizes must match the first array: input_size 16 is its channels, and channels 8 is its
    // head_size.
    json second = {
        {"input_size", 16}, {"condition_size", 1}, {"channels", 8}, {"head_size", 1},
        {"kernel_size", 3}, {"dilations", dilations}, {"activation", "Tanh"}, {"gated", false},
        {"head_bias", true},
    };
    return {{"layers", json::array({first, second})}, {"head_scale", 0.02}};
}

// The array is taken by value, so the caller's copy stays unmarked; an earlier "slimmable" entry
// is replaced.
json makeSlimmable(json array, const std::vector<int>& allowedChannels)
{
    json slimmable = {{"method", "slice_channels_uniform"}};
    if (!allowedChannels.empty())
        slimmable["kwargs"] = {{"allowed_channels", allowedChannels}};
    array["slimmable"] = slimmable;
    return array;
}

json lstmConfig(int numLayers, int hiddenSize, int inChannels, int outChannels)
{
    // "input_size" is written even for one channel; with two inputs, both it and "in_channels" are
    // 2.
    json config = {{"num_layers", numLayers}, {"input_size", inChannels}, {"hidden_size", hiddenSize}};
    if (inChannels != 1)
        config["in_channels"] = inChannels;
    if (outChannels != 1)
        config["out_channels"] = outChannels;
    return config;
}

json convNetConfig(int channels, const std::vector<int>& dilations, bool batchnorm, const json& activation,
                   int groups, int inChannels, int outChannels)
{
    json config = {{"channels", channels}, {"dilations", dilations}, {"batchnorm", batchnorm},
                   {"activation", activation}};
    if (groups != 1)
        config["groups"] = groups;
    if (inChannels != 1)
        config["in_channels"] = inChannels;
    if (outChannels != 1)
        config["out_channels"] = outChannels;
    return config;
}

json containerConfig(const std::vector<std::pair<double, json>>& submodels)
{
    // Starting from an array makes an empty list come out as [] and not null. Entries keep the
    // caller's order; nothing is sorted here.
    json list = json::array();
    for (const auto& [maxValue, model] : submodels)
        list.push_back({{"max_value", maxValue}, {"model", model}});
    return {{"submodels", list}};
}
} // namespace testmodels
