#pragma once

// The inner accumulation of the wide convolution kernels, shared by ConvKernelsAvx2.cpp
// and LayerFrameKernelsAvx2.cpp (same rules as there: forced inline, intrinsics alone,
// unnamed namespace, included only by AVX2 kernel files).
//
// acc[p][f][v] gathers rows row0 + 8v .. of frame t0 + f: every tap, every input channel,
// the weight column (V vectors, loaded once) times the broadcast input value. The input
// channels are dealt round-robin to the P partial sums, so each runs an independent chain
// of about taps x in / P FMAs; the caller adds them up.

#include "PointwiseSum.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#define PELORIN_AVX2_INLINE __attribute__ ((target ("avx2,fma"), always_inline)) inline

namespace nam::kernels
{
namespace
{

// The partial-sum index is a template parameter throughout, so that every access to acc
// has constant indices and the compiler keeps the accumulators in registers.
template <int V, int F, int P, int p>
PELORIN_AVX2_INLINE void accumulate_channel (__m256 (&acc)[P][F][V], const float* weights, const float* x, int64_t stride)
{
    __m256 weight[V];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v)
        weight[v] = _mm256_load_ps (weights + 8 * v);
#pragma GCC unroll 16
    for (int f = 0; f < F; ++f)
    {
        const __m256 value = _mm256_broadcast_ss (x + f * stride);
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v)
            acc[p][f][v] = _mm256_fmadd_ps (weight[v], value, acc[p][f][v]);
    }
}

// Input channels i .. i + count - 1 (count <= P), channel i + p into partial sum p.
template <int V, int F, int P, int p = 0>
PELORIN_AVX2_INLINE void accumulate_channels (__m256 (&acc)[P][F][V], const float* weights, int paddedRows, const float* x, int64_t stride,
                                              int count)
{
    if constexpr (p < P)
        if (p < count)
        {
            accumulate_channel<V, F, P, p> (acc, weights + static_cast<int64_t> (p) * paddedRows, x + p, stride);
            accumulate_channels<V, F, P, p + 1> (acc, weights, paddedRows, x, stride, count);
        }
}

template <int V, int F, int P>
PELORIN_AVX2_INLINE void accumulate_taps (__m256 (&acc)[P][F][V], const Taps& taps, int row0, int paddedRows, int64_t t0)
{
    const int64_t stride = taps.input_stride;
    const int in = taps.in_channels;
    for (int k = 0; k < taps.taps; ++k)
    {
        const float* w = taps.weights + static_cast<int64_t> (k) * in * paddedRows + row0;
        const float* x = taps.input + k * taps.tap_step + t0 * stride;
        for (int i = 0; i < in; i += P)
            accumulate_channels<V, F, P> (acc, w + static_cast<int64_t> (i) * paddedRows, paddedRows, x + i, stride, in - i);
    }
}

// accumulate_taps for IN input channels known at compile time whose frames lie IN floats
// apart (a history, z or a condition of IN rows) and packed columns of PR rows: every
// offset is a constant and no channel is tested.
template <int V, int F, int P, int IN, int PR, int i = 0>
PELORIN_AVX2_INLINE void accumulate_fixed_channels (__m256 (&acc)[P][F][V], const float* weights, const float* x)
{
    if constexpr (i < IN)
    {
        accumulate_channel<V, F, P, i % P> (acc, weights + i * PR, x + i, IN);
        accumulate_fixed_channels<V, F, P, IN, PR, i + 1> (acc, weights, x);
    }
}

template <int V, int F, int P, int IN, int PR>
PELORIN_AVX2_INLINE void accumulate_fixed_taps (__m256 (&acc)[P][F][V], const Taps& taps, int64_t t0)
{
#pragma GCC unroll 1
    for (int k = 0; k < taps.taps; ++k)
        accumulate_fixed_channels<V, F, P, IN, PR> (acc, taps.weights + k * IN * PR, taps.input + k * taps.tap_step + t0 * IN);
}

// acc[p] += acc[p + step] for p = 0, 2 step, 4 step, ...
template <int V, int F, int P, int step, int p = 0>
PELORIN_AVX2_INLINE void add_pairs (__m256 (&acc)[P][F][V])
{
    if constexpr (p + step < P)
    {
#pragma GCC unroll 16
        for (int f = 0; f < F; ++f)
#pragma GCC unroll 4
            for (int v = 0; v < V; ++v)
                acc[p][f][v] = _mm256_add_ps (acc[p][f][v], acc[p + step][f][v]);
        add_pairs<V, F, P, step, p + 2 * step> (acc);
    }
}

// Pairwise: acc[0] += acc[1], acc[2] += acc[3], ... then acc[0] += acc[2], ...: the sum in acc[0].
template <int V, int F, int P, int step = 1>
PELORIN_AVX2_INLINE void add_partial_sums (__m256 (&acc)[P][F][V])
{
    if constexpr (step < P)
    {
        add_pairs<V, F, P, step> (acc);
        add_partial_sums<V, F, P, 2 * step> (acc);
    }
}

// Lanes below count are set (count may exceed 8).
PELORIN_AVX2_INLINE __m256i lanes_below (int count)
{
    return _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
}

} // namespace
} // namespace nam::kernels

#endif
