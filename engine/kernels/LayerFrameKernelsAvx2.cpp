// The AVX2/FMA kernel of LayerFrames.h: a whole WaveNet layer frame by frame, handed
// out by WideKernels.cpp once the CPU has reported AVX2 and FMA (same rules as the
// other wide kernel files: target attributes, intrinsics alone).
//
// A block of one frame runs the network as a chain: each layer waits for the previous
// layer's output. Here a layer's frame stays in registers from the convolution to the
// activation, the head accumulation and the layer1x1 with its residual sum; the
// convolution and the layer1x1 each keep P partial sums so that their chains are short.
// z goes through memory once, for the layer1x1's broadcasts.

#include "Avx2Kernels.h"
#include "ConvAccumulateAvx2.h"

#include "engine/activations/ActivationFunctorsAvx2.h"

#if PELORIN_HAS_AVX2_KERNELS

#define PELORIN_AVX2 __attribute__ ((target ("avx2,fma")))

namespace nam::kernels
{
namespace
{
using namespace nam::activations;

// Partial sums for V row vectors: as many as 12 accumulators allow.
template <int V>
constexpr int frame_partial_sums = 12 / V;

template <int V>
PELORIN_AVX2_INLINE void store_column (float* column, const __m256 (&values)[V], bool masked, __m256i mask)
{
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v)
    {
        if (v == V - 1 && masked)
            _mm256_maskstore_ps (column + 8 * v, mask, values[v]);
        else
            _mm256_storeu_ps (column + 8 * v, values[v]);
    }
}

template <int V>
PELORIN_AVX2_INLINE void load_column (__m256 (&values)[V], const float* column, bool masked, __m256i mask)
{
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v)
        values[v] = v == V - 1 && masked ? _mm256_maskload_ps (column + 8 * v, mask) : _mm256_loadu_ps (column + 8 * v);
}

template <int V, int P>
PELORIN_AVX2_INLINE void start_sums (__m256 (&acc)[P][1][V], const float* bias)
{
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v)
    {
        acc[0][0][v] = bias != nullptr ? _mm256_load_ps (bias + 8 * v) : _mm256_setzero_ps();
#pragma GCC unroll 16
        for (int p = 1; p < P; ++p)
            acc[p][0][v] = _mm256_setzero_ps();
    }
}

// One function per shape and activation, so that each gets the registers to itself.
template <int V, typename Activation>
__attribute__ ((target ("avx2,fma"), noinline)) void layer_frames_for (const LayerFrames& layer, Activation activation)
{
    constexpr int P = frame_partial_sums<V>;
    const PointwiseSum& conv = layer.conv;
    const int paddedRows = conv.padded_rows;
    const int bottleneck = conv.rows;
    const bool zMasked = bottleneck < 8 * V;
    const bool outputMasked = layer.channels < 8 * V;
    const __m256i zMask = lanes_below (bottleneck - 8 * (V - 1));
    const __m256i outputMask = lanes_below (layer.channels - 8 * (V - 1));

    Taps layer1x1;
    layer1x1.weights = layer.layer1x1_weights;
    layer1x1.taps = 1;
    layer1x1.in_channels = bottleneck;

    for (int64_t t = 0; t < conv.frames; ++t)
    {
        __m256 acc[P][1][V];
        start_sums<V, P> (acc, conv.bias);
        accumulate_taps<V, 1, P> (acc, conv.main, 0, paddedRows, t);
        if (conv.extra.taps > 0)
            accumulate_taps<V, 1, P> (acc, conv.extra, 0, paddedRows, t);
        add_partial_sums<V, 1, P> (acc);

        __m256 z[V];
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v)
            z[v] = activation (acc[0][0][v]);
        float* zColumn = conv.output + t * conv.output_stride;
        store_column<V> (zColumn, z, zMasked, zMask);

        if (layer.head != nullptr)
        {
            float* headColumn = layer.head + t * layer.head_stride;
            __m256 head[V];
            load_column<V> (head, headColumn, zMasked, zMask);
#pragma GCC unroll 4
            for (int v = 0; v < V; ++v)
                head[v] = _mm256_add_ps (head[v], z[v]);
            store_column<V> (headColumn, head, zMasked, zMask);
        }

        __m256 out[P][1][V];
        start_sums<V, P> (out, layer.layer1x1_bias);
        layer1x1.input = zColumn;
        accumulate_taps<V, 1, P> (out, layer1x1, 0, paddedRows, 0);
        add_partial_sums<V, 1, P> (out);

        __m256 residual[V];
        load_column<V> (residual, layer.residual + t * layer.residual_stride, outputMasked, outputMask);
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v)
            residual[v] = _mm256_add_ps (out[0][0][v], residual[v]);
        store_column<V> (layer.output + t * layer.output_stride, residual, outputMasked, outputMask);
    }
}

template <typename Activation>
PELORIN_AVX2_INLINE void layer_frames_with (const LayerFrames& layer, Activation activation)
{
    switch (layer.conv.padded_rows / 8)
    {
        case 1: layer_frames_for<1> (layer, activation); break;
        case 2: layer_frames_for<2> (layer, activation); break;
        case 3: layer_frames_for<3> (layer, activation); break;
        case 4: layer_frames_for<4> (layer, activation); break;
        default: break;
    }
}
} // namespace

PELORIN_AVX2 void layer_frames_avx2 (const LayerFrames& layer)
{
    const float* q = layer.parameters;
    switch (layer.activation)
    {
        case FusedActivation::tanh: layer_frames_with (layer, Tanh {}); break;
        case FusedActivation::sigmoid: layer_frames_with (layer, Sigmoid {}); break;
        case FusedActivation::silu: layer_frames_with (layer, Silu {}); break;
        case FusedActivation::fast_tanh: layer_frames_with (layer, FastTanh {}); break;
        case FusedActivation::softsign: layer_frames_with (layer, Softsign {}); break;
        case FusedActivation::relu: layer_frames_with (layer, Relu {}); break;
        case FusedActivation::leaky_relu: layer_frames_with (layer, LeakyRelu { _mm256_set1_ps (q[0]) }); break;
        case FusedActivation::hard_tanh: layer_frames_with (layer, HardTanh {}); break;
        case FusedActivation::hard_swish: layer_frames_with (layer, HardSwish {}); break;
        case FusedActivation::leaky_hard_tanh:
            layer_frames_with (layer, LeakyHardTanh { _mm256_set1_ps (q[0]), _mm256_set1_ps (q[1]), _mm256_set1_ps (q[2]), _mm256_set1_ps (q[3]) });
            break;
    }
}

} // namespace nam::kernels

#endif
