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
// Two forms of the main term: IN = 0 reads the channel count, strides and padded rows at
// run time (every sum); IN = 8 or 16 has them at compile time (input frames IN floats
// apart, one chunk of rows), which halves the instructions around each step's FMAs.
//
// An epilogue, when the tiles have one, runs over each tile's stored output right after
// the stores, while it is in the first-level cache.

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

// What runs over a tile's output once it is stored: `vectors` vectors of eight rows
// (the last through lastMask when maskedLast) for `frames` frames from `frame`, whose
// first row is row0; out points at that frame's row row0.
struct TileEpilogue
{
    void (*apply) (const TileEpilogue& epilogue, float* out, int64_t out_stride, int64_t frame, int frames, int row0, int vectors, bool maskedLast,
                   __m256i lastMask);
    float* head;
    int64_t head_stride;
    const float* parameters;
};

struct TileContext
{
    const PointwiseSum* sum;
    int row0;          // first row of the chunk
    bool maskedLast;   // the chunk's last vector holds fewer than eight rows
    __m256i lastMask;  // its valid lanes
    const TileEpilogue* epilogue; // null: none
};

template <int V, int F, int IN>
PELORIN_AVX2_INLINE void tile (const TileContext& context, int64_t t0)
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

    if constexpr (IN > 0)
        accumulate_fixed_taps<V, F, P, IN, 8 * V> (acc, sum.main, t0);
    else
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
            if (masked)
                _mm256_maskstore_ps (out + 8 * v, context.lastMask, value);
            else
                _mm256_storeu_ps (out + 8 * v, value);
        }
    }

    if (context.epilogue != nullptr)
        context.epilogue->apply (*context.epilogue, sum.output + t0 * sum.output_stride + row0, sum.output_stride, t0, F, row0, V,
                                 context.maskedLast, context.lastMask);
}

template <int V, int IN>
PELORIN_AVX2_INLINE void row_chunk (const TileContext& context)
{
    constexpr int FM = frames_per_tile<V>;
    const int64_t frames = context.sum->frames;
    int64_t t = 0;
    for (; t + FM <= frames; t += FM)
        tile<V, FM, IN> (context, t);
    switch (frames - t)
    {
        case 7: if constexpr (FM > 7) tile<V, 7, IN> (context, t); break;
        case 6: if constexpr (FM > 6) tile<V, 6, IN> (context, t); break;
        case 5: if constexpr (FM > 5) tile<V, 5, IN> (context, t); break;
        case 4: if constexpr (FM > 4) tile<V, 4, IN> (context, t); break;
        case 3: if constexpr (FM > 3) tile<V, 3, IN> (context, t); break;
        case 2: if constexpr (FM > 2) tile<V, 2, IN> (context, t); break;
        case 1: tile<V, 1, IN> (context, t); break;
        default: break;
    }
}

// The whole sum with its main term read at run time, chunk by chunk of rows, each chunk
// over every frame.
PELORIN_AVX2_INLINE void pointwise_sum_tiles (const PointwiseSum& sum, const TileEpilogue* epilogue)
{
    const int vectors = sum.padded_rows / 8;
    TileContext context { &sum, 0, false, _mm256_setzero_si256(), epilogue };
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
            case 1: row_chunk<1, 0> (context); break;
            case 2: row_chunk<2, 0> (context); break;
            case 3: row_chunk<3, 0> (context); break;
            default: row_chunk<4, 0> (context); break;
        }
        v0 += chunk;
    }
}

// The same with the main term's form picked for the sum: at compile time when its
// channels (8 or 16) lie in frames of their own width and the rows are one chunk of
// one or two vectors.
PELORIN_AVX2_INLINE void pointwise_sum_fixed_where_possible (const PointwiseSum& sum, const TileEpilogue* epilogue)
{
    const int in = sum.main.in_channels;
    const bool fixed = (in == 8 || in == 16) && sum.main.input_stride == in && (sum.padded_rows == 8 || sum.padded_rows == 16);
    if (! fixed)
        return pointwise_sum_tiles (sum, epilogue);
    TileContext context { &sum, 0, sum.padded_rows > sum.rows, lanes_below (sum.rows - (sum.padded_rows - 8)), epilogue };
    if (sum.padded_rows == 8)
        in == 8 ? row_chunk<1, 8> (context) : row_chunk<1, 16> (context);
    else
        in == 8 ? row_chunk<2, 8> (context) : row_chunk<2, 16> (context);
}

} // namespace
} // namespace nam::kernels

#endif
