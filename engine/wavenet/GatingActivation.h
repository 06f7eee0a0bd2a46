#pragma once

// The two-activation gates of a WaveNet layer. The pre-activation column holds 2B
// values: a (rows 0..B-1) and b (rows B..2B-1); the result goes to the first B rows.

#include "engine/activations/Activation.h"

#include <Eigen/Dense>

namespace nam::wavenet
{

// gated: activation(a) * secondary(b)
class GatingActivation
{
public:
    // Throws std::invalid_argument when channels is below 1.
    GatingActivation (std::shared_ptr<activations::Activation> activation, std::shared_ptr<activations::Activation> secondary, int channels);

    // Gates num_frames columns of z in place. [audio thread]
    void apply (Eigen::MatrixXf& z, int num_frames);

private:
    std::shared_ptr<activations::Activation> activation;
    std::shared_ptr<activations::Activation> secondary;
    int channels;
    Eigen::VectorXf first, second;
};

// blended: alpha * activation(a) + (1 - alpha) * a, with alpha = secondary(b)
class BlendingActivation
{
public:
    BlendingActivation (std::shared_ptr<activations::Activation> activation, std::shared_ptr<activations::Activation> secondary, int channels);

    // Blends num_frames columns of z in place. [audio thread]
    void apply (Eigen::MatrixXf& z, int num_frames);

private:
    std::shared_ptr<activations::Activation> activation;
    std::shared_ptr<activations::Activation> secondary;
    int channels;
    Eigen::VectorXf activated, alpha, original;
};

} // namespace nam::wavenet
