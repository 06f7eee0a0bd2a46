#include "FamilyParser.h"

#include "A2Shape.h"
#include "WaveNetConfig.h"

namespace nam::wavenet
{

std::unique_ptr<ModelConfig> parse_wavenet_family_config (const nlohmann::json& config, double expected_sample_rate)
{
    if (a2_fast::matches_a2_shape (config, nullptr))
        return a2_fast::create_a2_fast_config (config);

    return std::make_unique<WaveNetConfig> (parse_wavenet_config (config, expected_sample_rate));
}

} // namespace nam::wavenet
