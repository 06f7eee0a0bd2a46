// AVX2/FMA variants of the LSTM kernels. Every function here carries its own target
// attribute and uses intrinsics and plain loops alone (no Eigen, no inline library
// code), so nothing compiled for AVX2 can be merged into code that runs on the
// baseline; LstmKernels.cpp hands these out only after the CPU has reported AVX2 and FMA.

#include "LstmKernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#define LSTM_AVX2 __attribute__ ((target ("avx2,fma")))
#define LSTM_AVX2_INLINE __attribute__ ((target ("avx2,fma"), always_inline)) inline

namespace nam::lstm
{
namespace
{

// exp: n = round(x / ln 2), r = x - n ln 2 in two parts (the high part has few enough
// bits that n times it is exact), a degree-7 polynomial for exp(r) on |r| <= ln 2 / 2,
// then 2^n applied in two halves so that results in the subnormal range round once.
LSTM_AVX2_INLINE __m256 exp_avx2 (__m256 x)
{
    const __m256 highest = _mm256_set1_ps (88.72283935546875f);
    const __m256 lowest = _mm256_set1_ps (-103.97208f);
    const __m256 clamped = _mm256_min_ps (_mm256_max_ps (x, lowest), highest);

    const __m256 n = _mm256_round_ps (_mm256_mul_ps (clamped, _mm256_set1_ps (1.44269504088896341f)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fmadd_ps (n, _mm256_set1_ps (-0.693359375f), clamped);
    r = _mm256_fmadd_ps (n, _mm256_set1_ps (2.12194440e-4f), r);

    __m256 p = _mm256_set1_ps (1.9875691500e-4f);
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (1.3981999507e-3f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (8.3334519073e-3f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (4.1665795894e-2f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (1.6666665459e-1f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (5.0000001201e-1f));
    p = _mm256_fmadd_ps (p, _mm256_mul_ps (r, r), r);
    p = _mm256_add_ps (p, _mm256_set1_ps (1.0f));

    const __m256i whole = _mm256_cvtps_epi32 (n);
    const __m256i firstHalf = _mm256_srai_epi32 (whole, 1);
    const __m256i secondHalf = _mm256_sub_epi32 (whole, firstHalf);
    const __m256i bias = _mm256_set1_epi32 (127);
    const __m256 firstScale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (firstHalf, bias), 23));
    const __m256 secondScale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (secondHalf, bias), 23));
    __m256 y = _mm256_mul_ps (_mm256_mul_ps (p, firstScale), secondScale);

    y = _mm256_blendv_ps (y, _mm256_set1_ps (__builtin_inff()), _mm256_cmp_ps (x, highest, _CMP_GT_OQ));
    y = _mm256_blendv_ps (y, _mm256_setzero_ps(), _mm256_cmp_ps (x, lowest, _CMP_LT_OQ));
    return _mm256_blendv_ps (y, x, _mm256_cmp_ps (x, x, _CMP_UNORD_Q));
}

// exp_avx2 for tanh's far branch: y >= 0 or NaN, clamped to 88 where tanh is 1 anyway,
// so 2^n is one normal scale and no range fix-up is needed. Equal to exp_avx2 there;
// min keeps a NaN (its second operand).
LSTM_AVX2_INLINE __m256 exp_of_positive_avx2 (__m256 y)
{
    const __m256 clamped = _mm256_min_ps (_mm256_set1_ps (88.0f), y);
    const __m256 n = _mm256_round_ps (_mm256_mul_ps (clamped, _mm256_set1_ps (1.44269504088896341f)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fmadd_ps (n, _mm256_set1_ps (-0.693359375f), clamped);
    r = _mm256_fmadd_ps (n, _mm256_set1_ps (2.12194440e-4f), r);

    __m256 p = _mm256_set1_ps (1.9875691500e-4f);
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (1.3981999507e-3f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (8.3334519073e-3f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (4.1665795894e-2f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (1.6666665459e-1f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (5.0000001201e-1f));
    p = _mm256_fmadd_ps (p, _mm256_mul_ps (r, r), r);
    p = _mm256_add_ps (p, _mm256_set1_ps (1.0f));

    const __m256i exponent = _mm256_add_epi32 (_mm256_cvtps_epi32 (n), _mm256_set1_epi32 (127));
    return _mm256_mul_ps (p, _mm256_castsi256_ps (_mm256_slli_epi32 (exponent, 23)));
}

// tanh: an odd polynomial below |x| = 0.625, 1 - 2 / (exp(2|x|) + 1) with x's sign above.
LSTM_AVX2_INLINE __m256 tanh_avx2 (__m256 x)
{
    const __m256 signBit = _mm256_set1_ps (-0.0f);
    const __m256 magnitude = _mm256_andnot_ps (signBit, x);

    const __m256 z = _mm256_mul_ps (x, x);
    __m256 p = _mm256_set1_ps (-5.70498872745e-3f);
    p = _mm256_fmadd_ps (p, z, _mm256_set1_ps (2.06390887954e-2f));
    p = _mm256_fmadd_ps (p, z, _mm256_set1_ps (-5.37397155531e-2f));
    p = _mm256_fmadd_ps (p, z, _mm256_set1_ps (1.33314422036e-1f));
    p = _mm256_fmadd_ps (p, z, _mm256_set1_ps (-3.33332819422e-1f));
    const __m256 nearZero = _mm256_fmadd_ps (_mm256_mul_ps (p, z), x, x);

    const __m256 e = exp_of_positive_avx2 (_mm256_add_ps (magnitude, magnitude));
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 farOut = _mm256_sub_ps (one, _mm256_div_ps (_mm256_set1_ps (2.0f), _mm256_add_ps (e, one)));

    // tanh is odd: x's sign on both branches (the polynomial alone would turn -0 into +0).
    const __m256 y = _mm256_blendv_ps (farOut, nearZero, _mm256_cmp_ps (magnitude, _mm256_set1_ps (0.625f), _CMP_LT_OQ));
    return _mm256_or_ps (_mm256_andnot_ps (signBit, y), _mm256_and_ps (x, signBit));
}

// 1 / (exp(-v) + 1), as the model defines the gates.
LSTM_AVX2_INLINE __m256 sigmoid_avx2 (__m256 v)
{
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 e = exp_avx2 (_mm256_xor_ps (v, _mm256_set1_ps (-0.0f)));
    return _mm256_div_ps (one, _mm256_add_ps (e, one));
}

// The pre-activations of RV vectors of gate rows starting at row0.
template <int RV>
LSTM_AVX2_INLINE void gate_tile_avx2 (const LayerView& view, int row0)
{
    const int stride = 4 * view.padded_hidden;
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
    for (; rows - row >= 96; row += 96)
        gate_tile_avx2<12> (view, row);
    if (rows - row >= 64)
    {
        gate_tile_avx2<8> (view, row);
        row += 64;
    }
    if (rows - row >= 32)
        gate_tile_avx2<4> (view, row);

    for (int j = 0; j < hp; j += 8)
    {
        const __m256 inputGate = sigmoid_avx2 (_mm256_load_ps (view.gates + j));
        const __m256 forgetGate = sigmoid_avx2 (_mm256_load_ps (view.gates + hp + j));
        const __m256 candidate = tanh_avx2 (_mm256_load_ps (view.gates + 2 * hp + j));
        const __m256 outputGate = sigmoid_avx2 (_mm256_load_ps (view.gates + 3 * hp + j));
        const __m256 cell = _mm256_fmadd_ps (forgetGate, _mm256_load_ps (view.cell + j), _mm256_mul_ps (inputGate, candidate));
        _mm256_store_ps (view.cell + j, cell);
        _mm256_store_ps (view.hidden + j, _mm256_mul_ps (outputGate, tanh_avx2 (cell)));
    }
}

LSTM_AVX2_INLINE void apply_head_inline_avx2 (const HeadView& head)
{
    for (int k = 0; k < head.outputs; ++k)
    {
        const float* row = head.weights + static_cast<int64_t> (k) * head.padded_hidden;
        __m256 acc = _mm256_setzero_ps();
        for (int j = 0; j < head.padded_hidden; j += 8)
            acc = _mm256_fmadd_ps (_mm256_load_ps (row + j), _mm256_load_ps (head.hidden + j), acc);
        __m128 sum = _mm_add_ps (_mm256_castps256_ps128 (acc), _mm256_extractf128_ps (acc, 1));
        sum = _mm_add_ps (sum, _mm_movehl_ps (sum, sum));
        sum = _mm_add_ss (sum, _mm_movehdup_ps (sum));
        head.output[k] = _mm_cvtss_f32 (sum) + head.bias[k];
    }
}

LSTM_AVX2 void step_layer_avx2 (const LayerView& view)
{
    step_layer_inline_avx2 (view);
}

LSTM_AVX2 void apply_head_avx2 (const HeadView& head)
{
    apply_head_inline_avx2 (head);
}

LSTM_AVX2 void process_block_avx2 (const NetworkView& network, double** input, double** output, int frames)
{
    for (int t = 0; t < frames; ++t)
    {
        for (int k = 0; k < network.inputs_used; ++k)
            network.input[k] = static_cast<float> (input[k][t]);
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
    return function == Elementwise::exp ? exp_avx2 (x) : tanh_avx2 (x);
}

template <Elementwise function>
LSTM_AVX2_INLINE void map_avx2 (const float* in, float* out, int64_t count)
{
    int64_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (out + i, apply_avx2<function> (_mm256_loadu_ps (in + i)));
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
    return nullptr;
}
} // namespace nam::lstm

#endif
