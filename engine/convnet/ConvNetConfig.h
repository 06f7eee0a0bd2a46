#pragma once

#include "engine/ModelConfig.h"
#include "engine/activations/Activation.h"

namespace nam::convnet
{

// The "config" object of a "ConvNet" file.
class ConvNetConfig : public ModelConfig
{
public:
    // Builds the ConvNet; throws the shape, activation and weight-count errors.
    std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) override;

    int channels = 0;
    std::vector<int> dilations;
    bool batchnorm = false;
    activations::ActivationConfig activation;
    int groups = 1;
    int in_channels = 1;
    int out_channels = 1;
};

// The parser registered under "ConvNet": reads the keys in table order.
std::unique_ptr<ModelConfig> parse_convnet_config (const nlohmann::json& config, double expected_sample_rate);

} // namespace nam::convnet
