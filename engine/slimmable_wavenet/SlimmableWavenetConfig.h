#pragma once

// The configuration of a WaveNet model file with slimmable layer arrays: the whole
// "config" object, read when the model is created.

#include "engine/ModelConfig.h"

namespace nam::slimmable_wavenet
{

class SlimmableWavenetConfig : public ModelConfig
{
public:
    SlimmableWavenetConfig (nlohmann::json config, double expected_sample_rate);

    // Reads the WaveNet config (or its "model" member) and each array's "slimmable"
    // block, then builds the SlimmableWavenet at full size. Throws the reader's, the
    // slimmable checks' and the WaveNet's errors.
    std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) override;

    const nlohmann::json& get_config() const { return config; }

private:
    nlohmann::json config;
    double expected_sample_rate;
};

} // namespace nam::slimmable_wavenet
