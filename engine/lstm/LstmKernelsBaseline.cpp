// The LSTM kernels at the build's baseline. On x86-64-v2 they use SSE4.1 intrinsics,
// four lanes without fused multiply-add, with exp and tanh approximations of the same
// accuracy as the AVX2 variant's; other targets get plain loops over the standard library functions.

#include "LstmKernels.h"

#if defined(__SSE4_1__)

#include "engine/kernels/ExpPolynomial.h"

#include <smmintrin.h>

namespace nam::lstm
{
namespace
{
namespace poly = kernels::exp_polynomial;

// exp(r) for the reduced argument by the exp polynomial (kernels/ExpPolynomial.h), with
// separate multiply and add.
inline __m128 exp_polynomial_sse (__m128 r)
{
    // Horner's scheme, with the coefficient of the highest power first. The loop yields only the
    // part that is multiplied by r * r; the terms r and 1 are added afterwards, the largest last,
    // to keep rounding errors small.
    __m128 p = _mm_set1_ps (poly::coefficients[0]);
#pragma GCC unroll 8
    for (int k = 1; k < poly::coefficient_count; ++k)
        p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (poly::coefficients[k]));
    p = _mm_add_ps (_mm_mul_ps (p, _mm_mul_ps (r, r)), r);
    return _mm_add_ps (p, _mm_set1_ps (1.0f));
}

// exp8_avx2 of the activations (VectorMathAvx2.h) in four lanes, with separate multiply
// and add.
inline __m128 exp_sse (__m128 x)
{
    const __m128 highest = _mm_set1_ps (88.72283935546875f);
    const __m128 lowest = _mm_set1_ps (-103.97208f);
    // The clamp bounds n, and with it the exponents built below. A NaN comes out of the maximum as
    // lowest, because that instruction returns its second operand, so the NaN has to be restored
    // from x at the end.
    const __m128 clamped = _mm_min_ps (_mm_max_ps (x, lowest), highest);

    // Splits x into n * ln 2 + r, so that exp(x) = 2^n * exp(r) with r at most about 0.35 in size.
    // For x = 10, 14.43 rounds to n = 14 and r is about 0.296; 16384 * 1.344 gives about 22026.
    const __m128 n = _mm_round_ps (_mm_mul_ps (clamped, _mm_set1_ps (poly::log2_e)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m128 r = _mm_add_ps (_mm_mul_ps (n, _mm_set1_ps (-poly::ln2_high)), clamped);
    // ln 2 is subtracted in two parts, the high one first, because a single float product would
    // lose low bits that r needs after the cancellation.
    r = _mm_add_ps (_mm_mul_ps (n, _mm_set1_ps (-poly::ln2_low)), r);

    const __m128 p = exp_polynomial_sse (r);

    const __m128i whole = _mm_cvtps_epi32 (n);
    // 2^n is applied as two factors because n can leave the range of a normal exponent. At the
    // upper end n = 128 would give the exponent field 255, which means infinity; 64 + 64 stays
    // normal. For n = -149 the arithmetic shift gives -75 and the rest is -74. Subnormal results
    // then arise in the last multiplication only.
    const __m128i firstHalf = _mm_srai_epi32 (whole, 1);
    const __m128i secondHalf = _mm_sub_epi32 (whole, firstHalf);
    const __m128i bias = _mm_set1_epi32 (127);
    const __m128 firstScale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (firstHalf, bias), 23));
    const __m128 secondScale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (secondHalf, bias), 23));
    __m128 y = _mm_mul_ps (_mm_mul_ps (p, firstScale), secondScale);

    // These tests use the original x, since the clamped value no longer shows what was out of
    // range. Comparisons with NaN are false, so a NaN passes both and is put back by the last
    // blend.
    y = _mm_blendv_ps (y, _mm_set1_ps (__builtin_inff()), _mm_cmpgt_ps (x, highest));
    y = _mm_blendv_ps (y, _mm_setzero_ps(), _mm_cmplt_ps (x, lowest));
    return _mm_blendv_ps (y, x, _mm_cmpunord_ps (x, x));
}

