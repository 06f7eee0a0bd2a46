#pragma once

// One ConvNet block: a kernel-size-2 dilated convolution, optional folded batch
// normalisation, then the activation, all in place on the convolution's output.

#include "BatchNorm.h"
#include "engine/Conv1D.h"
#include "engine/activations/Activation.h"
#include "engine/lstm/LstmKernels.h"

#include <memory>
#include <vector>

namespace nam::convnet
{

class ConvNetBlock
{
public:
    // Builds the block and reads its weights from weights on: the convolution's (with a
    // bias only without batch normalisation), then the batch-norm statistics. Throws the
    // convolution's channel errors, and "ConvNet weight list is too short" when fewer
    // than the block's values lie before end (nothing is read then). [loader thread]
    ConvNetBlock (int in_channels, int out_channels, int dilation, bool batchnorm,
                  const activations::ActivationConfig& activation, int groups,
                  std::vector<float>::iterator& weights, std::vector<float>::iterator end);

    // Sizes and clears the convolution's history and output. [loader thread]
    void set_max_buffer_size (int size);

    // Writes the block's output for num_frames frames of input (in_channels rows).
    // [audio thread]
    void process (const ConstMatrixRef& input, int num_frames);

    // The first num_frames columns hold the last call's output.
    const Eigen::MatrixXf& get_output() const { return conv.get_output(); }
    int get_out_channels() const { return conv.get_out_channels(); }

    // Chooses the vectorised tanh of a level, used when the activation is "Tanh".
    void set_kernel_level (lstm::KernelLevel level);

private:
    Conv1D conv;
    BatchNorm batchnorm;
    bool use_batchnorm;
    std::shared_ptr<activations::Activation> activation;
    bool is_tanh;
    const lstm::KernelSet* kernels = nullptr;
};

} // namespace nam::convnet
