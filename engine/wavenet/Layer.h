#pragma once

// One WaveNet layer: a dilated causal convolution plus a 1x1 mix of the condition,
// then an activation or a gate, optional 1x1 convolutions for the residual and head
// paths, and up to eight FiLM blocks driven by the condition.

#include "FiLM.h"
#include "GatingActivation.h"
#include "WaveNetConfig.h"

#include "engine/Conv1D.h"

#include "engine/kernels/LayerFrames.h"

#include <array>
#include <memory>

namespace nam::kernels
{
struct WideKernels;
}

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

    // Leaves the residual output for num_frames frames and adds the head contribution
    // to head_inputs (the array's accumulator, its rows). [audio thread]
    void process (const ConstMatrixRef& input, const ConstMatrixRef& condition, Eigen::MatrixXf& head_inputs, int num_frames);

    Eigen::MatrixXf& get_output_next_layer() { return output_next_layer; }

    // The fused road (kernels/FusedLayer.h), for layers without gating, FiLM or head1x1
    // whose products are dense and whose activation the kernel applies: the block's
    // input is written straight into the convolution's history, and the layer writes its
    // output wherever the caller says, the next layer's history included.
    bool takes_fused_road() const { return fusedLayer; }

    // Whether process_fused should run a block of num_frames frames (the frame kernel
    // serves the shortest blocks better).
    bool fused_road_serves (int num_frames) const { return fusedLayer && ! (frameKernel && num_frames < frame_kernel_below); }

    // Makes room in the history for the next block of num_frames frames and returns where
    // its input goes: num_frames columns of `channels` floats. [audio thread]
    float* reserve_input (int num_frames);

    // The block whose input reserve_input placed: head_inputs gains z, and the output
    // (channels rows, frames output_stride floats apart) is written to output. [audio thread]
    void process_fused (const kernels::WideKernels& wide, const ConstMatrixRef& condition, Eigen::MatrixXf& head_inputs, int num_frames,
                        float* output, int64_t output_stride);

    // What this layer adds to the array's head accumulator (rows match the accumulator).
    const Eigen::MatrixXf& get_head_contribution() const { return head_from_z ? z : output_head; }

    const Conv1D& get_conv() const { return conv; }
    Conv1D& get_conv() { return conv; }
    const Conv1x1& get_input_mixin() const { return input_mixin; }
    // Null when layer1x1 is inactive.
    const Conv1x1* get_layer1x1() const { return layer1x1.get(); }

    // Blocks shorter than this run the frame-by-frame layer kernel when the layer allows it.
    // Measured on Zen 3: a block of one frame is bound by the chain from layer to layer,
    // which the frame kernel shortens; from two frames on the tiled passes are as fast or
    // faster, since their frames overlap.
    static constexpr int frame_kernel_below = 2;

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
    // `stage` (a convolution) over `source`, with the FiLM blocks at `before` and `after`
    // around it when they are active; returns the stage's output.
    template <typename Stage>
    Eigen::MatrixXf& process_between_films (Stage& stage, FilmPosition before, FilmPosition after, const ConstMatrixRef& source,
                                          const ConstMatrixRef& condition, int num_frames);

    // The wide route: z = conv(input) + input_mixin(condition) in one pass, straight
    // into z; and output_next_layer = input + layer1x1(z) in one pass.
    void convolve_with_mixin (const kernels::WideKernels& wide, const ConstMatrixRef& input, const ConstMatrixRef& condition, int num_frames);
    void add_layer1x1_to_input (const kernels::WideKernels& wide, const ConstMatrixRef& input, int num_frames);

    // The whole layer through the frame-by-frame kernel (kernels/LayerFrames.h).
    void process_frames (const kernels::WideKernels& wide, const ConstMatrixRef& input, const ConstMatrixRef& condition,
                        Eigen::MatrixXf& head_inputs, int num_frames);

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

    // Whether the wide route applies: no FiLM block touches the convolution or the
    // mixin and neither is depthwise; the layer1x1 is dense and not modulated before
    // the residual sum.
    bool fusedMixin = false;
    bool fusedResidual = false;

    // Whether the wide kernels can apply the activation themselves (fusedActivation,
    // in the form frameActivation and frameParameters), and whether short blocks may
    // run the frame kernel.
    bool fusedActivation = false;
    bool frameKernel = false;
    bool fusedLayer = false;

    // The history column of the block that reserve_input placed.
    int64_t reservedColumn = 0;
    kernels::FusedActivation frameActivation {};
    std::array<float, 4> frameParameters {};
};

} // namespace nam::wavenet