// See exp_of_positive_avx2: y >= 0 or NaN, clamped to 88, one normal scale.
inline __m128 exp_of_positive_sse (__m128 y)
{
    // The operand order matters: the minimum returns its second operand when one is NaN, so a NaN
    // in y survives and reaches the result through the polynomial.
    const __m128 clamped = _mm_min_ps (_mm_set1_ps (88.0f), y);
    const __m128 n = _mm_round_ps (_mm_mul_ps (clamped, _mm_set1_ps (poly::log2_e)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m128 r = _mm_add_ps (_mm_mul_ps (n, _mm_set1_ps (-poly::ln2_high)), clamped);
    r = _mm_add_ps (_mm_mul_ps (n, _mm_set1_ps (-poly::ln2_low)), r);

    const __m128 p = exp_polynomial_sse (r);

    // The clamp at 88 limits n to 127, so the exponent field is at most 254 and a single factor is
    // enough.
    const __m128i exponent = _mm_add_epi32 (_mm_cvtps_epi32 (n), _mm_set1_epi32 (127));
    return _mm_mul_ps (p, _mm_castsi128_ps (_mm_slli_epi32 (exponent, 23)));
}

// tanh: an odd polynomial below |x| = 0.625, 1 - 2 / (exp(2|x|) + 1) with x's sign above.
inline __m128 tanh_sse (__m128 x)
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 magnitude = _mm_andnot_ps (signBit, x);

    const __m128 z = _mm_mul_ps (x, x);
    // Horner's scheme in z = x * x. The result is x + x * z * p, so for tiny x the correction
    // vanishes and x itself is left.
    __m128 p = _mm_set1_ps (-5.70498872745e-3f);
    p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (2.06390887954e-2f));
    p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (-5.37397155531e-2f));
    p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (1.33314422036e-1f));
    p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (-3.33332819422e-1f));
    const __m128 nearZero = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, z), x), x);

    // Both branches are computed for every lane and blended below. Near zero this one would
    // subtract two almost equal numbers, hence the polynomial there. For x = 1, exp(2) is about
    // 7.389 and 1 - 2 / 8.389 is about 0.762. For large inputs the quotient disappears against 1,
    // so the clamped exponential does no harm.
    const __m128 e = exp_of_positive_sse (_mm_add_ps (magnitude, magnitude));
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 farOut = _mm_sub_ps (one, _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (e, one)));

    // tanh is odd: x's sign on both branches (the polynomial alone would turn -0 into +0).
    const __m128 y = _mm_blendv_ps (farOut, nearZero, _mm_cmplt_ps (magnitude, _mm_set1_ps (0.625f)));
    // A NaN fails the comparison with 0.625 and takes the exponential branch, which passes it on.
    return _mm_or_ps (_mm_andnot_ps (signBit, y), _mm_and_ps (x, signBit));
}

inline __m128 sigmoid_sse (__m128 v)
{
    const __m128 one = _mm_set1_ps (1.0f);
    // The exponential returns infinity beyond its upper limit, so a strongly negative v ends as 1
    // / infinity = 0 and not as NaN.
    const __m128 e = exp_sse (_mm_xor_ps (v, _mm_set1_ps (-0.0f)));
    return _mm_div_ps (one, _mm_add_ps (e, one));
}

