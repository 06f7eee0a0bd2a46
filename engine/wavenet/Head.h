#pragma once

// The optional post-stack head: stages of activation then convolution after the last
// layer array. There is no activation after the last convolution.

#include "WaveNetConfig.h"

#include "engine/Conv1D.h"

namespace nam::wavenet
{

class Head
{
public:
    // Throws the head's messages for empty or invalid kernel sizes or an unusable activation.
    explicit Head (const PostStackHeadParams& params);

    void set_weights (std::vector<float>::iterator& weights);
    size_t weight_count() const;
    void set_max_buffer_size (int size);

    // Runs every stage over input (in_channels rows); input is modified in place. [audio thread]
    void process (Eigen::MatrixXf& input, int num_frames);

    const Eigen::MatrixXf& get_output() const { return stages.back().get_output(); }
    int get_in_channels() const { return in_channels; }
    int get_out_channels() const { return out_channels; }
    const std::vector<Conv1D>& get_stages() const { return stages; }

private:
    std::vector<Conv1D> stages;
    std::vector<std::shared_ptr<activations::Activation>> activations;
    int in_channels;
    int out_channels;
};

} // namespace nam::wavenet
