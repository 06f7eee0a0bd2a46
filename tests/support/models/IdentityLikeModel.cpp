#include "models/IdentityLikeModel.h"

#include <vector>

namespace loadertest
{

nlohmann::json identityLikeModel (double sampleRate, int delaySamples)
{
    const bool delayed = delaySamples > 0;
    nlohmann::json layerArray = {
        { "input_size", 1 },
        { "condition_size", 1 },
        { "channels", 1 },
        { "kernel_size", 2 },
        { "dilations", { delayed ? delaySamples : 1 } },
        { "activation", "Hardtanh" },
        { "head", { { "out_channels", 1 }, { "kernel_size", 1 }, { "bias", true } } },
    };
    // Weight order: rechannel; dilated convolution (older tap, then current tap) and its
    // bias; input mixin; layer1x1 and its bias; head kernel and bias; head scale.
    const std::vector<double> weights { 1.0, delayed ? 1.0 : 0.0, delayed ? 0.0 : 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0 };
    return {
        { "version", "0.5.4" },
        { "architecture", "WaveNet" },
        { "config", { { "layers", { layerArray } }, { "head_scale", 1.0 } } },
        { "weights", weights },
        { "sample_rate", sampleRate },
        { "metadata", nlohmann::json::object() },
    };
}

} // namespace loadertest
