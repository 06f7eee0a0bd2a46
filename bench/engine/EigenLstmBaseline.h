#pragma once

// A straightforward Eigen LSTM, the yardstick for the engine's LSTM kernels: the same
// model (layers of 4H x (I + H) gate weights in the file's row order, a linear head),
// written the obvious way with an Eigen matrix-vector product per layer and the
// standard library's single-precision exp and tanh. It reads the same flat weight list
// as nam::lstm::LSTM, so both can run one model file.

#include <Eigen/Dense>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bench
{

class EigenLstmBaseline
{
public:
    // Reads a model with one output channel (the head's one row and bias come last).
    EigenLstmBaseline (int numLayers, int inputSize, int hiddenSize, const std::vector<float>& weights)
    {
        auto position = weights.begin();
        auto next = [&] {
            if (position == weights.end())
                throw std::runtime_error ("EigenLstmBaseline: weight list too short");
            return *position++;
        };
        for (int layer = 0; layer < numLayers; ++layer)
        {
            const int input = layer == 0 ? inputSize : hiddenSize;
            Layer cell;
            cell.inputSize = input;
            cell.weight.resize (4 * hiddenSize, input + hiddenSize);
            for (int r = 0; r < cell.weight.rows(); ++r)
                for (int c = 0; c < cell.weight.cols(); ++c)
                    cell.weight (r, c) = next();
            cell.bias.resize (4 * hiddenSize);
            for (int r = 0; r < cell.bias.size(); ++r)
                cell.bias (r) = next();
            cell.xh = Eigen::VectorXf::Zero (input + hiddenSize);
            for (int j = 0; j < hiddenSize; ++j)
                cell.xh (input + j) = next();
            cell.cell.resize (hiddenSize);
            for (int j = 0; j < hiddenSize; ++j)
                cell.cell (j) = next();
            cell.gates.resize (4 * hiddenSize);
            layers.push_back (std::move (cell));
        }
        headWeight.resize (1, hiddenSize);
        for (int j = 0; j < hiddenSize; ++j)
            headWeight (0, j) = next();
        headBias = next();
    }

    // Mono in, mono out, any number of frames.
    void process (const double* input, double* output, int frames)
    {
        const int h = static_cast<int> (layers.front().cell.size());
        for (int t = 0; t < frames; ++t)
        {
            float x = static_cast<float> (input[t]);
            const float* layerInput = &x;
            for (auto& layer : layers)
            {
                for (int i = 0; i < layer.inputSize; ++i)
                    layer.xh (i) = layerInput[i];
                // Bias first, then the product in place: no temporary, no allocation.
                layer.gates = layer.bias;
                layer.gates.noalias() += layer.weight * layer.xh;
                for (int j = 0; j < h; ++j)
                {
                    layer.cell (j) = sigmoid (layer.gates (h + j)) * layer.cell (j) + sigmoid (layer.gates (j)) * std::tanh (layer.gates (2 * h + j));
                    layer.xh (layer.inputSize + j) = sigmoid (layer.gates (3 * h + j)) * std::tanh (layer.cell (j));
                }
                layerInput = layer.xh.data() + layer.inputSize;
            }
            const auto& last = layers.back();
            output[t] = static_cast<double> (headWeight.row (0).dot (last.xh.tail (h)) + headBias);
        }
    }

private:
    static float sigmoid (float v) { return 1.0f / (std::exp (-v) + 1.0f); }

    struct Layer
    {
        int inputSize = 0;
        Eigen::MatrixXf weight;
        Eigen::VectorXf bias;
        Eigen::VectorXf xh;
        Eigen::VectorXf cell;
        Eigen::VectorXf gates;
    };

    std::vector<Layer> layers;
    Eigen::RowVectorXf headWeight;
    float headBias = 0.0f;
};

} // namespace bench
