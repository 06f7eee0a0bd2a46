#pragma once

// The register-blocked tiles of the wide pointwise sum (PointwiseSum.h), shared by
// ConvKernelsAvx2.cpp and FusedLayerKernelsAvx2.cpp (same rules as ConvAccumulateAvx2.h:
// forced inline, intrinsics alone, unnamed namespace, included only by AVX2 kernel files).
//
// Register blocking. The output rows are split into chunks of V vectors of eight rows
// (V <= 4), the frames into tiles of F columns. A tile keeps V x F accumulators; each
// step takes one input channel of one tap: it loads V packed weight vectors once and
// multiplies them by F broadcast input values, V x F independent FMAs for V + F loads
// (16 rows: 2 x 6, eight rows: 1 x 8, 32 rows: 4 x 3). Short tiles would wait on one FMA
// chain, so they keep P partial sums over alternating input channels instead
// (ConvAccumulateAvx2.h).
//
// A row count that is not a multiple of eight ends in a partial vector: its padded
// weights are zero, and it is loaded and stored through a lane mask, so the kernel
// never touches memory past a column's last row.
//
// The epilogue sees every finished vector before it is stored, with its frame, its first
// row and its lane mask; the plain sum's epilogue passes it unchanged.

#include "ConvAccumulateAvx2.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace nam::kernels
{
namespace
{

// Frames per tile for V row vectors: up to 12 accumulators leave room for the weights
// and the broadcast value in the 16 registers.
template <int V>
constexpr int frames_per_tile = V == 1 ? 8 : V == 2 ? 6 : V == 3 ? 4 : 3;

// Partial sums per accumulator, so that a short tile still runs about 12 independent chains.
template <int V, int F>
constexpr int partial_sums = V * F >= 6 ? 1 : 12 / (V * F);

struct TileContext
{
    const PointwiseSum* sum;
    int row0;          // first row of the chunk
    bool maskedLast;   // the chunk's last vector holds fewer than eight rows
    __m256i lastMask;  // its valid lanes
};

// What the plain sum stores: the vector as it is.
struct PlainSum
{
    PELORIN_AVX2_INLINE __m256 operator() (__m256 value, int64_t, int, bool, __m256i) const { return value; }
};

template <int V, int F, typename Epilogue>
PELORIN_AVX2_INLINE void tile (const TileContext& context, int64_t t0, const Epilogue& epilogue)
{
    constexpr int P = partial_sums<V, F>;
    const PointwiseSum& sum = *context.sum;
    const int row0 = context.row0;

    __m256 acc[P][F][V];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v)
    {
        const __m256 bias = sum.bias != nullptr ? _mm256_load_ps (sum.bias + row0 + 8 * v) : _mm256_setzero_ps();
#pragma GCC unroll 16
        for (int f = 0; f < F; ++f)
        {
            acc[0][f][v] = bias;
#pragma GCC unroll 16
            for (int p = 1; p < P; ++p)
                acc[p][f][v] = _mm256_setzero_ps();
        }
    }

    accumulate_taps<V, F, P> (acc, sum.main, row0, sum.padded_rows, t0);
    if (sum.extra.taps > 0)
        accumulate_taps<V, F, P> (acc, sum.extra, row0, sum.padded_rows, t0);

    add_partial_sums<V, F, P> (acc);

#pragma GCC unroll 16
    for (int f = 0; f < F; ++f)
    {
        float* out = sum.output + (t0 + f) * sum.output_stride + row0;
        const float* addend = sum.addend != nullptr ? sum.addend + (t0 + f) * sum.addend_stride + row0 : nullptr;
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v)
        {
            __m256 value = acc[0][f][v];
            const bool masked = v == V - 1 && context.maskedLast;
            if (addend != nullptr)
                value = _mm256_add_ps (value, masked ? _mm256_maskload_ps (addend + 8 * v, context.lastMask) : _mm256_loadu_ps (addend + 8 * v));
            value = epilogue (value, t0 + f, row0 + 8 * v, masked, context.lastMask);
            if (masked)
                _mm256_maskstore_ps (out + 8 * v, context.lastMask, value);
            else
                _mm256_storeu_ps (out + 8 * v, value);
        }
    }
}

template <int V, typename Epilogue>
PELORIN_AVX2_INLINE void row_chunk (const TileContext& context, const Epilogue& epilogue)
{
    constexpr int FM = frames_per_tile<V>;
    const int64_t frames = context.sum->frames;
    int64_t t = 0;
    for (; t + FM <= frames; t += FM)
        tile<V, FM> (context, t, epilogue);
    switch (frames - t)
    {
        case 7: if constexpr (FM > 7) tile<V, 7> (context, t, epilogue); break;
        case 6: if constexpr (FM > 6) tile<V, 6> (context, t, epilogue); break;
        case 5: if constexpr (FM > 5) tile<V, 5> (context, t, epilogue); break;
        case 4: if constexpr (FM > 4) tile<V, 4> (context, t, epilogue); break;
        case 3: if constexpr (FM > 3) tile<V, 3> (context, t, epilogue); break;
        case 2: if constexpr (FM > 2) tile<V, 2> (context, t, epilogue); break;
        case 1: tile<V, 1> (context, t, epilogue); break;
        default: break;
    }
}

// The whole sum, chunk by chunk of rows, each chunk over every frame.
template <typename Epilogue>
PELORIN_AVX2_INLINE void pointwise_sum_with (const PointwiseSum& sum, const Epilogue& epilogue)
{
    const int vectors = sum.padded_rows / 8;
    TileContext context { &sum, 0, false, _mm256_setzero_si256() };
    for (int v0 = 0; v0 < vectors;)
    {
        const int left = vectors - v0;
        const int chunk = left == 5 ? 3 : left < 4 ? left : 4;
        context.row0 = 8 * v0;
        const int lastRow = 8 * (v0 + chunk);
        context.maskedLast = lastRow > sum.rows;
        context.lastMask = lanes_below (sum.rows - (lastRow - 8));
        switch (chunk)
        {
            case 1: row_chunk<1> (context, epilogue); break;
            case 2: row_chunk<2> (context, epilogue); break;
            case 3: row_chunk<3> (context, epilogue); break;
            default: row_chunk<4> (context, epilogue); break;
        }
        v0 += chunk;
    }
}

} // namespace
} // namespace nam::kernels

#endif
