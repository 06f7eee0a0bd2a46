#pragma once

#include "engine/ModelConfig.h"

namespace nam::lstm
{

// The "config" object of an "LSTM" file.
class LSTMConfig : public ModelConfig
{
public:
    // Builds the LSTM; throws for channel counts below 1 and wrong weight counts.
    std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) override;

    int num_layers = 0;
    int input_size = 0;
    int hidden_size = 0;
    int in_channels = 1;
    int out_channels = 1;
};

// The parser registered under "LSTM": reads the keys, validates nothing else.
std::unique_ptr<ModelConfig> parse_lstm_config (const nlohmann::json& config, double expected_sample_rate);

} // namespace nam::lstm
