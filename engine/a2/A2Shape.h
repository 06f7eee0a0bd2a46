#pragma once

// Recognises the A2 WaveNet shape in a "config" object and builds the configuration
// that runs it on the fast model (A2FastModel.h) in place of the general WaveNet.

#include "engine/ModelConfig.h"

#include <memory>

namespace nam::wavenet::a2_fast
{

// True when config has the A2 shape; then stores its channel count (3 or 8) through
// channels_out unless that is null. Stores nothing on false. Raises only the JSON
// library's type errors (e.g. when the layer array is not an object).
bool matches_a2_shape (const nlohmann::json& config, int* channels_out);

// The fast configuration for an A2 config; throws "create_a2_fast_config: config does
// not match A2 shape" for any other config.
std::unique_ptr<ModelConfig> create_a2_fast_config (const nlohmann::json& config);

} // namespace nam::wavenet::a2_fast
