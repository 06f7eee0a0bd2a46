/*
 * Picks which kind of model configuration is built from a WaveNet JSON config. The layers are
 * first searched for a slimmable method, then the config is compared with the A2 shape, and the
 * general parser takes what is left. The order matters because a slimmable request wins even when
 * the rest of the config would match A2.
 */
#include "FamilyParser.h"

#include "engine/a2/A2Shape.h"
#include "WaveNetConfig.h"

#include "engine/slimmable_wavenet/SlimmableWavenetConfig.h"

#include <stdexcept>

namespace nam::wavenet
{
namespace
{
// The first array with a non-empty slimmable method decides: true for
// "slice_channels_uniform", an error for any other; false when no array has one.
bool routes_to_slimmable (const nlohmann::json& config)
{
    const auto layers = config.find ("layers");
    if (layers == config.end() || ! layers->is_array())
        return false;

    for (const auto& entry : *layers)
    {
        if (! entry.is_object())
            continue;
        const auto slimmable = entry.find ("slimmable");
        if (slimmable == entry.end() || ! slimmable->is_object())
            continue;
        // value gives the empty string when the key is absent, but throws a JSON type error when
        // the key holds something other than a string.
        const auto method = slimmable->value ("method", std::string());
        if (method.empty())
            continue;
        if (method == "slice_channels_uniform")
            return true;
        throw std::runtime_error ("SlimmableWavenet: unsupported slimmable method '" + method + "'");
    }
    return false;
}
} // namespace

std::unique_ptr<ModelConfig> parse_wavenet_family_config (const nlohmann::json& config, double expected_sample_rate)
{
    if (routes_to_slimmable (config))
        return std::make_unique<slimmable_wavenet::SlimmableWavenetConfig> (config, expected_sample_rate);

    if (a2_fast::matches_a2_shape (config, nullptr))
        return a2_fast::create_a2_fast_config (config);

    return std::make_unique<WaveNetConfig> (parse_wavenet_config (config, expected_sample_rate));
}

} // namespace nam::wavenet
