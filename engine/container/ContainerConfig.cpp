/*
 * Turns a JSON object listing submodels into one container model. Parsing only stores the JSON;
 * create later builds the submodels in listed order and hands them over together with the sample
 * rate.
 */
#include "ContainerConfig.h"

#include "ContainerModel.h"

#include "engine/ModelFactory.h"

#include <stdexcept>

namespace nam::container
{

ContainerConfig::ContainerConfig (nlohmann::json config_) : config (std::move (config_))
{
}

std::unique_ptr<DSP> ContainerConfig::create (std::vector<float>, double expected_sample_rate)
{
    // A config that is not an object yields end(), so the next test rejects it before found is
    // dereferenced.
    const auto found = config.is_object() ? config.find ("submodels") : config.end();
    if (found == config.end() || ! found->is_array() || found->empty())
        throw std::runtime_error ("SlimmableContainer: 'submodels' must be a non-empty array");

    std::vector<Submodel> submodels;
    for (const auto& element : *found)
    {
        // at throws when a key is absent, and the submodels built so far are then released with
        // the vector.
        const auto& maxValue = element.at ("max_value");
        const auto& model = element.at ("model");
        submodels.push_back ({ maxValue.get<double>(), create_dsp_from_json (model) });
    }
    return std::make_unique<ContainerModel> (std::move (submodels), expected_sample_rate);
}

std::unique_ptr<ModelConfig> parse_container_config (const nlohmann::json& config, double)
{
    return std::make_unique<ContainerConfig> (config);
}

} // namespace nam::container
