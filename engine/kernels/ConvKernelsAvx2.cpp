// The AVX2/FMA pointwise-sum kernel (PointwiseSum.h), handed out by WideKernels.cpp once
// the CPU has reported AVX2 and FMA. Every function carries its own target attribute
// and uses intrinsics and plain loops alone (no Eigen, no library inline code), so
// nothing compiled for AVX2 can be merged into code that runs on the baseline.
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

#include "Avx2Kernels.h"
#include "ConvAccumulateAvx2.h"

#if PELORIN_HAS_AVX2_KERNELS

#define PELORIN_AVX2 __attribute__ ((target ("avx2,fma")))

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

template <int V, int F>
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
}

template <int V>
PELORIN_AVX2_INLINE void row_chunk (const TileContext& context)
{
    constexpr int FM = frames_per_tile<V>;
    const int64_t frames = context.sum->frames;
    int64_t t = 0;
    for (; t + FM <= frames; t += FM)
        tile<V, FM> (context, t);
    switch (frames - t)
    {
        case 7: if constexpr (FM > 7) tile<V, 7> (context, t); break;
        case 6: if constexpr (FM > 6) tile<V, 6> (context, t); break;
        case 5: if constexpr (FM > 5) tile<V, 5> (context, t); break;
        case 4: if constexpr (FM > 4) tile<V, 4> (context, t); break;
        case 3: if constexpr (FM > 3) tile<V, 3> (context, t); break;
        case 2: if constexpr (FM > 2) tile<V, 2> (context, t); break;
        case 1: tile<V, 1> (context, t); break;
        default: break;
    }
}
} // namespace

PELORIN_AVX2 void pointwise_sum_avx2 (const PointwiseSum& sum)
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
            case 1: row_chunk<1> (context); break;
            case 2: row_chunk<2> (context); break;
            case 3: row_chunk<3> (context); break;
            default: row_chunk<4> (context); break;
        }
        v0 += chunk;
    }
}

// Inline vector moves: the histories take a few dozen floats per layer and block of one
// frame, where a call into the library's memmove costs more than the copy.
PELORIN_AVX2 void copy_avx2 (const float* source, float* destination, int64_t count)
{
    int64_t i = 0;
    for (; i + 32 <= count; i += 32)
    {
        const __m256 a = _mm256_loadu_ps (source + i);
        const __m256 b = _mm256_loadu_ps (source + i + 8);
        const __m256 c = _mm256_loadu_ps (source + i + 16);
        const __m256 d = _mm256_loadu_ps (source + i + 24);
        _mm256_storeu_ps (destination + i, a);
        _mm256_storeu_ps (destination + i + 8, b);
        _mm256_storeu_ps (destination + i + 16, c);
        _mm256_storeu_ps (destination + i + 24, d);
    }
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (destination + i, _mm256_loadu_ps (source + i));
    if (i < count)
    {
        const __m256i mask = lanes_below (static_cast<int> (count - i));
        _mm256_maskstore_ps (destination + i, mask, _mm256_maskload_ps (source + i, mask));
    }
}

} // namespace nam::kernels

#endif
