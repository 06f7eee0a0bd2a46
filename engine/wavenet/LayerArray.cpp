/*
 * Runs one layer array over a block: the input is rechannelled, the layers hand their output along
 * while adding to a shared head accumulator, and the head convolution then reads that accumulator.
 * Buffers must be sized before the first block, and the caller has to fill the accumulator
 * beforehand, since nothing here clears it between blocks. Each block takes either the general
 * road, where stages own their output, or the fused one, where a stage writes straight into the
 * storage the next one reads.
 */
#include "LayerArray.h"

#include "engine/ModelMemory.h"
#include "engine/kernels/WideKernels.h"

#include <algorithm>

namespace nam::wavenet
{

LayerArray::LayerArray (const LayerArrayParams& params)
    : rechannel (params.input_size, params.channels, false, 1),
      head_conv (params.head1x1.active ? params.head1x1.out_channels : params.bottleneck, params.head_size, params.head_kernel_size,
                 params.head_bias, params.head_dilation, 1),
      head_input_channels (params.head1x1.active ? params.head1x1.out_channels : params.bottleneck),
      channels (params.channels)
{
    charge_model_memory (sizeof (Layer), { static_cast<std::int64_t> (params.dilations.size()) });
    layers.reserve (params.dilations.size());
    for (size_t j = 0; j < params.dilations.size(); ++j)
        layers.emplace_back (params, j);
    // One layer that can't take the fused road keeps the whole array off it, because on that road
    // a layer writes directly into its successor's storage.
    fused = std::all_of (layers.begin(), layers.end(), [] (const Layer& layer) { return layer.takes_fused_road(); });
}

void LayerArray::set_weights (std::vector<float>::iterator& weights)
{
    rechannel.set_weights (weights);
    for (auto& layer : layers)
        layer.set_weights (weights);
    head_conv.set_weights (weights);
}

size_t LayerArray::weight_count() const
{
    // Has to agree with what set_weights consumes: WaveNet::read_weights sums these counts to
    // refuse a short list before handing out the iterator.
    size_t count = rechannel.weight_count() + head_conv.weight_count();
    for (const auto& layer : layers)
        count += layer.weight_count();
    return count;
}

void LayerArray::set_max_buffer_size (int size)
{
    rechannel.set_max_buffer_size (size);
    head_conv.set_max_buffer_size (size);
    for (auto& layer : layers)
        layer.set_max_buffer_size (size);
    charge_block_buffer (channels);
    charge_block_buffer (head_input_channels);
    layer_outputs = Eigen::MatrixXf::Zero (channels, size);
    head_inputs = Eigen::MatrixXf::Zero (head_input_channels, size);
}

void LayerArray::process (const ConstMatrixRef& layer_input, const ConstMatrixRef& condition, int num_frames)
{
    const int n = num_frames;
    // Decided anew for each block: without the kernel, or for a frame count layer 0 doesn't serve,
    // the general road below runs. layers[0] exists because LayerArrayParams refuses empty lists.
    if (const auto* wide = kernels::wide_kernels(); wide != nullptr && wide->fused_layer != nullptr && fused && layers[0].fused_road_serves (n))
        return process_fused (*wide, layer_input, condition, n);

    rechannel.process (layer_input, n);

    // Points at the latest stage's output, so layers are chained without copying between them.
    const Eigen::MatrixXf* input = &rechannel.get_output();
    for (auto& layer : layers)
    {
        layer.process (*input, condition, head_inputs, n);
        input = &layer.get_output_next_layer();
    }

    // After the loop input is the last layer's output; it is kept here for the next array, which
    // reads it through get_layer_outputs.
    layer_outputs.leftCols (n) = input->leftCols (n);
    head_conv.process (head_inputs, n);
}

} // namespace nam::wavenet

namespace nam::wavenet
{

void LayerArray::process_fused (const kernels::WideKernels& wide, const ConstMatrixRef& layer_input, const ConstMatrixRef& condition,
                                int num_frames)
{
    const int n = num_frames;
    // Layer 0's input has to be reserved and filled before the loop, because its process_fused is
    // given no input argument.
    float* first = layers[0].reserve_input (n);
    if (rechannel.uses_depthwise_form())
    {
        rechannel.process (layer_input, n);
        wide.copy (rechannel.get_output().data(), first, static_cast<int64_t> (channels) * n);
    }
    else
        wide.pointwise_sum (kernels::pointwise_sum_into (first, channels, channels, n, rechannel.taps_over (layer_input.data(), layer_input.outerStride()),
                                                         rechannel.packed_bias()));

    for (size_t j = 0; j < layers.size(); ++j)
    {
        // The next layer's storage is reserved before this layer runs, since this layer writes
        // into it. With three layers, layers 0 and 1 write into 1 and 2, and layer 2, having no
        // successor, writes into layer_outputs.
        float* output = j + 1 < layers.size() ? layers[j + 1].reserve_input (n) : layer_outputs.data();
        layers[j].process_fused (wide, condition, head_inputs, n, output, channels);
    }
    head_conv.process (head_inputs, n);
}

} // namespace nam::wavenet
