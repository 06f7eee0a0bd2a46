#pragma once

#include "reference/Activation.h"
#include "reference/Conv.h"
#include "reference/Model.h"
#include "reference/WeightReader.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace reference
{
// Blocks of (kernel-2 dilated convolution, optional batch normalisation folded
// to y = x * w / sqrt(var + eps) + (b - mean * w / sqrt(var + eps)), activation),
// then a pointwise linear head.
class ConvNet : public Model
{
public:
    // Reads the ConvNet "config" and its weights; the list must be exactly as long as needed.
    ConvNet(const nlohmann::json& config, WeightReader& reader, double expectedSampleRate);

    int inChannels() const override { return inChannels_; }
    int outChannels() const override { return outChannels_; }
    int receptiveField() const override { return warmUpSampleCount(); }
    int warmUpSampleCount() const override;

private:
    struct Block
    {
        Conv conv;
        bool batchNorm = false;
        std::vector<double> scale;
        std::vector<double> loc;
    };

    Signal run(const Signal& input) const override;

    int inChannels_;
    int outChannels_;
    Activation activation_;
    std::vector<int> dilations_;
    std::vector<Block> blocks_;
    std::vector<std::vector<double>> headWeight_; // out x channels
    std::vector<double> headBias_;
};
} // namespace reference
