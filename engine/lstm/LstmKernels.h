#pragma once

// The inner loops of the LSTM, in one variant per instruction-set level: the build's
// x86-64-v2 baseline (SSE4.1, LstmKernelsBaseline.cpp) and AVX2 with FMA
// (LstmKernelsAvx2.cpp, compiled per function and only called when the CPU has both).
//
// Layout. A layer's hidden size H is padded to Hp, a multiple of eight, so that every
// gate starts on a vector boundary: the gate pre-activations hold input gates at
// 0..Hp-1, forget gates at Hp.., cell candidates at 2Hp.. and output gates at 3Hp...
// The weights are stored column-major over those 4Hp rows, the I input columns first,
// then the H hidden columns, so one step is a sum of broadcast-times-column updates
// that keeps all gate rows of a tile in registers. Padded rows and columns are zero, so
// padded hidden units stay exactly 0 and never reach the real ones.
//
// The non-linearities use vectorised exp and tanh that stay within 2 ulp of the
// standard single-precision functions over every float (checked by a full sweep).

#include <cstdint>

namespace nam::lstm
{

// The instruction-set level of a model's kernels.
enum class KernelLevel
{
    baseline, // the build's baseline (SSE4.1 on x86-64-v2, plain C++ elsewhere)
    avx2_fma, // 256-bit AVX2 with fused multiply-add, when the CPU has both
};

// Hidden units are padded to a multiple of this.
constexpr int hidden_padding = 8;

constexpr int padded_hidden_size (int hidden_size)
{
    return (hidden_size + hidden_padding - 1) / hidden_padding * hidden_padding;
}

// One layer as the kernels see it; the model owns every array.
struct LayerView
{
    const float* weights; // 4Hp rows x (I + H) columns, column-major, input columns first
    const float* bias;    // 4Hp
    const float* input;   // I values: the model's input or the previous layer's hidden state
    float* hidden;        // Hp; the entries from H on stay 0
    float* cell;          // Hp
    float* gates;         // 4Hp scratch for the pre-activations
    int input_size;       // I
    int hidden_size;      // H
    int padded_hidden;    // Hp
};

// The linear head: output[k] = bias[k] + sum_j weights[k * Hp + j] * hidden[j].
struct HeadView
{
    const float* weights; // outputs rows of Hp, zero-padded
    const float* bias;
    const float* hidden;  // the last layer's hidden state
    float* output;
    int outputs;
    int padded_hidden;
};

// The whole model for a block: input channel k feeds input[k] for k < inputs_used.
struct NetworkView
{
    const LayerView* layers;
    int num_layers;         // at least 1; a model without layers never calls the kernels
    HeadView head;
    float* input;
    int inputs_used;
};

struct KernelSet
{
    // One time step of one layer on view.input. [audio thread]
    void (*step_layer) (const LayerView& view);
    // head.output from head.hidden. [audio thread]
    void (*apply_head) (const HeadView& head);
    // frames time steps of the whole model, converting from and to double. [audio thread]
    void (*process_block) (const NetworkView& network, double** input, double** output, int frames);
    // Element-wise exp and tanh of count floats (the kernels' own approximations).
    void (*exp) (const float* in, float* out, int64_t count);
    void (*tanh) (const float* in, float* out, int64_t count);
};

// The best level this CPU runs, detected once.
KernelLevel detected_kernel_level();

// The kernels of a level; a level above the detected one falls back to the detected.
const KernelSet& kernels_for (KernelLevel level);

// The variants themselves (the AVX2 set exists only where the compiler can build it).
const KernelSet& baseline_kernels();
const KernelSet* avx2_fma_kernels();

} // namespace nam::lstm
