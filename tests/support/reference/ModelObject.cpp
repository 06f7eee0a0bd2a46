/*
 * Extracts the top-level fields of a JSON model object. The sample rate is optional and falls back
 * to -1, while missing weights, architecture or config throw std::runtime_error; a present value
 * of the wrong type throws too.
 */
#include "reference/ModelObject.h"

#include <stdexcept>
#include <string>

namespace reference
{
std::vector<double> readWeightList(const nlohmann::json& modelObject)
{
    if (!modelObject.is_object() || !modelObject.contains("weights"))
        throw std::runtime_error("reference: model object has no \"weights\"");
    const nlohmann::json& list = modelObject.at("weights");
    if (!list.is_array())
        throw std::runtime_error("reference: \"weights\" must be an array");
    std::vector<double> weights;
    weights.reserve(list.size());
    for (const nlohmann::json& value : list)
    {
        // JSON booleans do not count as numbers in this library, so they need their own branch.
        // Numbers pass through float before widening: 0.1 becomes about 0.10000000149.
        if (value.is_boolean())
            weights.push_back(value.get<bool>() ? 1.0 : 0.0);
        else if (value.is_number())
            weights.push_back(static_cast<double>(value.get<float>()));
        else
            throw std::runtime_error("reference: a weight is neither a number nor a boolean");
    }
    return weights;
}

double readSampleRate(const nlohmann::json& modelObject)
{
    if (!modelObject.is_object() || !modelObject.contains("sample_rate"))
        return -1.0;
    return modelObject.at("sample_rate").get<double>();
}

std::string readArchitecture(const nlohmann::json& modelObject)
{
    if (!modelObject.is_object() || !modelObject.contains("architecture"))
        throw std::runtime_error("reference: model object has no \"architecture\"");
    return modelObject.at("architecture").get<std::string>();
}

// The reference points into modelObject, which must outlive its use.
const nlohmann::json& readConfig(const nlohmann::json& modelObject)
{
    if (!modelObject.is_object() || !modelObject.contains("config"))
        throw std::runtime_error("reference: model object has no \"config\"");
    return modelObject.at("config");
}
} // namespace reference
