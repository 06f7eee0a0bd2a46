#pragma once

// The configuration of a "SlimmableContainer" model file: several complete model
// objects of different sizes, each with the size threshold it serves.

#include "engine/ModelConfig.h"

namespace nam::container
{

class ContainerConfig : public ModelConfig
{
public:
    explicit ContainerConfig (nlohmann::json config);

    // Builds every submodel from its model object, then the container; the weight list
    // is not read. Throws "SlimmableContainer: 'submodels' must be a non-empty array",
    // the container's checks, the JSON library's and the submodels' own errors.
    std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) override;

private:
    nlohmann::json config;
};

// The parser registered under "SlimmableContainer"; it only copies, create checks.
std::unique_ptr<ModelConfig> parse_container_config (const nlohmann::json& config, double expected_sample_rate);

} // namespace nam::container
