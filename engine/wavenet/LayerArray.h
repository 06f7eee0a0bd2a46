#pragma once

// A WaveNet layer array: rechannels its input to `channels`, runs its layers, sums
// every layer's head contribution into the head accumulator and ends in its own head
// convolution.

#include "Layer.h"

#include <vector>

namespace nam::wavenet
{

class LayerArray
{
public:
    explicit LayerArray (const LayerArrayParams& params);

    // Values read: the rechannel, every layer in order, then the head convolution.
    void set_weights (std::vector<float>::iterator& weights);
    size_t weight_count() const;
    void set_max_buffer_size (int size);

    // Runs the layers; the caller has prepared the head accumulator. [audio thread]
    void process (const ConstMatrixRef& layer_input, const ConstMatrixRef& condition, int num_frames);

    Eigen::MatrixXf& get_head_inputs() { return head_inputs; }
    const Eigen::MatrixXf& get_layer_outputs() const { return layer_outputs; }
    const Eigen::MatrixXf& get_head_output() const { return head_conv.get_output(); }
    const Conv1D& get_head_conv() const { return head_conv; }
    const std::vector<Layer>& get_layers() const { return layers; }
    std::vector<Layer>& get_layers() { return layers; }
    const Conv1x1& get_rechannel() const { return rechannel; }

    // Whether its layers take the fused road (Layer::takes_fused_road) when the CPU has it.
    bool takes_fused_road() const { return fused; }
    int get_head_input_channels() const { return head_input_channels; }

private:
    // The fused road (Layer::process_fused): the rechannel writes into layer 0's history,
    // each layer into the next one's, the last into layer_outputs.
    void process_fused (const kernels::WideKernels& wide, const ConstMatrixRef& layer_input, const ConstMatrixRef& condition, int num_frames);

    Conv1x1 rechannel;
    std::vector<Layer> layers;
    Eigen::MatrixXf layer_outputs;
    Eigen::MatrixXf head_inputs;
    Conv1D head_conv;
    int head_input_channels;
    int channels;

    // Every layer takes the fused road.
    bool fused = false;
};

} // namespace nam::wavenet
