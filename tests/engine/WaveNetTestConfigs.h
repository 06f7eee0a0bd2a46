#pragma once

// Hand-written WaveNet configs for the reader and model tests.

#include "EngineTestUtils.h"

#include "engine/ModelFactory.h"

#include <regex>

namespace enginetest
{

// One small layer array in the legacy head form: 1 -> 2 channels, two layers.
inline json smallLayerArray()
{
    return json { { "input_size", 1 },    { "condition_size", 1 }, { "channels", 2 },  { "head_size", 1 }, { "head_bias", true },
                  { "kernel_size", 2 },   { "dilations", { 1, 2 } }, { "activation", "Tanh" } };
}

inline json smallConfig()
{
    return json { { "layers", json::array ({ smallLayerArray() }) }, { "head_scale", 0.5 } };
}

// The number of weights a WaveNet config consumes, read from the engine's own
// "too many weights" message.
inline size_t wavenetWeightCount (const json& config)
{
    const auto message = thrownMessage ([&] { nam::create_dsp_from_json (modelObject ("WaveNet", config, std::vector<float> (200000, 0.0f))); });
    std::smatch match;
    if (! std::regex_search (message, match, std::regex ("assigned ([0-9]+) weights")))
        throw std::runtime_error ("unexpected message: " + message);
    return static_cast<size_t> (std::stoul (match[1]));
}

// Seeded weights of small magnitude (uniform in +-scale).
inline std::vector<float> seededWeights (size_t count, unsigned seed, float scale = 0.3f)
{
    std::vector<float> weights (count);
    unsigned state = seed * 747796405u + 2891336453u;
    for (auto& w : weights)
    {
        state = state * 1664525u + 1013904223u;
        w = scale * (2.0f * static_cast<float> (state >> 8) / static_cast<float> (1u << 24) - 1.0f);
    }
    return weights;
}

inline std::unique_ptr<nam::DSP> buildWaveNet (const json& config, unsigned seed = 7)
{
    return nam::create_dsp_from_json (modelObject ("WaveNet", config, seededWeights (wavenetWeightCount (config), seed)));
}

} // namespace enginetest
