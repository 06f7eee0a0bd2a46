#pragma once

// A stack of LSTM layers with a linear head, run sample by sample in single precision.
//
// Every sample passes through the whole stack before the next is read, so the model
// needs no block buffers and takes blocks of any length. The hidden and cell states
// start at the values stored in the file and are never put back: a reset only warms
// the model up with silence. The inner loops are the kernels of LstmKernels.h, chosen
// once per model for the CPU (AVX2/FMA when present, the baseline otherwise).

#include "LSTMCell.h"
#include "engine/DSP.h"

#include <vector>

namespace nam::lstm
{

class LSTM : public DSP
{
public:
    // Reads every layer, then the head (out_channels x hidden_size row by row, then
    // out_channels biases). Throws "Channel counts must be positive", for negative
    // sizes, and for a weight list whose length is not exactly what the layout needs
    // (nothing is read then). [loader thread]
    LSTM (int num_layers, int input_size, int hidden_size, const std::vector<float>& weights,
          int in_channels, int out_channels, double expected_sample_rate);

    // Any number of frames; 0 or fewer leaves outputs and states untouched. [audio thread]
    void process (double** input, double** output, int num_frames) override;

    // Half a second at the model's rate, at least 1 sample.
    int warm_up_sample_count() override;

    // One time step of the whole model on input(), leaving the result in head_output().
    // [audio thread]
    void process_sample();

    // process_sample's input (input_size floats) and output (out_channels floats).
    float* input() { return inputs.data(); }
    const float* head_output() const { return headOutput.data(); }

    // Switches the kernels (tests compare the levels); a level the CPU lacks falls back
    // to the detected one. Returns the level in effect. [loader thread]
    KernelLevel set_kernel_level (KernelLevel level);
    KernelLevel get_kernel_level() const { return kernelLevel; }

    // How many weights a configuration needs; saturates instead of overflowing.
    static size_t weight_count (int num_layers, int input_size, int hidden_size, int out_channels);

private:
    // Zero-filled when sized; the views below point into them.
    kernels::AlignedFloats head_weight; // out_channels rows of padded hidden size
    kernels::AlignedFloats head_bias;
    std::vector<LSTMCell> cells;
    kernels::AlignedFloats inputs;      // input_size entries; those past in_channels stay 0
    kernels::AlignedFloats headOutput;
    std::vector<LayerView> layerViews;
    NetworkView network {};
    KernelLevel kernelLevel = KernelLevel::baseline;
    const KernelSet* kernels = nullptr;
};

} // namespace nam::lstm
