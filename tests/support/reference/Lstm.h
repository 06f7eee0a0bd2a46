#pragma once

#include "reference/Model.h"
#include "reference/WeightReader.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace reference
{
// A stack of LSTM layers and a linear head, run sample by sample from the
// hidden and cell states stored in the weight list:
//   i, f, g, o = W [x; h] + b   (gate order input, forget, cell candidate, output)
//   c = sig(f) c + sig(i) tanh(g),  h = sig(o) tanh(c),  y = W_head h_last + b_head
class Lstm : public Model
{
public:
    // Reads the LSTM "config" and its weights; a list longer than needed is accepted
    // (the extra values are unused), a shorter one throws std::runtime_error.
    Lstm(const nlohmann::json& config, WeightReader& reader, double expectedSampleRate);

    int inChannels() const override { return inChannels_; }
    int outChannels() const override { return outChannels_; }
    int receptiveField() const override { return layers_.empty() ? 1 : 0; }
    int warmUpSampleCount() const override;

private:
    struct Layer
    {
        int inputSize = 0;
        std::vector<std::vector<double>> gateWeight; // 4H rows x (I + H) columns
        std::vector<double> gateBias;                // 4H
        std::vector<double> initialHidden;           // H
        std::vector<double> initialCell;             // H
    };

    Signal run(const Signal& input) const override;

    int inChannels_;
    int outChannels_;
    int hiddenSize_;
    std::vector<Layer> layers_;
    std::vector<std::vector<double>> headWeight_; // out x H
    std::vector<double> headBias_;
};
} // namespace reference
