#pragma once

#include "engine/ModelConfig.h"

namespace nam::wavenet
{

// The parser registered under "WaveNet": routes a config to the slimmable, the A2 fast
// or the general WaveNet family.
std::unique_ptr<ModelConfig> parse_wavenet_family_config (const nlohmann::json& config, double expected_sample_rate);

} // namespace nam::wavenet
