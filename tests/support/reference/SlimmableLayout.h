#pragma once

#include "reference/WaveNetParams.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace reference
{
// The slimmable reading of a WaveNet config: which channel counts each layer
// array may run with, the rule from a size in [0, 1] to counts, and the
// slicing of the full model into an ordinary WaveNet of the chosen counts.
class SlimmableLayout
{
public:
    // True when some layer array has a "slimmable" object whose "method" is
    // "slice_channels_uniform" (the first non-empty method decides; another one throws).
    static bool routesHere(const nlohmann::json& config);

    // Reads and checks a slimmable config; throws std::runtime_error.
    explicit SlimmableLayout(const nlohmann::json& config);

    // One count per array: entry min(n - 1, floor(n * size)) of its allowed list
    // (negative indices clamp to 0; NaN throws std::invalid_argument).
    std::vector<int> channelsForSize(double size) const;
    // j / n for every array with n >= 2 allowed counts, j = 1 .. n - 1, sorted, unique.
    std::vector<double> availableSizes() const;
    std::vector<int> fullChannels() const;

    // The model object of the plain WaveNet that the slimmable model runs with
    // `channels`: reduced config (no "slimmable" keys) and sliced weights.
    // `modelObject` is the whole slimmable model object with its weights.
    nlohmann::json slicedModelObject(const nlohmann::json& modelObject, const std::vector<int>& channels) const;

    // The WaveNet config inside (the "model" member when the config wraps one).
    const nlohmann::json& waveNetConfig() const { return config_; }

private:
    nlohmann::json config_;
    WaveNetParams params_;
    std::vector<std::vector<int>> allowed_;
};
} // namespace reference
