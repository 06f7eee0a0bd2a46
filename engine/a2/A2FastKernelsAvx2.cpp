// AVX2/FMA variants of the A2 kernels, compiled per function with a target attribute so
// that the rest of the engine stays at the build's baseline; A2FastModel.cpp calls them
// only after the CPU has reported AVX2 and FMA. They use intrinsics alone (no Eigen, no
// shared inline library code), so nothing compiled here can leak into other units.
//
// The planar kernels here serve three-channel blocks and the head of both widths; the
// frame-major ones are in A2FrameKernelsAvx2.cpp.
//
// Register blocking. A group keeps RO output channels x RF vectors of eight frames in
// accumulators; each step loads RF history vectors of one input channel and multiplies
// them by RO broadcast weights, so a step issues RO x RF FMAs for RF + RO loads and
// RO x RF independent chains hide the FMA latency. Three channels use 3 x 3; shorter
// tails use fewer frame vectors.

#include "A2FastKernels.h"

#include <cstddef>

#if PELORIN_A2_HAS_AVX2_KERNELS

#include <immintrin.h>

namespace nam::wavenet::a2_fast
{
namespace
{

// Output channels per register block of the planar layer kernels.
template <int CH>
constexpr int avx2_output_block = CH;

// Frame vectors per register block of the planar layer kernels.
template <int CH>
constexpr int avx2_frame_vectors = 3;

// Frame vectors per block of the head, whose per-frame sum is one ordered chain.
constexpr int avx2_head_frame_vectors = 8;

// Below zero times the slope, anything else (NaN included) unchanged: max returns its
// second operand for NaN and for equal values.
PELORIN_A2_AVX2_INLINE __m256 leaky_relu_avx2 (__m256 v)
{
    return _mm256_max_ps (_mm256_mul_ps (v, _mm256_set1_ps (leaky_relu_slope)), v);
}

template <int CH, int K, int RO, int RF>
PELORIN_A2_AVX2_INLINE void conv_block_avx2 (const ConvArgs& args, int t0, int o0)
{
    __m256 acc[RO][RF];
#pragma GCC unroll 8
    for (int r = 0; r < RO; ++r)
    {
        const __m256 bias = _mm256_broadcast_ss (args.bias + o0 + r);
#pragma GCC unroll 8
        for (int f = 0; f < RF; ++f)
            acc[r][f] = bias;
    }

    const std::ptrdiff_t stride = args.history_stride;
#pragma GCC unroll 16
    for (int j = 0; j < K; ++j)
    {
        const float* tap = args.taps[j] + t0;
#pragma GCC unroll 8
        for (int i = 0; i < CH; ++i)
        {
            const float* h = tap + i * stride;
            __m256 history[RF];
#pragma GCC unroll 8
            for (int f = 0; f < RF; ++f)
                history[f] = _mm256_loadu_ps (h + 8 * f);
            const float* w = args.weights + (j * CH + i) * CH + o0;
#pragma GCC unroll 8
            for (int r = 0; r < RO; ++r)
            {
                const __m256 weight = _mm256_broadcast_ss (w + r);
#pragma GCC unroll 8
                for (int f = 0; f < RF; ++f)
                    acc[r][f] = _mm256_fmadd_ps (weight, history[f], acc[r][f]);
            }
        }
    }

    __m256 input[RF];
#pragma GCC unroll 8
    for (int f = 0; f < RF; ++f)
        input[f] = _mm256_loadu_ps (args.block_input + t0 + 8 * f);
#pragma GCC unroll 8
    for (int r = 0; r < RO; ++r)
    {
        const __m256 mixin = _mm256_broadcast_ss (args.mixin + o0 + r);
        float* z = args.z + (o0 + r) * args.stride + t0;
        float* head = args.head_inputs + (o0 + r) * args.stride + t0;
#pragma GCC unroll 8
        for (int f = 0; f < RF; ++f)
        {
            const __m256 v = leaky_relu_avx2 (_mm256_fmadd_ps (mixin, input[f], acc[r][f]));
            _mm256_storeu_ps (z + 8 * f, v);
            _mm256_storeu_ps (head + 8 * f, _mm256_add_ps (_mm256_loadu_ps (head + 8 * f), v));
        }
    }
}

template <int CH, int K, int RF>
PELORIN_A2_AVX2_INLINE void conv_frames_avx2 (const ConvArgs& args, int t0)
{
    constexpr int RO = avx2_output_block<CH>;
    static_assert (CH % RO == 0);
    for (int o0 = 0; o0 < CH; o0 += RO)
        conv_block_avx2<CH, K, RO, RF> (args, t0, o0);
}

template <int CH, int K>
PELORIN_A2_AVX2 void conv_avx2 (const ConvArgs& args)
{
    constexpr int RF = avx2_frame_vectors<CH>;
    static_assert (RF <= 3);
    const int vectors = round_up_to_group (args.frames) / 8;
    int v = 0;
    for (; v + RF <= vectors; v += RF)
        conv_frames_avx2<CH, K, RF> (args, 8 * v);
    const int rest = vectors - v;
    if constexpr (RF > 2)
        if (rest == 2)
            conv_frames_avx2<CH, K, 2> (args, 8 * v);
    if (rest == 1)
        conv_frames_avx2<CH, K, 1> (args, 8 * v);
}

template <int CH, int RO, int RF>
PELORIN_A2_AVX2_INLINE void layer1x1_block_avx2 (const Layer1x1Args& args, int t0, int o0)
{
    __m256 acc[RO][RF];
#pragma GCC unroll 8
    for (int r = 0; r < RO; ++r)
    {
        const __m256 bias = _mm256_broadcast_ss (args.bias + o0 + r);
        const float* x = args.residual + (o0 + r) * args.stride + t0;
#pragma GCC unroll 8
        for (int f = 0; f < RF; ++f)
            acc[r][f] = _mm256_add_ps (_mm256_loadu_ps (x + 8 * f), bias);
    }
#pragma GCC unroll 8
    for (int i = 0; i < CH; ++i)
    {
        const float* z = args.z + i * args.stride + t0;
        __m256 activated[RF];
#pragma GCC unroll 8
        for (int f = 0; f < RF; ++f)
            activated[f] = _mm256_loadu_ps (z + 8 * f);
#pragma GCC unroll 8
        for (int r = 0; r < RO; ++r)
        {
            const __m256 weight = _mm256_broadcast_ss (args.weights + i * CH + o0 + r);
#pragma GCC unroll 8
            for (int f = 0; f < RF; ++f)
                acc[r][f] = _mm256_fmadd_ps (weight, activated[f], acc[r][f]);
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < RO; ++r)
    {
        float* x = args.residual + (o0 + r) * args.stride + t0;
#pragma GCC unroll 8
        for (int f = 0; f < RF; ++f)
            _mm256_storeu_ps (x + 8 * f, acc[r][f]);
    }
}

template <int CH, int RF>
PELORIN_A2_AVX2_INLINE void layer1x1_frames_avx2 (const Layer1x1Args& args, int t0)
{
    constexpr int RO = avx2_output_block<CH>;
    for (int o0 = 0; o0 < CH; o0 += RO)
        layer1x1_block_avx2<CH, RO, RF> (args, t0, o0);
}

template <int CH>
PELORIN_A2_AVX2 void layer1x1_avx2 (const Layer1x1Args& args)
{
    constexpr int RF = avx2_frame_vectors<CH>;
    const int vectors = round_up_to_group (args.frames) / 8;
    int v = 0;
    for (; v + RF <= vectors; v += RF)
        layer1x1_frames_avx2<CH, RF> (args, 8 * v);
    for (; v < vectors; ++v)
        layer1x1_frames_avx2<CH, 1> (args, 8 * v);
}

template <int CH, int RF>
PELORIN_A2_AVX2_INLINE void head_block_avx2 (const HeadArgs& args, int t0)
{
    __m256 acc[RF];
    const __m256 bias = _mm256_set1_ps (args.bias);
#pragma GCC unroll 8
    for (int f = 0; f < RF; ++f)
        acc[f] = bias;
    // One ordered chain per frame (tap, then channel), RF frame vectors side by side.
    // Unfused products, as in the portable kernel: the head gives the same bits on both.
#pragma GCC unroll 16
    for (int j = 0; j < head_kernel_size; ++j)
    {
#pragma GCC unroll 8
        for (int i = 0; i < CH; ++i)
        {
            const __m256 weight = _mm256_broadcast_ss (args.weights + j * CH + i);
            const float* h = args.history + i * args.history_stride + t0 + j;
#pragma GCC unroll 8
            for (int f = 0; f < RF; ++f)
                acc[f] = _mm256_add_ps (acc[f], _mm256_mul_ps (weight, _mm256_loadu_ps (h + 8 * f)));
        }
    }
    const __m256 scale = _mm256_set1_ps (args.scale);
#pragma GCC unroll 8
    for (int f = 0; f < RF; ++f)
        _mm256_storeu_ps (args.output + t0 + 8 * f, _mm256_mul_ps (acc[f], scale));
}

template <int CH>
PELORIN_A2_AVX2 void head_avx2 (const HeadArgs& args)
{
    constexpr int RF = avx2_head_frame_vectors;
    const int vectors = round_up_to_group (args.frames) / 8;
    int v = 0;
    for (; v + RF <= vectors; v += RF)
        head_block_avx2<CH, RF> (args, 8 * v);
    // The chains' latency, not their count, bounds a short tail: run it as one block.
    switch (vectors - v)
    {
        case 7: head_block_avx2<CH, 7> (args, 8 * v); break;
        case 6: head_block_avx2<CH, 6> (args, 8 * v); break;
        case 5: head_block_avx2<CH, 5> (args, 8 * v); break;
        case 4: head_block_avx2<CH, 4> (args, 8 * v); break;
        case 3: head_block_avx2<CH, 3> (args, 8 * v); break;
        case 2: head_block_avx2<CH, 2> (args, 8 * v); break;
        case 1: head_block_avx2<CH, 1> (args, 8 * v); break;
        default: break;
    }
}

// Measured on Zen 3: the single-frame network wins below 4 frames for both widths.
template <int CH>
constexpr int avx2_frame_network_below = 4;

} // namespace

template <int CH>
KernelSet<CH> avx2_kernels()
{
    if constexpr (planar_layout<CH>)
        return { &conv_avx2<CH, 6>, &conv_avx2<CH, 15>, &layer1x1_avx2<CH>, nullptr, nullptr, &head_avx2<CH>, nullptr,
                 avx2_frame_network_below<CH>, &frame_network_avx2<CH> };
    else
        return { nullptr, nullptr, nullptr, &block_layer6_avx2, &block_layer15_avx2, &head_avx2<CH>, &append_head_frames_avx2,
                 avx2_frame_network_below<CH>, &frame_network_avx2<CH> };
}

template KernelSet<3> avx2_kernels<3>();
template KernelSet<8> avx2_kernels<8>();

} // namespace nam::wavenet::a2_fast

#endif
