/*
 * Turns the JSON configuration of a slimmable WaveNet into a SlimmableWavenet. create lets the
 * WaveNet reader parse the layers, then goes over the raw JSON again for the allowed counts, and
 * hands both to the constructor, which checks that they fit together.
 */
#include "SlimmableWavenetConfig.h"

#include "SlimmableWavenet.h"

#include "engine/wavenet/WaveNetConfig.h"

#include <stdexcept>

namespace nam::slimmable_wavenet
{
namespace
{
using json = nlohmann::json;

// The counts an array may run with; empty for an array that is not slimmable.
std::vector<int> allowedChannels (const json& layerArray, int channels)
{
    if (! layerArray.is_object())
        return {};
    const auto slimmable = layerArray.find ("slimmable");
    if (slimmable == layerArray.end() || ! slimmable->is_object())
        return {};

    // A block without a method is refused as well, since the default does not match the one
    // supported name.
    const auto method = slimmable->value ("method", std::string());
    if (method != "slice_channels_uniform")
        throw std::runtime_error ("SlimmableWavenet: unsupported slimmable method '" + method + "'");

    const auto kwargs = slimmable->find ("kwargs");
    if (kwargs != slimmable->end() && kwargs->contains ("allowed_channels"))
        return kwargs->at ("allowed_channels").get<std::vector<int>>();

    // Without a list every count is allowed: 4 channels give {1, 2, 3, 4}, ascending and ending at
    // the full count as the constructor demands.
    std::vector<int> every;
    for (int count = 1; count <= channels; ++count)
        every.push_back (count);
    return every;
}
} // namespace

SlimmableWavenetConfig::SlimmableWavenetConfig (nlohmann::json config_, double expected_sample_rate_)
    : config (std::move (config_)), expected_sample_rate (expected_sample_rate_)
{
}

// The rate stored at construction serves the parsing, while the argument goes to the model.
std::unique_ptr<DSP> SlimmableWavenetConfig::create (std::vector<float> weights, double sample_rate)
{
    const json& source = config.is_object() && config.contains ("model") ? config.at ("model") : config;

    // The condition model this reader builds is not kept: every network built from the
    // slimmable model makes its own from the JSON.
    auto parsed = wavenet::parse_wavenet_config (source, expected_sample_rate);

    const auto& layers = source.at ("layers");
    std::vector<std::vector<int>> allowed;
    // The raw and parsed layers are matched by index.
    for (size_t i = 0; i < layers.size(); ++i)
        allowed.push_back (allowedChannels (layers[i], parsed.layers[i].channels));

    // Stays null when the key is absent or null, which build_slimmed_model reads as no condition
    // model.
    json condition;
    if (const auto found = source.find ("condition_dsp"); found != source.end() && ! found->is_null())
        condition = *found;

    return std::make_unique<SlimmableWavenet> (parsed.in_channels, std::move (parsed.layers), std::move (allowed), parsed.head_scale,
                                               parsed.with_head, std::move (condition), std::move (weights), sample_rate);
}

} // namespace nam::slimmable_wavenet
