/*
 * Turns the JSON settings of a model into an LSTMConfig, which later builds the LSTM from them and
 * the weights. Parsing checks only that the values are present and convertible; sizes and the
 * weight count are left to the LSTM constructor, whose exceptions pass through create.
 */
#include "LSTMConfig.h"

#include "LSTM.h"

#include <stdexcept>

namespace nam::lstm
{
namespace
{
// A required number; a config that is no object fails with the library's own error.
int required_int (const nlohmann::json& config, const char* key)
{
    if (! config.is_object())
        return config[key].get<int>();
    // The check comes first so that a missing key is reported by name; a value of the wrong type
    // still throws the library's error.
    if (! config.contains (key))
        throw std::runtime_error (std::string ("LSTM config is missing \"") + key + "\"");
    return config.at (key).get<int>();
}
} // namespace

std::unique_ptr<ModelConfig> parse_lstm_config (const nlohmann::json& config, double)
{
    auto parsed = std::make_unique<LSTMConfig>();
    parsed->num_layers = required_int (config, "num_layers");
    parsed->input_size = required_int (config, "input_size");
    parsed->hidden_size = required_int (config, "hidden_size");
    // The default covers an absent key only; a present value that is no number throws.
    parsed->in_channels = config.value ("in_channels", 1);
    parsed->out_channels = config.value ("out_channels", 1);
    return parsed;
}

std::unique_ptr<DSP> LSTMConfig::create (std::vector<float> weights, double expected_sample_rate)
{
    return std::make_unique<LSTM> (num_layers, input_size, hidden_size, weights, in_channels, out_channels, expected_sample_rate);
}

} // namespace nam::lstm
