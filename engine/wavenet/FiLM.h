#pragma once

// Feature-wise modulation driven by the condition: a 1x1 convolution of the condition
// gives a per-channel scale (and, with shift, an offset) for every frame.

#include "engine/Conv1x1.h"

namespace nam::wavenet
{

class FiLM
{
public:
    // condition_size condition channels modulate `channels` signal channels.
    FiLM (int condition_size, int channels, bool shift, int groups);

    void set_weights (std::vector<float>::iterator& weights) { conv.set_weights (weights); }
    size_t weight_count() const { return conv.weight_count(); }
    void set_max_buffer_size (int size);

    // output = x * scale (+ shift), scale and shift computed from condition. [audio thread]
    void process (const ConstMatrixRef& x, const ConstMatrixRef& condition, int num_frames);

    // The same, written back over x. [audio thread]
    void process_in_place (MatrixRef x, const ConstMatrixRef& condition, int num_frames);

    Eigen::MatrixXf& get_output() { return output; }

private:
    Conv1x1 conv;
    Eigen::MatrixXf output;
    bool shift;
    int channels;
};

} // namespace nam::wavenet
