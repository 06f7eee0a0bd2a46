#pragma once

// The element-wise activations as function objects on eight floats, for the AVX2/FMA
// kernels only (the same rules as VectorMathAvx2.h: forced inline, intrinsics alone,
// unnamed namespace). The array kernels (ActivationKernelsAvx2.cpp) map them over a run;
// the fused WaveNet layer kernel applies them to its accumulators.
//
// The piecewise-linear kinds, the rational Fasttanh and Softsign compute exactly what
// the portable formulas do, the same operations in the same order, so every file that
// includes this one is compiled without contraction of multiplies and adds into FMAs.
// Tanh, Sigmoid and SiLU use the vectorised functions of VectorMathAvx2.h.

#include "VectorMathAvx2.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace nam::activations
{
namespace
{

// Function objects rather than lambdas: a lambda's body would not carry the target attribute.
struct Tanh
{
    PELORIN_AVX2_INLINE __m256 operator() (__m256 x) const { return tanh8_avx2 (x); }
};

struct Sigmoid
{
    PELORIN_AVX2_INLINE __m256 operator() (__m256 x) const { return sigmoid8_avx2 (x); }
};

struct Silu
{
    PELORIN_AVX2_INLINE __m256 operator() (__m256 x) const { return _mm256_mul_ps (sigmoid8_avx2 (x), x); }
};

struct FastTanh
{
    PELORIN_AVX2_INLINE __m256 operator() (__m256 x) const
    {
        const __m256 signBit = _mm256_set1_ps (-0.0f);
        const __m256 a = _mm256_andnot_ps (signBit, x);
        const __m256 q = _mm256_mul_ps (x, x);
        const __m256 high = _mm256_add_ps (_mm256_mul_ps (a, _mm256_set1_ps (0.82122666f)), _mm256_set1_ps (0.89322984f));
        const __m256 low = _mm256_add_ps (_mm256_mul_ps (a, _mm256_set1_ps (2.4555075f)), _mm256_set1_ps (2.4555075f));
        const __m256 numerator = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (high, q), low), x);
        const __m256 inner = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (x, _mm256_set1_ps (0.8146427f)), a), x);
        const __m256 denominator = _mm256_add_ps (_mm256_mul_ps (_mm256_andnot_ps (signBit, inner), _mm256_add_ps (q, _mm256_set1_ps (2.4450665f))),
                                                  _mm256_set1_ps (2.4450665f));
        return _mm256_div_ps (numerator, denominator);
    }
};

struct Softsign
{
    PELORIN_AVX2_INLINE __m256 operator() (__m256 x) const
    {
        return _mm256_div_ps (x, _mm256_add_ps (_mm256_andnot_ps (_mm256_set1_ps (-0.0f), x), _mm256_set1_ps (1.0f)));
    }
};

// x when x > 0, else 0: the comparison is false for NaN, so NaN becomes 0.
struct Relu
{
    PELORIN_AVX2_INLINE __m256 operator() (__m256 x) const { return _mm256_and_ps (x, _mm256_cmp_ps (x, _mm256_setzero_ps(), _CMP_GT_OQ)); }
};

// x when 0 < x, else slope * x (NaN stays NaN).
struct LeakyRelu
{
    __m256 slope;
    PELORIN_AVX2_INLINE __m256 operator() (__m256 x) const
    {
        return _mm256_blendv_ps (_mm256_mul_ps (slope, x), x, _mm256_cmp_ps (_mm256_setzero_ps(), x, _CMP_LT_OQ));
    }
};

// max_ps (a, b) is a > b ? a : b and min_ps (a, b) is a < b ? a : b, the formulas' own
// comparisons, so NaN passes through as it does there.
struct HardTanh
{
    PELORIN_AVX2_INLINE __m256 operator() (__m256 x) const
    {
        const __m256 t = _mm256_max_ps (_mm256_set1_ps (-1.0f), x);
        return _mm256_min_ps (_mm256_set1_ps (1.0f), t);
    }
};

struct HardSwish
{
    PELORIN_AVX2_INLINE __m256 operator() (__m256 x) const
    {
        const __m256 shifted = _mm256_add_ps (x, _mm256_set1_ps (3.0f));
        __m256 h = _mm256_min_ps (shifted, _mm256_set1_ps (6.0f));
        h = _mm256_andnot_ps (_mm256_cmp_ps (shifted, _mm256_setzero_ps(), _CMP_LT_OQ), h);
        return _mm256_mul_ps (_mm256_mul_ps (h, x), _mm256_set1_ps (0.16666667f));
    }
};

struct LeakyHardTanh
{
    __m256 minVal, maxVal, minSlope, maxSlope;
    PELORIN_AVX2_INLINE __m256 operator() (__m256 x) const
    {
        const __m256 below = _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (x, minVal), minSlope), minVal);
        const __m256 above = _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (x, maxVal), maxSlope), maxVal);
        const __m256 y = _mm256_blendv_ps (x, above, _mm256_cmp_ps (x, maxVal, _CMP_GT_OQ));
        return _mm256_blendv_ps (y, below, _mm256_cmp_ps (x, minVal, _CMP_LT_OQ));
    }
};
} // namespace
} // namespace nam::activations

#endif
