/*
 * Turns the JSON config into a ConvNetConfig, whose create later builds the network from the
 * weights. Parsing checks presence and JSON types; channel counts and weight totals are judged on
 * construction.
 */
#include "ConvNetConfig.h"

#include "ConvNet.h"

#include <stdexcept>

namespace nam::convnet
{
namespace
{
// A required key; a config that is no object fails with the library's own error.
const nlohmann::json& required (const nlohmann::json& config, const char* key)
{
    if (! config.is_object())
        return config[key];
    // Tested first so that the error names the missing key in this parser's own words, instead of
    // at() throwing the library's.
    if (! config.contains (key))
        throw std::runtime_error (std::string ("ConvNet config is missing \"") + key + "\"");
    return config.at (key);
}
} // namespace

std::unique_ptr<ModelConfig> parse_convnet_config (const nlohmann::json& config, double)
{
    auto parsed = std::make_unique<ConvNetConfig>();
    parsed->channels = required (config, "channels").get<int>();
    parsed->dilations = required (config, "dilations").get<std::vector<int>>();
    parsed->batchnorm = required (config, "batchnorm").get<bool>();
    parsed->activation = activations::parse_activation_config (required (config, "activation"));
    // The default applies when the key is absent; a present value of the wrong type, null
    // included, still throws.
    parsed->groups = config.value ("groups", 1);
    parsed->in_channels = config.value ("in_channels", 1);
    parsed->out_channels = config.value ("out_channels", 1);
    return parsed;
}

std::unique_ptr<DSP> ConvNetConfig::create (std::vector<float> weights, double expected_sample_rate)
{
    // ConvNet takes a non-const reference, which this call's own by-value vector can bind to.
    return std::make_unique<ConvNet> (in_channels, out_channels, channels, dilations, batchnorm, activation, groups, weights,
                                      expected_sample_rate);
}

} // namespace nam::convnet
