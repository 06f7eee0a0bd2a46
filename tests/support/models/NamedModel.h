#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace testmodels
{
// One catalogue entry: a file-name-safe name and a complete model object.
struct NamedModel
{
    std::string name;
    nlohmann::json model;
};
} // namespace testmodels
