#pragma once

// One LSTM layer: gate weights against [input, hidden], gate biases, hidden and cell
// state, laid out for the kernels (LstmKernels.h: hidden units padded to a multiple of
// eight, weights column-major over the padded gate rows).

#include "LstmKernels.h"
#include "engine/kernels/AlignedFloats.h"

#include <vector>

namespace nam::lstm
{

class LSTMCell
{
public:
    // Reads, from weights on, the 4H x (I + H) gate weights row by row (gate order input,
    // forget, candidate, output; input columns first), the 4H gate biases, the initial
    // hidden state and the initial cell state (H each); leaves weights just after them.
    // The caller has checked that the list holds them. [loader thread]
    LSTMCell (int input_size, int hidden_size, std::vector<float>::const_iterator& weights);

    // Movable, not copyable: the model's views point into these arrays, and a move keeps
    // their addresses (a copy would not).
    LSTMCell (const LSTMCell&) = delete;
    LSTMCell& operator= (const LSTMCell&) = delete;
    LSTMCell (LSTMCell&&) noexcept = default;
    LSTMCell& operator= (LSTMCell&&) noexcept = default;

    // How many values the constructor reads.
    static size_t weight_count (int input_size, int hidden_size);

    // One time step on input_size floats. [audio thread]
    void step (const float* input);

    // The kernels' view of this layer reading its input from input.
    LayerView view (const float* input);

    // The hidden state: the hidden size padded to a multiple of eight, the padding 0.
    const float* hidden_state() const { return hidden.data(); }

    // Chooses the kernels that step uses.
    void set_kernels (const KernelSet& chosen) { kernels = &chosen; }

private:
    int inputSize;
    int hiddenSize;
    int paddedHidden;
    // Zero-filled on the constructor's sizes.
    kernels::AlignedFloats gate_weight; // 4Hp rows x (I + H) columns, column-major
    kernels::AlignedFloats gate_bias;   // 4Hp
    kernels::AlignedFloats hidden;      // Hp
    kernels::AlignedFloats cell;        // Hp
    kernels::AlignedFloats gates;       // 4Hp, the current step's pre-activations
    const KernelSet* kernels;
};

} // namespace nam::lstm
