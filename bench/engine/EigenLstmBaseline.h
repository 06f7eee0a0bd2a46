#pragma once

// Plain Eigen LSTMs written with care, the yardsticks for the engine's LSTM kernels: the
// same model (layers of 4H x (I + H) gate weights in the file's row order, gates in the
// order input, forget, candidate, output, a linear head), each frame one matrix-vector
// product per layer into pre-sized vectors (noalias, so nothing is allocated) and the
// gate activations as Eigen's vectorised array functions. Both read the same flat
// weight list as nam::lstm::LSTM, so they run the same model file.
//
// EigenLstmBaseline sizes everything at run time; FixedSizeEigenLstm<H> has the hidden
// size (and so every matrix and vector) fixed at compile time, which lets Eigen unroll
// the products.

#include <Eigen/Dense>

#include <stdexcept>
#include <utility>
#include <vector>

namespace bench
{

namespace lstmbaseline
{

// Reads the flat weight list front to back.
class WeightReader
{
public:
    explicit WeightReader (const std::vector<float>& weightList) : weights (weightList) {}

    float next()
    {
        if (position == weights.size())
            throw std::runtime_error ("EigenLstmBaseline: weight list too short");
        return weights[position++];
    }

private:
    const std::vector<float>& weights;
    size_t position = 0;
};

// One layer's weights and state, of any Eigen matrix and vector types; HS is the hidden
// size when it is fixed at compile time, else Eigen::Dynamic.
template <int HS, typename Matrix, typename GateVector, typename JoinedVector, typename HiddenVector>
struct Layer
{
    Matrix weight;      // 4H x (I + H)
    GateVector bias;    // 4H
    JoinedVector xh;    // the layer's input, then its hidden state
    HiddenVector cell;  // H
    GateVector gates;   // 4H

    void read (WeightReader& reader, int input, int hidden)
    {
        for (int r = 0; r < 4 * hidden; ++r)
            for (int c = 0; c < input + hidden; ++c)
                weight (r, c) = reader.next();
        for (int r = 0; r < 4 * hidden; ++r)
            bias (r) = reader.next();
        xh.setZero();
        for (int j = 0; j < hidden; ++j)
            xh (input + j) = reader.next();
        for (int j = 0; j < hidden; ++j)
            cell (j) = reader.next();
        gates.setZero();
    }

    // One frame; the layer's input is already in the head of xh.
    void step (int input, int hidden)
    {
        gates.noalias() = weight * xh;
        gates += bias;
        auto g = gates.array();
        const auto inputGate = g.template segment<HS> (0, hidden).logistic();
        const auto forgetGate = g.template segment<HS> (hidden, hidden).logistic();
        const auto candidate = g.template segment<HS> (2 * hidden, hidden).tanh();
        const auto outputGate = g.template segment<HS> (3 * hidden, hidden).logistic();
        cell.array() = forgetGate * cell.array() + inputGate * candidate;
        xh.template segment<HS> (input, hidden).array() = outputGate * cell.array().tanh();
    }
};

} // namespace lstmbaseline

class EigenLstmBaseline
{
public:
    // Reads a model with one input and one output channel (the head's row and bias last).
    EigenLstmBaseline (int numLayers, int inputSize, int hiddenSize, const std::vector<float>& weights) : hidden (hiddenSize)
    {
        lstmbaseline::WeightReader reader (weights);
        for (int index = 0; index < numLayers; ++index)
        {
            const int input = index == 0 ? inputSize : hiddenSize;
            DynamicLayer layer;
            layer.weight.resize (4 * hiddenSize, input + hiddenSize);
            layer.bias.resize (4 * hiddenSize);
            layer.xh.resize (input + hiddenSize);
            layer.cell.resize (hiddenSize);
            layer.gates.resize (4 * hiddenSize);
            layer.read (reader, input, hiddenSize);
            layers.push_back (std::move (layer));
            inputSizes.push_back (input);
        }
        headWeight.resize (hiddenSize);
        for (int j = 0; j < hiddenSize; ++j)
            headWeight (j) = reader.next();
        headBias = reader.next();
    }

    // Mono in, mono out, any number of frames.
    void process (const double* input, double* output, int frames)
    {
        for (int t = 0; t < frames; ++t)
        {
            layers.front().xh (0) = static_cast<float> (input[t]);
            for (size_t index = 0; index < layers.size(); ++index)
            {
                if (index > 0)
                    layers[index].xh.head (hidden) = layers[index - 1].xh.tail (hidden);
                layers[index].step (inputSizes[index], hidden);
            }
            output[t] = static_cast<double> (headWeight.dot (layers.back().xh.tail (hidden)) + headBias);
        }
    }

private:
    using DynamicLayer = lstmbaseline::Layer<Eigen::Dynamic, Eigen::MatrixXf, Eigen::VectorXf, Eigen::VectorXf, Eigen::VectorXf>;

    int hidden;
    std::vector<DynamicLayer> layers;
    std::vector<int> inputSizes;
    Eigen::VectorXf headWeight;
    float headBias = 0.0f;
};

template <int H>
class FixedSizeEigenLstm
{
public:
    // As EigenLstmBaseline, for models of hidden size H and input size 1.
    FixedSizeEigenLstm (int numLayers, const std::vector<float>& weights)
    {
        if (numLayers < 1)
            throw std::runtime_error ("FixedSizeEigenLstm: needs a layer");
        lstmbaseline::WeightReader reader (weights);
        first.read (reader, 1, H);
        rest.resize (static_cast<size_t> (numLayers - 1));
        for (auto& layer : rest)
            layer.read (reader, H, H);
        for (int j = 0; j < H; ++j)
            headWeight (j) = reader.next();
        headBias = reader.next();
    }

    void process (const double* input, double* output, int frames)
    {
        for (int t = 0; t < frames; ++t)
        {
            first.xh (0) = static_cast<float> (input[t]);
            first.step (1, H);
            if (rest.empty())
            {
                output[t] = static_cast<double> (headWeight.dot (first.xh.template tail<H>()) + headBias);
                continue;
            }
            rest.front().xh.template head<H>() = first.xh.template tail<H>();
            rest.front().step (H, H);
            for (size_t index = 1; index < rest.size(); ++index)
            {
                rest[index].xh.template head<H>() = rest[index - 1].xh.template tail<H>();
                rest[index].step (H, H);
            }
            output[t] = static_cast<double> (headWeight.dot (rest.back().xh.template tail<H>()) + headBias);
        }
    }

private:
    template <int I>
    using FixedLayer = lstmbaseline::Layer<H, Eigen::Matrix<float, 4 * H, I + H>, Eigen::Matrix<float, 4 * H, 1>,
                                           Eigen::Matrix<float, I + H, 1>, Eigen::Matrix<float, H, 1>>;

    FixedLayer<1> first;
    std::vector<FixedLayer<H>, Eigen::aligned_allocator<FixedLayer<H>>> rest;
    Eigen::Matrix<float, H, 1> headWeight;
    float headBias = 0.0f;
};

} // namespace bench
