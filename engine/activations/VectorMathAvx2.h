#pragma once

// Vectorised exp, tanh and sigmoid on eight floats, for the AVX2/FMA kernels only.
//
// Every function carries its own target attribute and is forced inline into AVX2
// callers; they live in an unnamed namespace and use intrinsics alone, so no copy of
// them (nor of any shared inline code) is ever compiled for the baseline. Include this
// header only from files whose every caller is itself an AVX2 function picked at run
// time (engine/kernels/WideKernels.h).
//
// Accuracy, checked over every float (NaN and the infinities included): exp8_avx2 is
// within 1 ulp of std::exp and tanh8_avx2 within 2 ulp of std::tanh. sigmoid8_avx2 uses
// a correctly rounded exp and then the activation's own float steps, 1 / (e + 1), which
// keeps it within 2 ulp of that formula on std::exp down to x = -16.6. Below that e + 1
// rounds a second time and would amplify std::exp's own rounding to 4 ulp, so lanes
// below sigmoid_exact_below take the formula itself on std::exp: within 2 ulp over the
// whole float range. tests/engine/ActivationKernelTest.cpp sweeps a dense subset.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "engine/kernels/ExpPolynomial.h"

#include <immintrin.h>

#include <cmath>

#define PELORIN_AVX2_INLINE __attribute__ ((target ("avx2,fma"), always_inline)) inline

