/*
 * Runs a convolution, optional normalisation and an activation, the later steps overwriting the
 * convolution's own output. One weight iterator passes through the convolution and then the
 * normalisation, which fixes their order in the list. set_max_buffer_size has to precede process,
 * as it sizes that output.
 */
#include "ConvNetBlock.h"

#include <stdexcept>

namespace nam::convnet
{

ConvNetBlock::ConvNetBlock (int in_channels, int out_channels, int dilation, bool batchnorm_,
                            const activations::ActivationConfig& activation_, int groups,
                            std::vector<float>::iterator& weights, std::vector<float>::iterator end)
    : conv (in_channels, out_channels, 2, ! batchnorm_, dilation, groups),
      use_batchnorm (batchnorm_),
      is_tanh (activation_.type == activations::ActivationType::Tanh)
{
    // Counted before anything is read, because BatchNorm does not check the end itself; for 8
    // output channels it adds 4 * 8 + 1 = 33 values.
    const size_t needed = conv.weight_count() + (batchnorm_ ? BatchNorm::weight_count (out_channels) : 0);
    if (static_cast<size_t> (end - weights) < needed)
        throw std::runtime_error ("ConvNet weight list is too short for its configuration");
    conv.set_weights (weights);
    if (use_batchnorm)
        batchnorm = BatchNorm (out_channels, weights);
    activation = activations::make_activation (activation_);
    // Fills kernels, null until here, so the tanh branch of process always has a table.
    set_kernel_level (lstm::detected_kernel_level());
}

void ConvNetBlock::set_max_buffer_size (int size)
{
    conv.set_max_buffer_size (size);
}

void ConvNetBlock::set_kernel_level (lstm::KernelLevel level)
{
    kernels = &lstm::kernels_for (level);
}

void ConvNetBlock::process (const ConstMatrixRef& input, int num_frames)
{
    conv.process (input, num_frames);
    auto& output = conv.get_output();
    if (use_batchnorm)
        batchnorm.apply (output.data(), num_frames);
    // Covers just the leading num_frames columns, contiguous in Eigen's column-major storage: 8
    // rows and 64 frames make 512 values.
    const int64_t count = static_cast<int64_t> (output.rows()) * num_frames;
    // Within 2 ulp of std::tanh on every float, and several times faster.
    if (is_tanh)
        kernels->tanh (output.data(), output.data(), count);
    else
        activation->apply (output.data(), count);
}

} // namespace nam::convnet
