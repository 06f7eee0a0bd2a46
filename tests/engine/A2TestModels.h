#pragma once

// A2 configs and seeded A2 weight lists for the A2 shape and fast-model tests.

#include "engine/a2/A2FastModel.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace enginetest
{

using json = nlohmann::json;
using nam::wavenet::a2_fast::a2_dilations;
using nam::wavenet::a2_fast::a2_kernel_sizes;
using nam::wavenet::a2_fast::a2_layer_count;

// The layer array of an A2 config as a trainer writes it.
inline json a2LayerArray (int channels)
{
    json activation = json::array();
    json gating = json::array();
    for (int layer = 0; layer < a2_layer_count; ++layer)
    {
        activation.push_back ({ { "type", "LeakyReLU" }, { "negative_slope", 0.01 } });
        gating.push_back ("none");
    }
    return json {
        { "input_size", 1 },
        { "condition_size", 1 },
        { "channels", channels },
        { "bottleneck", channels },
        { "head", { { "out_channels", 1 }, { "kernel_size", 16 }, { "bias", true } } },
        { "kernel_sizes", a2_kernel_sizes },
        { "dilations", a2_dilations },
        { "activation", activation },
        { "gating_mode", gating },
        { "layer1x1", { { "active", true }, { "groups", 1 } } },
        { "head1x1", { { "active", false }, { "out_channels", channels }, { "groups", 1 } } },
        { "groups_input", 1 },
        { "groups_input_mixin", 1 },
    };
}

inline json a2Config (int channels)
{
    return json { { "layers", json::array ({ a2LayerArray (channels) }) }, { "head_scale", 0.02 } };
}

inline size_t a2WeightCount (int channels)
{
    size_t count = static_cast<size_t> (channels); // rechannel
    for (int kernelSize : a2_kernel_sizes)
        count += static_cast<size_t> (kernelSize * channels * channels + 3 * channels + channels * channels);
    return count + 16 * static_cast<size_t> (channels) + 2; // head conv, its bias, head_scale
}

// Seeded weights in the order the models read them. Each kind is scaled by its fan-in
// so that the residual stays near unit level through the 23 layers and the output is
// well-conditioned for relative comparisons.
inline std::vector<float> a2Weights (int channels, unsigned seed)
{
    std::mt19937 generator (seed);
    const auto uniform = [&generator] (float scale) {
        const float unit = static_cast<float> (generator() >> 8) / static_cast<float> (1u << 24); // [0, 1)
        return scale * (2.0f * unit - 1.0f);
    };
    std::vector<float> weights;
    const auto append = [&] (int count, float scale) {
        for (int i = 0; i < count; ++i)
            weights.push_back (uniform (scale));
    };
    const float ch = static_cast<float> (channels);

    append (channels, 1.0f);
    for (int kernelSize : a2_kernel_sizes)
    {
        append (kernelSize * channels * channels, 1.2f / std::sqrt (static_cast<float> (kernelSize) * ch));
        append (channels, 0.1f);                              // conv bias
        append (channels, 0.5f);                              // input mixin
        append (channels * channels, 0.6f / std::sqrt (ch));  // layer1x1
        append (channels, 0.1f);                              // layer1x1 bias
    }
    append (16 * channels, 1.0f / std::sqrt (16.0f * ch));
    append (1, 0.1f);              // head bias
    weights.push_back (0.5f);      // head_scale
    return weights;
}

} // namespace enginetest
