#pragma once

#include <nlohmann/json.hpp>

#include <vector>

namespace reference
{
// The "weights" list of a model object, each value rounded to float as a model
// file's weights are (booleans read as 1 and 0); throws when the key is missing.
std::vector<double> readWeightList(const nlohmann::json& modelObject);
// The "sample_rate" of a model object, or -1 when it has none.
double readSampleRate(const nlohmann::json& modelObject);
// The "architecture" string; throws when missing.
std::string readArchitecture(const nlohmann::json& modelObject);
// The "config" value; throws when missing.
const nlohmann::json& readConfig(const nlohmann::json& modelObject);
} // namespace reference
