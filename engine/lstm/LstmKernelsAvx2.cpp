// AVX2/FMA variants of the LSTM kernels. Every function here carries its own target
// attribute and uses intrinsics and plain loops alone (no Eigen, no inline library
// code), so nothing compiled for AVX2 can be merged into code that runs on the
// baseline; LstmKernels.cpp hands these out only after the CPU has reported AVX2 and FMA.

#include "LstmKernels.h"

#include "engine/activations/VectorMathAvx2.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

// The attribute enables AVX2 and FMA for one function at a time, so the rest of the build keeps
// its baseline. The inline form is forced into its callers, which must carry the same target.
#define LSTM_AVX2 __attribute__ ((target ("avx2,fma")))
#define LSTM_AVX2_INLINE __attribute__ ((target ("avx2,fma"), always_inline)) inline

namespace nam::lstm
{
namespace
{

// exp and tanh are the activations' vector functions (within 1 and 2 ulp of the
// standard ones); the gates keep the model's own sigmoid on top of that exp.
using nam::activations::exp8_avx2;
using nam::activations::tanh8_avx2;

// 1 / (exp(-v) + 1), as the model defines the gates.
LSTM_AVX2_INLINE __m256 sigmoid_avx2 (__m256 v)
{
    const __m256 one = _mm256_set1_ps (1.0f);
    // Flipping the sign bit negates v. A very large v gives e = 0 and a gate of 1; a very negative
    // one gives e = infinity and a gate of exactly 0.
    const __m256 e = exp8_avx2 (_mm256_xor_ps (v, _mm256_set1_ps (-0.0f)));
    return _mm256_div_ps (one, _mm256_add_ps (e, one));
}

// The pre-activations of RV vectors of gate rows starting at row0.
template <int RV>
LSTM_AVX2_INLINE void gate_tile_avx2 (const LayerView& view, int row0)
{
    // One column holds the rows of all four gates, so this stride leads to the same rows of the
    // next column.
    const int stride = 4 * view.padded_hidden;
    // With RV = 12 the accumulators and the broadcast value take 13 of the 16 vector registers; a
    // larger tile would soon spill to memory.
    __m256 acc[RV];
#pragma GCC unroll 16
    for (int v = 0; v < RV; ++v)
        acc[v] = _mm256_load_ps (view.bias + row0 + 8 * v);

    const float* column = view.weights + row0;
    for (int c = 0; c < view.input_size; ++c, column += stride)
    {
        const __m256 value = _mm256_broadcast_ss (view.input + c);
#pragma GCC unroll 16
        for (int v = 0; v < RV; ++v)
            acc[v] = _mm256_fmadd_ps (_mm256_load_ps (column + 8 * v), value, acc[v]);
    }
    // The column pointer runs on from the input loop, since the hidden columns follow the input
    // columns directly. Only H of them are stored, so the loop must not run to the padded size.
    for (int c = 0; c < view.hidden_size; ++c, column += stride)
    {
        const __m256 value = _mm256_broadcast_ss (view.hidden + c);
#pragma GCC unroll 16
        for (int v = 0; v < RV; ++v)
            acc[v] = _mm256_fmadd_ps (_mm256_load_ps (column + 8 * v), value, acc[v]);
    }

#pragma GCC unroll 16
    for (int v = 0; v < RV; ++v)
        _mm256_store_ps (view.gates + row0 + 8 * v, acc[v]);
}

LSTM_AVX2_INLINE void step_layer_inline_avx2 (const LayerView& view)
{
    const int hp = view.padded_hidden;
    int row = 0;
    const int rows = 4 * hp;
    // Hp is a multiple of 8, so rows is a multiple of 32 and the rest after the 96-row tiles is 0,
    // 32 or 64. Hp = 40 gives 160 rows: one tile of 96 and one of 64. All tiles must finish before
    // the loop below overwrites the hidden state they read.
    for (; rows - row >= 96; row += 96)
        gate_tile_avx2<12> (view, row);
    if (rows - row >= 64)
    {
        gate_tile_avx2<8> (view, row);
        row += 64;
    }
    if (rows - row >= 32)
        gate_tile_avx2<4> (view, row);

    // Padding units have zero pre-activations: the gates become 0.5, but the candidate and the old
    // cell are 0, so cell and hidden stay 0.
    for (int j = 0; j < hp; j += 8)
    {
        const __m256 inputGate = sigmoid_avx2 (_mm256_load_ps (view.gates + j));
        const __m256 forgetGate = sigmoid_avx2 (_mm256_load_ps (view.gates + hp + j));
        const __m256 candidate = tanh8_avx2 (_mm256_load_ps (view.gates + 2 * hp + j));
        const __m256 outputGate = sigmoid_avx2 (_mm256_load_ps (view.gates + 3 * hp + j));
        const __m256 cell = _mm256_fmadd_ps (forgetGate, _mm256_load_ps (view.cell + j), _mm256_mul_ps (inputGate, candidate));
        _mm256_store_ps (view.cell + j, cell);
        // The hidden state is taken from the new cell value, not the one loaded above.
        _mm256_store_ps (view.hidden + j, _mm256_mul_ps (outputGate, tanh8_avx2 (cell)));
    }
}

LSTM_AVX2_INLINE void apply_head_inline_avx2 (const HeadView& head)
{
    for (int k = 0; k < head.outputs; ++k)
    {
        const float* row = head.weights + static_cast<int64_t> (k) * head.padded_hidden;
        __m256 acc = _mm256_setzero_ps();
        // Running over the padded size avoids a remainder loop; the padding adds only zeros.
        for (int j = 0; j < head.padded_hidden; j += 8)
            acc = _mm256_fmadd_ps (_mm256_load_ps (row + j), _mm256_load_ps (head.hidden + j), acc);
        // Folds eight lanes to four, two and one: lanes 1 to 8 become 6, 8, 10, 12, then 16, 20,
        // then 36.
        __m128 sum = _mm_add_ps (_mm256_castps256_ps128 (acc), _mm256_extractf128_ps (acc, 1));
        sum = _mm_add_ps (sum, _mm_movehl_ps (sum, sum));
        sum = _mm_add_ss (sum, _mm_movehdup_ps (sum));
        head.output[k] = _mm_cvtss_f32 (sum) + head.bias[k];
    }
}

LSTM_AVX2 void step_layer_avx2 (const LayerView& view)
{
    // The kernel table needs a function with an address, while the block loop inlines the same
    // body.
    step_layer_inline_avx2 (view);
}

LSTM_AVX2 void apply_head_avx2 (const HeadView& head)
{
    apply_head_inline_avx2 (head);
}

LSTM_AVX2 void process_block_avx2 (const NetworkView& network, double** input, double** output, int frames)
{
    // Time is the outer loop because each step needs the states left by the one before. All input
    // channels of a frame are read before its outputs are written.
    for (int t = 0; t < frames; ++t)
    {
        for (int k = 0; k < network.inputs_used; ++k)
            network.input[k] = static_cast<float> (input[k][t]);
        // Layers run in order, as a layer may read the hidden state that the previous one has just
        // written for this same step.
        for (int l = 0; l < network.num_layers; ++l)
            step_layer_inline_avx2 (network.layers[l]);
        apply_head_inline_avx2 (network.head);
        for (int k = 0; k < network.head.outputs; ++k)
            output[k][t] = static_cast<double> (network.head.output[k]);
    }
}

enum class Elementwise
{
    exp,
    tanh
};

template <Elementwise function>
LSTM_AVX2_INLINE __m256 apply_avx2 (__m256 x)
{
    return function == Elementwise::exp ? exp8_avx2 (x) : tanh8_avx2 (x);
}

template <Elementwise function>
LSTM_AVX2_INLINE void map_avx2 (const float* in, float* out, int64_t count)
{
    int64_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (out + i, apply_avx2<function> (_mm256_loadu_ps (in + i)));
    // The last 1 to 7 values go through a zero-filled buffer, so no access passes the end of
    // either array. For count = 11 the loop handles 8 and the buffer 3; the results of the other
    // five lanes are dropped.
    if (i < count)
    {
        float tail[8] = {};
        for (int64_t k = i; k < count; ++k)
            tail[k - i] = in[k];
        _mm256_storeu_ps (tail, apply_avx2<function> (_mm256_loadu_ps (tail)));
        for (int64_t k = i; k < count; ++k)
            out[k] = tail[k - i];
    }
}

LSTM_AVX2 void exp_block_avx2 (const float* in, float* out, int64_t count)
{
    map_avx2<Elementwise::exp> (in, out, count);
}

LSTM_AVX2 void tanh_block_avx2 (const float* in, float* out, int64_t count)
{
    map_avx2<Elementwise::tanh> (in, out, count);
}

// The entries are matched to KernelSet by position. The exp and tanh members have the same
// signature, so swapping them would still compile.
const KernelSet avx2Kernels { step_layer_avx2, apply_head_avx2, process_block_avx2, exp_block_avx2, tanh_block_avx2 };

} // namespace

const KernelSet* avx2_fma_kernels()
{
    return &avx2Kernels;
}

} // namespace nam::lstm

#else

namespace nam::lstm
{
const KernelSet* avx2_fma_kernels()
{
    // Null makes detected_kernel_level settle on the baseline before it asks the CPU.
    return nullptr;
}
} // namespace nam::lstm

#endif
