// The AVX2/FMA kernel of ClassicFrameNetwork.h, handed out by WideKernels.cpp once the CPU
// has reported AVX2 and FMA (same rules as the other wide kernel files: target
// attributes, intrinsics alone). Every channel and tap loop has its bound at compile
// time; the layer loop runs over the network's records, which are built when the model
// is sized, not per frame.

#include "Avx2Kernels.h"

#include "engine/activations/ActivationFunctorsAvx2.h"

#if PELORIN_HAS_AVX2_KERNELS

#define PELORIN_AVX2 __attribute__ ((target ("avx2,fma")))

namespace nam::kernels
{
namespace
{

// Lane i of v in every lane, without a trip through memory.
template <int i>
PELORIN_AVX2_INLINE __m256 lane (__m256 v)
{
    return _mm256_permutevar8x32_ps (v, _mm256_set1_epi32 (i));
}

// Adds to sum (R rows, R / 8 vectors) the products of the N packed columns of R rows
// with the N values in v (N / 8 vectors), in four partial sums.
template <int N, int R, int i = 0>
PELORIN_AVX2_INLINE void lane_products (__m256 (&part)[4][R / 8], const float* columns, const __m256 (&v)[N / 8])
{
    if constexpr (i < N)
    {
        const __m256 value = lane<i % 8> (v[i / 8]);
#pragma GCC unroll 2
        for (int r = 0; r < R / 8; ++r)
            part[i % 4][r] = _mm256_fmadd_ps (_mm256_load_ps (columns + i * R + 8 * r), value, part[i % 4][r]);
        lane_products<N, R, i + 1> (part, columns, v);
    }
}

// start + the products of lane_products.
template <int N, int R>
PELORIN_AVX2_INLINE void add_lane_products (__m256 (&result)[R / 8], const __m256 (&start)[R / 8], const float* columns, const __m256 (&v)[N / 8])
{
    __m256 part[4][R / 8];
#pragma GCC unroll 2
    for (int r = 0; r < R / 8; ++r)
    {
        part[0][r] = start[r];
        part[1][r] = part[2][r] = part[3][r] = _mm256_setzero_ps();
    }
    lane_products<N, R> (part, columns, v);
#pragma GCC unroll 2
    for (int r = 0; r < R / 8; ++r)
        result[r] = _mm256_add_ps (_mm256_add_ps (part[0][r], part[1][r]), _mm256_add_ps (part[2][r], part[3][r]));
}

// One layer of C channels for frame t: x is its input and becomes its output (unless
// `last`: nobody reads the last layer's output), head gains its z.
template <int C, bool last>
PELORIN_AVX2_INLINE void classic_layer (const ClassicFrameLayer& layer, int64_t t, __m256 (&x)[C / 8], __m256 input, __m256 (&head)[C / 8])
{
    constexpr int V = C / 8;
    float* current = layer.history + t * C;
#pragma GCC unroll 2
    for (int v = 0; v < V; ++v)
        _mm256_storeu_ps (current + 8 * v, x[v]);

    // The past taps, bias and mixin: none of it waits for x.
    const float* tap0 = current - 2 * layer.dilation_floats;
    const float* tap1 = current - layer.dilation_floats;
    __m256 part[4][V];
#pragma GCC unroll 2
    for (int v = 0; v < V; ++v)
    {
        part[0][v] = _mm256_fmadd_ps (_mm256_load_ps (layer.mixin + 8 * v), input, _mm256_load_ps (layer.conv_bias + 8 * v));
        part[1][v] = part[2][v] = part[3][v] = _mm256_setzero_ps();
    }
#pragma GCC unroll 16
    for (int i = 0; i < C; ++i)
    {
        const __m256 early = _mm256_broadcast_ss (tap0 + i);
        const __m256 late = _mm256_broadcast_ss (tap1 + i);
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v)
        {
            part[i % 4][v] = _mm256_fmadd_ps (_mm256_load_ps (layer.conv + i * C + 8 * v), early, part[i % 4][v]);
            part[(i + 2) % 4][v] = _mm256_fmadd_ps (_mm256_load_ps (layer.conv + (C + i) * C + 8 * v), late, part[(i + 2) % 4][v]);
        }
    }
    __m256 past[V];
#pragma GCC unroll 2
    for (int v = 0; v < V; ++v)
        past[v] = _mm256_add_ps (_mm256_add_ps (part[0][v], part[1][v]), _mm256_add_ps (part[2][v], part[3][v]));

    __m256 z[V];
    add_lane_products<C, C> (z, past, layer.conv + 2 * C * C, x);
    const activations::Tanh tanh;
#pragma GCC unroll 2
    for (int v = 0; v < V; ++v)
    {
        z[v] = tanh (z[v]);
        head[v] = _mm256_add_ps (head[v], z[v]);
    }
    if constexpr (! last)
    {
        __m256 start[V];
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v)
            start[v] = _mm256_add_ps (x[v], _mm256_load_ps (layer.layer1x1_bias + 8 * v));
        add_lane_products<C, C> (x, start, layer.layer1x1, z);
    }
}

// The horizontal sum of the eight lanes.
PELORIN_AVX2_INLINE float lane_sum (__m256 v)
{
    const __m128 quad = _mm_add_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
    const __m128 pair = _mm_add_ps (quad, _mm_movehl_ps (quad, quad));
    return _mm_cvtss_f32 (_mm_add_ss (pair, _mm_movehdup_ps (pair)));
}

} // namespace

PELORIN_AVX2 void classic_frame_network_avx2 (const ClassicFrameNetwork& network)
{
    constexpr int C0 = classic_first_channels;
    constexpr int C1 = classic_second_channels;
    constexpr int L = classic_layers_per_array;
    static_assert (C0 == 16 && C1 == 8 && classic_kernel_size == 3);
    const ClassicFrameLayer* first = network.layers;
    const ClassicFrameLayer* second = network.layers + L;

    for (int64_t t = 0; t < network.frames; ++t)
    {
        const __m256 input = _mm256_set1_ps (static_cast<float> (network.input[t]));

        __m256 x[2] = { _mm256_mul_ps (_mm256_load_ps (network.rechannel0), input),
                        _mm256_mul_ps (_mm256_load_ps (network.rechannel0 + 8), input) };
        __m256 head[2] = { _mm256_setzero_ps(), _mm256_setzero_ps() };
#pragma GCC unroll 1
        for (int index = 0; index < L; ++index)
            classic_layer<C0, false> (first[index], t, x, input, head);

        // Array 1 starts from array 0's output and, for its head, from array 0's head.
        const __m256 zero[1] = { _mm256_setzero_ps() };
        __m256 headStart[1] = { network.head0_bias != nullptr ? _mm256_load_ps (network.head0_bias) : _mm256_setzero_ps() };
        __m256 next[1];
        add_lane_products<C0, C1> (next, zero, network.rechannel1, x);
        __m256 nextHead[1];
        add_lane_products<C0, C1> (nextHead, headStart, network.head0, head);
#pragma GCC unroll 1
        for (int index = 0; index < L - 1; ++index)
            classic_layer<C1, false> (second[index], t, next, input, nextHead);
        classic_layer<C1, true> (second[L - 1], t, next, input, nextHead);

        const float y = lane_sum (_mm256_mul_ps (_mm256_loadu_ps (network.head1), nextHead[0])) + network.head1_bias;
        network.output[t] = static_cast<double> (y * network.head_scale);
    }
}

} // namespace nam::kernels

#endif
