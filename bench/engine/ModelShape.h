#pragma once

// Multiply-adds per sample of a model, counted from its ".nam" config (activations and
// other element-wise work are not counted).

#include <nlohmann/json.hpp>

namespace bench
{

// Throws for architectures it does not know.
double multiplyAddsPerSample (const nlohmann::json& modelObject);

} // namespace bench
