#pragma once

// Hand-written WaveNet configs for the reader and model tests.

#include "EngineTestUtils.h"

#include "engine/ModelFactory.h"

#include <string>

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
// "too many weights" message ("... assigned <count> weights ..."). Read by hand: g++ 12
// reports std::regex's own internals as maybe uninitialised in the sanitizer builds.
inline size_t wavenetWeightCount (const json& config)
{
    const auto message = thrownMessage ([&] { nam::create_dsp_from_json (modelObject ("WaveNet", config, std::vector<float> (200000, 0.0f))); });
    const std::string before = "assigned ", after = " weights";
    const auto found = message.find (before);
    const auto digits = found == std::string::npos ? found : found + before.size();
    const auto end = digits == std::string::npos ? digits : message.find_first_not_of ("0123456789", digits);
    if (end == std::string::npos || end == digits || message.compare (end, after.size(), after) != 0)
        throw std::runtime_error ("unexpected message: " + message);
    return static_cast<size_t> (std::stoul (message.substr (digits, end - digits)));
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
