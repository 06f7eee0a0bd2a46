#pragma once

// One WaveNet layer: a dilated causal convolution plus a 1x1 mix of the condition,
// then an activation or a gate, optional 1x1 convolutions for the residual and head
// paths, and up to eight FiLM blocks driven by the condition.

#include "FiLM.h"
#include "GatingActivation.h"
#include "WaveNetConfig.h"

#include "engine/Conv1D.h"

#include <memory>

namespace nam::wavenet
{

class Layer
{
public:
    // Builds layer `index` of an array; throws std::invalid_argument on the layer checks.
    Layer (const LayerArrayParams& params, size_t index);

    // Values read, in order: conv, input mixin, layer1x1, head1x1, then each FiLM block.
    void set_weights (std::vector<float>::iterator& weights);
    size_t weight_count() const;
    void set_max_buffer_size (int size);

    // Leaves the residual output and the head contribution for num_frames frames. [audio thread]
    void process (const ConstMatrixRef& input, const ConstMatrixRef& condition, int num_frames);

    Eigen::MatrixXf& get_output_next_layer() { return output_next_layer; }

    // What this layer adds to the array's head accumulator (rows match the accumulator).
    const Eigen::MatrixXf& get_head_contribution() const { return head_from_z ? z : output_head; }

    const Conv1D& get_conv() const { return conv; }

private:
    // The FiLM blocks in weight order.
    enum FilmPosition
    {
        convPre,
        convPost,
        inputMixinPre,
        inputMixinPost,
        activationPre,
        activationPost,
        layer1x1Post,
        head1x1Post,
        filmCount
    };

    FiLM* film (FilmPosition position) { return films[position].get(); }

    Conv1D conv;
    Conv1x1 input_mixin;
    std::unique_ptr<Conv1x1> layer1x1;
    std::unique_ptr<Conv1x1> head1x1;
    Eigen::MatrixXf z;
    Eigen::MatrixXf output_next_layer;
    Eigen::MatrixXf output_head;
    std::shared_ptr<activations::Activation> activation;
    GatingMode gating_mode;
    int bottleneck;
    bool head_from_z;
    std::unique_ptr<GatingActivation> gating_activation;
    std::unique_ptr<BlendingActivation> blending_activation;
    std::unique_ptr<FiLM> films[filmCount];

    int channels;
    int gateFactor;
    int headChannels;
};

} // namespace nam::wavenet