template <int RV>
inline void gate_tile_sse (const LayerView& view, int row0)
{
    const int stride = 4 * view.padded_hidden;
    // Twelve accumulators, the broadcast value and a temporary for the separate product fit the 16
    // vector registers of x86-64.
    __m128 acc[RV];
#pragma GCC unroll 16
    for (int v = 0; v < RV; ++v)
        acc[v] = _mm_load_ps (view.bias + row0 + 4 * v);

    const float* column = view.weights + row0;
    for (int c = 0; c < view.input_size; ++c, column += stride)
    {
        const __m128 value = _mm_set1_ps (view.input[c]);
#pragma GCC unroll 16
        for (int v = 0; v < RV; ++v)
            acc[v] = _mm_add_ps (_mm_mul_ps (_mm_load_ps (column + 4 * v), value), acc[v]);
    }
    // Continues at the first hidden column, where the input loop left the pointer. The hidden
    // values are still those of the previous time step.
    for (int c = 0; c < view.hidden_size; ++c, column += stride)
    {
        const __m128 value = _mm_set1_ps (view.hidden[c]);
#pragma GCC unroll 16
        for (int v = 0; v < RV; ++v)
            acc[v] = _mm_add_ps (_mm_mul_ps (_mm_load_ps (column + 4 * v), value), acc[v]);
    }

#pragma GCC unroll 16
    for (int v = 0; v < RV; ++v)
        _mm_store_ps (view.gates + row0 + 4 * v, acc[v]);
}

inline void step_layer_inline (const LayerView& view)
{
    const int hp = view.padded_hidden;
    const int rows = 4 * hp;
    int row = 0;
    // With rows a multiple of 32, the 48-row tiles leave 0, 16 or 32 rows. Hp = 8 has 32 rows and
    // uses the middle tile alone; Hp = 16 has 64 and takes 48 + 16.
    for (; rows - row >= 48; row += 48)
        gate_tile_sse<12> (view, row);
    if (rows - row >= 32)
    {
        gate_tile_sse<8> (view, row);
        row += 32;
    }
    if (rows - row >= 16)
        gate_tile_sse<4> (view, row);

    // Starts only when every gate row is stored, because it replaces the hidden state that the
    // tiles read.
    for (int j = 0; j < hp; j += 4)
    {
        const __m128 inputGate = sigmoid_sse (_mm_load_ps (view.gates + j));
        const __m128 forgetGate = sigmoid_sse (_mm_load_ps (view.gates + hp + j));
        const __m128 candidate = tanh_sse (_mm_load_ps (view.gates + 2 * hp + j));
        const __m128 outputGate = sigmoid_sse (_mm_load_ps (view.gates + 3 * hp + j));
        // The old cell value is scaled by the forget gate and the candidate by the input gate; the
        // store follows the load, so the update works in place.
        const __m128 cell = _mm_add_ps (_mm_mul_ps (forgetGate, _mm_load_ps (view.cell + j)), _mm_mul_ps (inputGate, candidate));
        _mm_store_ps (view.cell + j, cell);
        _mm_store_ps (view.hidden + j, _mm_mul_ps (outputGate, tanh_sse (cell)));
    }
}

inline void apply_head_inline (const HeadView& head)
{
    for (int k = 0; k < head.outputs; ++k)
    {
        const float* row = head.weights + static_cast<int64_t> (k) * head.padded_hidden;
        __m128 acc = _mm_setzero_ps();
        for (int j = 0; j < head.padded_hidden; j += 4)
            acc = _mm_add_ps (_mm_mul_ps (_mm_load_ps (row + j), _mm_load_ps (head.hidden + j)), acc);
        // Adds the upper pair of lanes to the lower pair, then the two sums: 1, 2, 3, 4 become 4,
        // 6 and then 10.
        __m128 sum = _mm_add_ps (acc, _mm_movehl_ps (acc, acc));
        sum = _mm_add_ss (sum, _mm_movehdup_ps (sum));
        head.output[k] = _mm_cvtss_f32 (sum) + head.bias[k];
    }
}

template <bool isExp>
void map_elementwise (const float* in, float* out, int64_t count)
{
    int64_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_loadu_ps (in + i);
        _mm_storeu_ps (out + i, isExp ? exp_sse (x) : tanh_sse (x));
    }
    // One to three values are left. They are padded with zeros to a full vector, and only their
    // own results are copied back: count = 7 means four in the loop and three here.
    if (i < count)
    {
        float tail[4] = {};
        for (int64_t k = i; k < count; ++k)
            tail[k - i] = in[k];
        const __m128 x = _mm_loadu_ps (tail);
        _mm_storeu_ps (tail, isExp ? exp_sse (x) : tanh_sse (x));
        for (int64_t k = i; k < count; ++k)
            out[k] = tail[k - i];
    }
}

} // namespace
} // namespace nam::lstm

