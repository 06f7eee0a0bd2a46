#pragma once

// Batch normalisation of a ConvNet block, folded at load time into one scale and one
// offset per channel, so that processing is y = x * scale + loc.

#include <Eigen/Dense>

#include <vector>

namespace nam::convnet
{

class BatchNorm
{
public:
    BatchNorm() = default;

    // Reads running mean, running variance, weight and bias (channels values each), then
    // epsilon, and folds them in single precision: scale = weight / sqrt(variance + epsilon),
    // loc = bias - scale * mean. [loader thread]
    BatchNorm (int channels, std::vector<float>::iterator& weights);

    // How many values the constructor reads.
    static size_t weight_count (int channels) { return 4 * static_cast<size_t> (channels) + 1; }

    // data holds whole columns of scale.size() rows; each value v becomes v * scale + loc.
    // [audio thread]
    void apply (float* data, int num_frames) const;

    const Eigen::VectorXf& get_scale() const { return scale; }
    const Eigen::VectorXf& get_loc() const { return loc; }

private:
    Eigen::VectorXf scale;
    Eigen::VectorXf loc;
};

} // namespace nam::convnet