namespace nam::activations
{
namespace
{

// Above this std::exp overflows to infinity; below the lower bound it is exactly zero.
constexpr float exp_overflow_above = 88.72283172607421875f;
constexpr float exp_zero_below = -103.972084045410156250f;

// The bracket of the exp polynomial (kernels/ExpPolynomial.h), c0 r^5 + ... + c5, by FMA.
PELORIN_AVX2_INLINE __m256 exp_polynomial_bracket_avx2 (__m256 r)
{
    namespace poly = kernels::exp_polynomial;
    __m256 p = _mm256_set1_ps (poly::coefficients[0]);
#pragma GCC unroll 8
    for (int k = 1; k < poly::coefficient_count; ++k)
        p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (poly::coefficients[k]));
    return p;
}

// exp(x) = 2^n * exp(r) by the exp polynomial (kernels/ExpPolynomial.h). 2^n is applied
// as two factors, so that a subnormal result rounds once and n = 128 still has an
// exponent field.
PELORIN_AVX2_INLINE __m256 exp8_avx2 (__m256 x)
{
    const __m256 highest = _mm256_set1_ps (exp_overflow_above);
    const __m256 lowest = _mm256_set1_ps (exp_zero_below);
    const __m256 clamped = _mm256_min_ps (_mm256_max_ps (x, lowest), highest);

    namespace poly = kernels::exp_polynomial;
    const __m256 n = _mm256_round_ps (_mm256_mul_ps (clamped, _mm256_set1_ps (poly::log2_e)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps (n, _mm256_set1_ps (poly::ln2_high), clamped);
    r = _mm256_fnmadd_ps (n, _mm256_set1_ps (poly::ln2_low), r);

    __m256 p = exp_polynomial_bracket_avx2 (r);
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

// tanh: an odd polynomial below |x| = 0.625, where 1 - 2 / (exp(2|x|) + 1) would cancel;
// that expression with x's sign above. Past |x| = 9.01 tanh is 1 in float, so c = |x|
// is clamped to 10: exp(2c) then needs no overflow, subnormal or NaN cases of its own
// (NaN goes through min_ps's second operand and stays NaN). exp(2c) = 2^n exp(2r) with
// c = n ln2 / 2 + r, exp8_avx2's polynomial with its coefficients scaled for 2r.
//
// It is written as four stages, each a short chain, so that a kernel may run the stages
// of several vectors apart from one another with the state in between in memory: run
// as one chain, its seventy-odd cycles of latency hold the out-of-order window and it
// shares the core with other work badly. tanh8_avx2 runs them back to back; the
// operations, and so the results, are the same either way.
struct TanhStages
{
    __m256 z, p, n, r; // what passes from one stage to the next
};

// The exp polynomial's coefficient k scaled by 2^(7 - k), for exp(2r) from r.
constexpr float tanh_exp_coefficient (int k)
{
    return kernels::exp_polynomial::coefficients[k] * static_cast<float> (1 << (7 - k));
}

PELORIN_AVX2_INLINE void tanh8_stage_0 (__m256 x, TanhStages& s)
{
    const __m256 magnitude = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x);
    const __m256 z = _mm256_mul_ps (x, x);
    __m256 p = _mm256_set1_ps (-5.70498872745e-3f);
    p = _mm256_fmadd_ps (p, z, _mm256_set1_ps (2.06390887954e-2f));
    p = _mm256_fmadd_ps (p, z, _mm256_set1_ps (-5.37397155531e-2f));
    const __m256 c = _mm256_min_ps (_mm256_set1_ps (10.0f), magnitude);
    const __m256 n = _mm256_round_ps (_mm256_mul_ps (c, _mm256_set1_ps (2.88539008177792682f)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps (n, _mm256_set1_ps (0.3466796875f), c);
    r = _mm256_fnmadd_ps (n, _mm256_set1_ps (-1.06097220e-4f), r);
    s.z = z;
    s.p = p;
    s.n = n;
    s.r = r;
}

// The near-zero polynomial done (into z) and the first half of exp(2r)'s (into p).
PELORIN_AVX2_INLINE void tanh8_stage_1 (__m256 x, TanhStages& s)
{
    const __m256 z = s.z;
    __m256 p = s.p;
    p = _mm256_fmadd_ps (p, z, _mm256_set1_ps (1.33314422036e-1f));
    p = _mm256_fmadd_ps (p, z, _mm256_set1_ps (-3.33332819422e-1f));
    const __m256 nearZero = _mm256_fmadd_ps (_mm256_mul_ps (p, z), x, x);
    const __m256 r = s.r;
    __m256 q = _mm256_set1_ps (tanh_exp_coefficient (0));
    q = _mm256_fmadd_ps (q, r, _mm256_set1_ps (tanh_exp_coefficient (1)));
    q = _mm256_fmadd_ps (q, r, _mm256_set1_ps (tanh_exp_coefficient (2)));
    q = _mm256_fmadd_ps (q, r, _mm256_set1_ps (tanh_exp_coefficient (3)));
    s.z = nearZero;
    s.p = q;
}

// exp(2r) - 1 = 2r + (2r)^2 q(2r) = r (2 + r q'(r)), q' with the coefficients times
// 2^(k + 2); then exp(2c) + 1 into p.
PELORIN_AVX2_INLINE void tanh8_stage_2 (TanhStages& s)
{
    static_assert (kernels::exp_polynomial::coefficient_count == 6);
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 r = s.r;
    __m256 q = s.p;
    q = _mm256_fmadd_ps (q, r, _mm256_set1_ps (tanh_exp_coefficient (4)));
    q = _mm256_fmadd_ps (q, r, _mm256_set1_ps (tanh_exp_coefficient (5)));
    q = _mm256_mul_ps (r, _mm256_fmadd_ps (q, r, _mm256_set1_ps (2.0f)));
    q = _mm256_add_ps (q, one);
    const __m256 scale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvtps_epi32 (s.n), _mm256_set1_epi32 (127)), 23));
    s.p = _mm256_fmadd_ps (q, scale, one);
}

PELORIN_AVX2_INLINE __m256 tanh8_stage_3 (__m256 x, const TanhStages& s)
{
    const __m256 signBit = _mm256_set1_ps (-0.0f);
    const __m256 magnitude = _mm256_andnot_ps (signBit, x);
    const __m256 farOut = _mm256_sub_ps (_mm256_set1_ps (1.0f), _mm256_div_ps (_mm256_set1_ps (2.0f), s.p));

    // farOut is positive and the polynomial has x's sign already (and keeps -0), so
    // or-ing in x's sign bit gives both branches x's sign.
    const __m256 result = _mm256_blendv_ps (farOut, s.z, _mm256_cmp_ps (magnitude, _mm256_set1_ps (0.625f), _CMP_LT_OQ));
    return _mm256_or_ps (result, _mm256_and_ps (x, signBit));
}

PELORIN_AVX2_INLINE __m256 tanh8_avx2 (__m256 x)
{
    TanhStages s;
    tanh8_stage_0 (x, s);
    tanh8_stage_1 (x, s);
    tanh8_stage_2 (s);
    return tanh8_stage_3 (x, s);
}

// exp of four floats widened to double: x = n ln 2 + r with one FMA, a degree-10 Taylor
// polynomial for exp(r) (error below 1e-12 on |r| <= ln 2 / 2), then 2^n.
PELORIN_AVX2_INLINE __m256d exp4d_avx2 (__m256d x)
{
    const __m256d n = _mm256_round_pd (_mm256_mul_pd (x, _mm256_set1_pd (1.4426950408889634)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256d r = _mm256_fnmadd_pd (n, _mm256_set1_pd (0.6931471805599453), x);
    __m256d p = _mm256_set1_pd (1.0 / 3628800.0);
    p = _mm256_fmadd_pd (p, r, _mm256_set1_pd (1.0 / 362880.0));
    p = _mm256_fmadd_pd (p, r, _mm256_set1_pd (1.0 / 40320.0));
    p = _mm256_fmadd_pd (p, r, _mm256_set1_pd (1.0 / 5040.0));
    p = _mm256_fmadd_pd (p, r, _mm256_set1_pd (1.0 / 720.0));
    p = _mm256_fmadd_pd (p, r, _mm256_set1_pd (1.0 / 120.0));
    p = _mm256_fmadd_pd (p, r, _mm256_set1_pd (1.0 / 24.0));
    p = _mm256_fmadd_pd (p, r, _mm256_set1_pd (1.0 / 6.0));
    p = _mm256_fmadd_pd (p, r, _mm256_set1_pd (0.5));
    p = _mm256_fmadd_pd (p, r, _mm256_set1_pd (1.0));
    p = _mm256_fmadd_pd (p, r, _mm256_set1_pd (1.0));
    const __m256i exponent = _mm256_add_epi64 (_mm256_cvtepi32_epi64 (_mm256_cvtpd_epi32 (n)), _mm256_set1_epi64x (1023));
    return _mm256_mul_pd (p, _mm256_castsi256_pd (_mm256_slli_epi64 (exponent, 52)));
}

// exp computed in double and rounded once to float: correctly rounded but for
// near-ties, as the standard library's own exp. The sigmoid needs it: adding 1 to a
// large exp(-x) rounds again and would turn a one-ulp difference into four.
PELORIN_AVX2_INLINE __m256 exp8_accurate_avx2 (__m256 x)
{
    // Past these the double result rounds to float zero or infinity anyway.
    const __m256 clamped = _mm256_min_ps (_mm256_max_ps (x, _mm256_set1_ps (-105.0f)), _mm256_set1_ps (89.0f));
    const __m128 low = _mm256_cvtpd_ps (exp4d_avx2 (_mm256_cvtps_pd (_mm256_castps256_ps128 (clamped))));
    const __m128 high = _mm256_cvtpd_ps (exp4d_avx2 (_mm256_cvtps_pd (_mm256_extractf128_ps (clamped, 1))));
    const __m256 y = _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
    return _mm256_blendv_ps (y, x, _mm256_cmp_ps (x, x, _CMP_UNORD_Q));
}

// Below this the vector sigmoid hands its lanes to the scalar formula (a little above
// the -16.6 where exp(-x) + 1 starts to round twice).
constexpr float sigmoid_exact_below = -16.0f;

// The sigmoid's own formula on std::exp for the lanes set in mask (sigmoid results below
// 1.2e-7, which real signals almost never reach). Out of line, compiled for the baseline
// like the portable loop, so that the vector code keeps its registers.
__attribute__ ((noinline, cold)) inline void sigmoid_lanes_by_formula (const float* x, float* y, int mask)
{
    for (int lane = 0; lane < 8; ++lane)
        if ((mask >> lane) & 1)
            y[lane] = 1.0f / (std::exp (-x[lane]) + 1.0f);
}

// 1 / (exp(-x) + 1), the sigmoid as the activations define it.
PELORIN_AVX2_INLINE __m256 sigmoid8_avx2 (__m256 x)
{
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 e = exp8_accurate_avx2 (_mm256_xor_ps (x, _mm256_set1_ps (-0.0f)));
    __m256 y = _mm256_div_ps (one, _mm256_add_ps (e, one));
    const int farBelow = _mm256_movemask_ps (_mm256_cmp_ps (x, _mm256_set1_ps (sigmoid_exact_below), _CMP_LT_OQ));
    if (__builtin_expect (farBelow != 0, 0))
    {
        alignas (32) float lanesX[8], lanesY[8];
        _mm256_store_ps (lanesX, x);
        _mm256_store_ps (lanesY, y);
        sigmoid_lanes_by_formula (lanesX, lanesY, farBelow);
        y = _mm256_load_ps (lanesY);
    }
    return y;
}

} // namespace
} // namespace nam::activations

#endif
