/*
 * Runs stacked LSTM layers and a linear head over a whole signal, one frame at a time. The
 * constructor validates the sizes and consumes the weights layer by layer, then the head, so its
 * order of reads defines the weight list. Each run copies the stored initial states into local
 * vectors and advances only those copies, which keeps the model const and makes repeated runs
 * independent. With no layers, the input is passed through and the head is not applied.
 */
#include "reference/Lstm.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace reference
{
namespace
{
double sigmoid(double v)
{
    return 1.0 / (std::exp(-v) + 1.0);
}

// Unpacks a run of rows * columns values stored row by row: with 3 columns, the element at row 1,
// column 2 is value 5.
std::vector<std::vector<double>> takeMatrix(WeightReader& reader, int rows, int columns, WeightRole role,
                                            const std::string& name, bool scalesOutput = false)
{
    const std::vector<double> values =
        reader.take(static_cast<std::size_t>(rows) * columns, role, columns, name, scalesOutput);
    std::vector<std::vector<double>> matrix(rows, std::vector<double>(columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            matrix[r][c] = values[static_cast<std::size_t>(r) * columns + c];
    return matrix;
}

int requiredInt(const nlohmann::json& config, const char* key)
{
    if (!config.contains(key))
        throw std::runtime_error(std::string("reference: LSTM config lacks \"") + key + "\"");
    return config.at(key).get<int>();
}
} // namespace

Lstm::Lstm(const nlohmann::json& config, WeightReader& reader, double expectedSampleRate)
    : Model(expectedSampleRate)
{
    if (!config.is_object())
        throw std::runtime_error("reference: LSTM config must be an object");
    const int numLayers = requiredInt(config, "num_layers");
    const int inputSize = requiredInt(config, "input_size");
    hiddenSize_ = requiredInt(config, "hidden_size");
    inChannels_ = config.value("in_channels", 1);
    outChannels_ = config.value("out_channels", 1);
    if (inChannels_ < 1 || outChannels_ < 1)
        throw std::runtime_error("reference: LSTM channel counts must be positive");
    // The model's input vector has input_size entries of which in_channels are filled.
    if (inputSize != inChannels_)
        throw std::runtime_error("reference: LSTM input_size must equal in_channels");
    // The hidden size matters only when a layer exists, so a model without layers may state zero
    // or less.
    if (numLayers >= 1 && hiddenSize_ < 1)
        throw std::runtime_error("reference: LSTM hidden_size must be positive");

    const int h = hiddenSize_;
    for (int l = 0; l < numLayers; ++l)
    {
        Layer layer;
        // Layers after the first take the hidden vector of the layer below as input, hence H
        // entries instead of input_size.
        layer.inputSize = l == 0 ? inputSize : h;
        const std::string name = "layer" + std::to_string(l);
        layer.gateWeight = takeMatrix(reader, 4 * h, layer.inputSize + h, WeightRole::RecurrentKernel,
                                      name + ".gate_weight");
        layer.gateBias = reader.take(4 * static_cast<std::size_t>(h), WeightRole::RecurrentBias, 1, name + ".gate_bias");
        layer.initialHidden = reader.take(h, WeightRole::InitialState, 1, name + ".initial_hidden");
        layer.initialCell = reader.take(h, WeightRole::InitialState, 1, name + ".initial_cell");
        layers_.push_back(std::move(layer));
    }
    // A non-positive hidden size is possible here only without layers; clamping it to 0 gives a
    // head with no columns. The head bias is still read in that case.
    headWeight_ = takeMatrix(reader, outChannels_, std::max(h, 0), WeightRole::OutputKernel, "head.weight", true);
    headBias_ = reader.take(outChannels_, WeightRole::OutputBias, 1, "head.bias", true);
}

int Lstm::warmUpSampleCount() const
{
    // Half a second of samples, truncated: 48000 gives 24000. An unstated rate of -1 truncates to
    // 0 and reports 1, as the result is never below 1.
    const int t = static_cast<int>(expectedSampleRate() * 0.5);
    return t >= 2 ? t : 1;
}

Signal Lstm::run(const Signal& input) const
{
    const std::size_t frames = frameCount(input);
    Signal output = zeroSignal(outChannels_, frames);
    const int h = hiddenSize_;

    std::vector<std::vector<double>> hidden;
    std::vector<std::vector<double>> cell;
    for (const Layer& layer : layers_)
    {
        hidden.push_back(layer.initialHidden);
        cell.push_back(layer.initialCell);
    }

    for (std::size_t t = 0; t < frames; ++t)
    {
        if (layers_.empty())
        {
            // Only the channels both sides have are copied; further outputs keep their zeros from
            // zeroSignal.
            for (int k = 0; k < std::min(inChannels_, outChannels_); ++k)
                output[k][t] = input[k][t];
            continue;
        }
        std::vector<double> x(inChannels_);
        for (int k = 0; k < inChannels_; ++k)
            x[k] = input[k][t];
        for (std::size_t l = 0; l < layers_.size(); ++l)
        {
            const Layer& layer = layers_[l];
            std::vector<double> xh = x;
            xh.insert(xh.end(), hidden[l].begin(), hidden[l].end());
            std::vector<double> gates(4 * static_cast<std::size_t>(h));
            // All four gates are computed from the previous frame's hidden state before it is
            // overwritten below. Rows 0..h-1 are the input gate, then forget, candidate and
            // output; with h = 2 the output gate is rows 6 and 7.
            for (int r = 0; r < 4 * h; ++r)
            {
                double sum = layer.gateBias[r];
                for (std::size_t c = 0; c < xh.size(); ++c)
                    sum += layer.gateWeight[r][c] * xh[c];
                gates[r] = sum;
            }
            for (int j = 0; j < h; ++j)
                cell[l][j] = sigmoid(gates[h + j]) * cell[l][j] + sigmoid(gates[j]) * std::tanh(gates[2 * h + j]);
            // Needs the cell state already updated for this frame, so it must stay after the loop
            // above.
            for (int j = 0; j < h; ++j)
                hidden[l][j] = sigmoid(gates[3 * h + j]) * std::tanh(cell[l][j]);
            // Feeds the next layer within the same frame; after the last layer, x holds what the
            // head reads.
            x = hidden[l];
        }
        for (int k = 0; k < outChannels_; ++k)
        {
            double sum = headBias_[k];
            for (int j = 0; j < h; ++j)
                sum += headWeight_[k][j] * x[j];
            output[k][t] = sum;
        }
    }
    return output;
}
} // namespace reference