#else

#include <cmath>

namespace nam::lstm
{
namespace
{

inline float sigmoid (float v)
{
    return 1.0f / (std::exp (-v) + 1.0f);
}

inline void step_layer_inline (const LayerView& view)
{
    const int hp = view.padded_hidden;
    const int rows = 4 * hp;
    // Each pre-activation starts from its bias, and the two loops below add one weight column at a
    // time, in storage order.
    for (int r = 0; r < rows; ++r)
        view.gates[r] = view.bias[r];
    const float* column = view.weights;
    for (int c = 0; c < view.input_size; ++c, column += rows)
        for (int r = 0; r < rows; ++r)
            view.gates[r] += column[r] * view.input[c];
    for (int c = 0; c < view.hidden_size; ++c, column += rows)
        for (int r = 0; r < rows; ++r)
            view.gates[r] += column[r] * view.hidden[c];
    // Kept apart from the sums above: writing hidden[j] earlier would mix this step's state into
    // gates that need the previous one.
    for (int j = 0; j < hp; ++j)
    {
        view.cell[j] = sigmoid (view.gates[hp + j]) * view.cell[j] + sigmoid (view.gates[j]) * std::tanh (view.gates[2 * hp + j]);
        // Reads the cell value stored one line earlier, so these two statements cannot change
        // places.
        view.hidden[j] = sigmoid (view.gates[3 * hp + j]) * std::tanh (view.cell[j]);
    }
}

inline void apply_head_inline (const HeadView& head)
{
    for (int k = 0; k < head.outputs; ++k)
    {
        float sum = 0.0f;
        for (int j = 0; j < head.padded_hidden; ++j)
            sum += head.weights[k * head.padded_hidden + j] * head.hidden[j];
        head.output[k] = sum + head.bias[k];
    }
}

template <bool isExp>
void map_elementwise (const float* in, float* out, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        out[i] = isExp ? std::exp (in[i]) : std::tanh (in[i]);
}

} // namespace
} // namespace nam::lstm

#endif

namespace nam::lstm
{
namespace
{

// From here on the code is shared: the preprocessor branches above each define step_layer_inline,
// apply_head_inline and map_elementwise with the same signatures, and a new branch must do so too.
void step_layer_baseline (const LayerView& view)
{
    step_layer_inline (view);
}

void apply_head_baseline (const HeadView& head)
{
    apply_head_inline (head);
}

void process_block_baseline (const NetworkView& network, double** input, double** output, int frames)
{
    // Frame by frame through the whole stack, as the states of frame t feed frame t + 1. With zero
    // or fewer frames neither the states nor the outputs are touched.
    for (int t = 0; t < frames; ++t)
    {
        for (int k = 0; k < network.inputs_used; ++k)
            network.input[k] = static_cast<float> (input[k][t]);
        for (int l = 0; l < network.num_layers; ++l)
            step_layer_inline (network.layers[l]);
        apply_head_inline (network.head);
        for (int k = 0; k < network.head.outputs; ++k)
            output[k][t] = static_cast<double> (network.head.output[k]);
    }
}

void exp_block_baseline (const float* in, float* out, int64_t count)
{
    map_elementwise<true> (in, out, count);
}

void tanh_block_baseline (const float* in, float* out, int64_t count)
{
    map_elementwise<false> (in, out, count);
}

// Positional, in the member order of KernelSet; the compiler would not notice exp and tanh being
// exchanged.
const KernelSet baselineKernels { step_layer_baseline, apply_head_baseline, process_block_baseline, exp_block_baseline, tanh_block_baseline };

} // namespace

const KernelSet& baseline_kernels()
{
    // The table has static storage, so cells can keep its address for as long as they live.
    return baselineKernels;
}

} // namespace nam::lstm
