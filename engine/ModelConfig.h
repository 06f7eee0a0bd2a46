#pragma once

#include "DSP.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nam
{

// The parsed configuration of one architecture. A configuration serves one `create`.
class ModelConfig
{
public:
    virtual ~ModelConfig() = default;

    // Takes the flat weight list over, builds the network and reads its weights.
    virtual std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) = 0;
};

// Reads an architecture's "config" value (read only); never returns null.
using ConfigParserFunction = std::function<std::unique_ptr<ModelConfig> (const nlohmann::json& config, double expected_sample_rate)>;

// The gathered model object of a ".nam" file or of a nested model.
struct ModelData
{
    std::string version;
    std::string architecture;
    nlohmann::json config;
    nlohmann::json metadata;
    std::vector<float> weights;
    double expected_sample_rate = -1.0;
};

} // namespace nam
