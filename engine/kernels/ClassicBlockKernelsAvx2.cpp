// The AVX2/FMA kernel of ClassicBlockNetwork.h, handed out by WideKernels.cpp once the CPU
// has reported AVX2 and FMA (same rules as the other wide kernel files: target
// attributes, intrinsics alone). Channel, tap and frame loops have their bounds at
// compile time; only the tile at the end of a block that is not a multiple of the tile
// takes a shorter form.
//
// A tile keeps eight accumulators (16 channels: 2 vectors x 4 frames, 8 channels:
// 1 vector x 8 frames), which leaves registers for one tanh stage at a time between the
// steps. Measured on Zen 3: ten or twelve accumulators spill, and fewer leave the
// multiply-add ports idle.

#include "Avx2Kernels.h"

#include "engine/activations/VectorMathAvx2.h"

#if PELORIN_HAS_AVX2_KERNELS

#define PELORIN_AVX2 __attribute__ ((target ("avx2,fma")))

namespace nam::kernels
{
namespace
{
constexpr int layers_per_array = classic_layers_per_array;


// Frames per tile for C channels: eight accumulators, eight vectors of z.
template <int C>
constexpr int tile_frames = 64 / C;
constexpr int slots = 8; // vectors of z in a whole tile

// A tile whose pre-activations (frames x C floats) wait for their activation, which
// turns them into z in place and adds them to the head sum.
struct PendingTile
{
    float* values;
    float* head;  // the head sum's column of the tile's first frame
    int vectors;  // 0: no tile waits
    int layer;
    int first;    // frame
    int frames;
};

PELORIN_AVX2_INLINE void activate_vector (const PendingTile& tile, int index)
{
    const __m256 z = activations::tanh8_avx2 (_mm256_load_ps (tile.values + 8 * index));
    _mm256_store_ps (tile.values + 8 * index, z);
    _mm256_storeu_ps (tile.head + 8 * index, _mm256_add_ps (_mm256_loadu_ps (tile.head + 8 * index), z));
}

// Stage `stage` of the tanh of vector `index` of the tile (VectorMathAvx2.h), its state in
// states[index]; the last stage stores z and adds it to the head sum.
template <int stage>
PELORIN_AVX2_INLINE void activation_stage (const PendingTile& tile, activations::TanhStages* states, int index)
{
    float* values = tile.values + 8 * index;
    activations::TanhStages& state = states[index];
    if constexpr (stage == 0)
        activations::tanh8_stage_0 (_mm256_load_ps (values), state);
    else if constexpr (stage == 1)
        activations::tanh8_stage_1 (_mm256_load_ps (values), state);
    else if constexpr (stage == 2)
        activations::tanh8_stage_2 (state);
    else
    {
        const __m256 z = activations::tanh8_stage_3 (_mm256_load_ps (values), state);
        _mm256_store_ps (values, z);
        _mm256_storeu_ps (tile.head + 8 * index, _mm256_add_ps (_mm256_loadu_ps (tile.head + 8 * index), z));
    }
}

constexpr int activation_stages = 4;

// Stage runs first ... last - 1 of the waiting tile: run e is stage e / vectors of vector
// e % vectors, so each stage of a vector follows its previous one by a whole round.
template <int vectors, int first, int last>
PELORIN_AVX2_INLINE void activation_runs (const PendingTile& waiting, activations::TanhStages* states)
{
    if constexpr (first < last)
    {
        if (first % vectors < waiting.vectors)
            activation_stage<first / vectors> (waiting, states, first % vectors);
        activation_runs<vectors, first + 1, last> (waiting, states);
    }
}

// Input channel `step % C` of tap `step / C` for frames t0 ... t0 + F - 1: one weight
// column (V vectors) times F broadcast values; tap k reads the frames at taps[k]. The
// waiting tile's activation stages are spread evenly over the steps.
template <int C, int F, int step = 0>
PELORIN_AVX2_INLINE void conv_steps (__m256 (&acc)[F][C / 8], const float* weights, const float* const (&taps)[3], const PendingTile& waiting,
                                     activations::TanhStages* states)
{
    constexpr int V = C / 8;
    constexpr int steps = 3 * C;
    if constexpr (step < steps)
    {
        const float* x = taps[step / C] + step % C;
        __m256 weight[V];
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v)
            weight[v] = _mm256_load_ps (weights + step * C + 8 * v);
#pragma GCC unroll 8
        for (int f = 0; f < F; ++f)
        {
            const __m256 value = _mm256_broadcast_ss (x + f * C);
#pragma GCC unroll 2
            for (int v = 0; v < V; ++v)
                acc[f][v] = _mm256_fmadd_ps (weight[v], value, acc[f][v]);
        }
        constexpr int runs = activation_stages * slots;
        activation_runs<slots, step * runs / steps, (step + 1) * runs / steps> (waiting, states);
        conv_steps<C, F, step + 1> (acc, weights, taps, waiting, states);
    }
}

// The pre-activations of frames t0 ... t0 + F - 1 of `layer` into values (F x C), while
// the waiting tile takes its activation.
template <int C, int F>
PELORIN_AVX2_INLINE void conv_tile (const ClassicFrameLayer& layer, const float* input, int t0, float* values, const PendingTile& waiting,
                                    activations::TanhStages* states)
{
    constexpr int V = C / 8;
    const float* current = layer.history + static_cast<int64_t> (t0) * C;
    const int64_t d = layer.dilation_floats;
    const float* const taps[3] = { current - 2 * d, current - d, current };
    __m256 acc[F][V];
#pragma GCC unroll 8
    for (int f = 0; f < F; ++f)
    {
        const __m256 in = _mm256_broadcast_ss (input + t0 + f);
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v)
            acc[f][v] = _mm256_fmadd_ps (_mm256_load_ps (layer.mixin + 8 * v), in, _mm256_load_ps (layer.conv_bias + 8 * v));
    }
    conv_steps<C, F> (acc, layer.conv, taps, waiting, states);
#pragma GCC unroll 8
    for (int f = 0; f < F; ++f)
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v)
            _mm256_store_ps (values + f * C + 8 * v, acc[f][v]);
}

// output (frames C floats apart) = x + layer1x1_bias + L z over the tile's F frames, x
// being the layer's input in its history.
template <int C, int F>
PELORIN_AVX2_INLINE void layer1x1_tile (const ClassicFrameLayer& layer, int t0, const float* z, float* output)
{
    constexpr int V = C / 8;
    const float* x = layer.history + static_cast<int64_t> (t0) * C;
    __m256 acc[F][V];
#pragma GCC unroll 8
    for (int f = 0; f < F; ++f)
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v)
            acc[f][v] = _mm256_add_ps (_mm256_loadu_ps (x + f * C + 8 * v), _mm256_load_ps (layer.layer1x1_bias + 8 * v));
#pragma GCC unroll 16
    for (int i = 0; i < C; ++i)
    {
        __m256 weight[V];
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v)
            weight[v] = _mm256_load_ps (layer.layer1x1 + i * C + 8 * v);
#pragma GCC unroll 8
        for (int f = 0; f < F; ++f)
        {
            const __m256 value = _mm256_broadcast_ss (z + f * C + i);
#pragma GCC unroll 2
            for (int v = 0; v < V; ++v)
                acc[f][v] = _mm256_fmadd_ps (weight[v], value, acc[f][v]);
        }
    }
    float* out = output + static_cast<int64_t> (t0) * C;
#pragma GCC unroll 8
    for (int f = 0; f < F; ++f)
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v)
            _mm256_storeu_ps (out + f * C + 8 * v, acc[f][v]);
}

// The forms for a tile of `frames` frames (1 ... tile_frames<C>).
template <int C, int F = tile_frames<C>>
PELORIN_AVX2_INLINE void conv_tile_of (int frames, const ClassicFrameLayer& layer, const float* input, int t0, float* values, const PendingTile& waiting,
                                       activations::TanhStages* states)
{
    if constexpr (F >= 1)
    {
        if (frames == F)
            return conv_tile<C, F> (layer, input, t0, values, waiting, states);
        conv_tile_of<C, F - 1> (frames, layer, input, t0, values, waiting, states);
    }
}

template <int C, int F = tile_frames<C>>
PELORIN_AVX2_INLINE void layer1x1_tile_of (int frames, const ClassicFrameLayer& layer, int t0, const float* z, float* output)
{
    if constexpr (F >= 1)
    {
        if (frames == F)
            return layer1x1_tile<C, F> (layer, t0, z, output);
        layer1x1_tile_of<C, F - 1> (frames, layer, t0, z, output);
    }
}

PELORIN_AVX2_INLINE void activate (const PendingTile& tile)
{
    for (int index = 0; index < tile.vectors; ++index)
        activate_vector (tile, index);
}

// The waiting tile's layer1x1 into the next layer's history, or into output after the
// array's last layer (none after the network's last layer, whose output nobody reads).
template <int C, bool last_array>
PELORIN_AVX2_INLINE void finish (PendingTile& tile, const ClassicFrameLayer* layers, float* output)
{
    if (tile.vectors == 0)
        return;
    const bool lastLayer = tile.layer + 1 == layers_per_array;
    if (! (last_array && lastLayer))
        layer1x1_tile_of<C> (tile.frames, layers[tile.layer], tile.first, tile.values, lastLayer ? output : layers[tile.layer + 1].history);
    tile.vectors = 0;
}

// One array of ten layers of C channels over the block: layer 0's input is in its
// history already; each layer's output goes into the next one's history, the last
// one's to output.
template <int C, bool last_array>
PELORIN_AVX2 void run_array (const ClassicFrameLayer* layers, const float* input, float* head, float* output, int frames)
{
    constexpr int F = tile_frames<C>;
    constexpr int V = C / 8;
    static_assert (F * V == slots);
    alignas (32) float tiles[2][F * C];
    // Zeroed only for the compiler, which cannot see that stage 0 always comes first.
    activations::TanhStages states[slots] {};

    // With one tile per layer, a layer's tile reads what the waiting tile (the layer
    // before's) has yet to write, so that one finishes first.
    const bool overlap = frames > F;
    PendingTile waiting { nullptr, nullptr, 0, 0, 0, 0 };
    int parity = 0;
    for (int layer = 0; layer < layers_per_array; ++layer)
        for (int t0 = 0; t0 < frames; t0 += F)
        {
            const int count = frames - t0 < F ? frames - t0 : F;
            if (! overlap && waiting.vectors > 0)
            {
                activate (waiting);
                finish<C, last_array> (waiting, layers, output);
            }
            float* values = tiles[parity];
            conv_tile_of<C> (count, layers[layer], input, t0, values, waiting, states);
            finish<C, last_array> (waiting, layers, output);
            waiting = { values, head + static_cast<int64_t> (t0) * C, count * V, layer, t0, count };
            parity ^= 1;
        }
    activate (waiting);
    finish<C, last_array> (waiting, layers, output);
}

// The horizontal sum of the eight lanes.
PELORIN_AVX2_INLINE float lane_sum (__m256 v)
{
    const __m128 quad = _mm_add_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
    const __m128 pair = _mm_add_ps (quad, _mm_movehl_ps (quad, quad));
    return _mm_cvtss_f32 (_mm_add_ss (pair, _mm_movehdup_ps (pair)));
}

// Between the arrays, for frames t0 ... t0 + F - 1: array 1's input (its rechannel, 16
// columns of 8 rows, over array 0's output) into its layer 0's history, and its head
// sum's start (array 0's head convolution over array 0's head sum, plus its bias).
template <int F>
PELORIN_AVX2_INLINE void between_arrays (const ClassicFrameNetwork& network, const ClassicBlockScratch& scratch, float* history, __m256 headBias, int t0)
{
    constexpr int C0 = classic_first_channels;
    constexpr int C1 = classic_second_channels;
    __m256 input[F], head[F];
#pragma GCC unroll 4
    for (int f = 0; f < F; ++f)
    {
        input[f] = _mm256_setzero_ps();
        head[f] = headBias;
    }
    const float* output0 = scratch.array0_output + t0 * C0;
    const float* head0 = scratch.head0 + t0 * C0;
#pragma GCC unroll 16
    for (int i = 0; i < C0; ++i)
    {
        const __m256 rechannel = _mm256_load_ps (network.rechannel1 + 8 * i);
        const __m256 headWeights = _mm256_load_ps (network.head0 + 8 * i);
#pragma GCC unroll 4
        for (int f = 0; f < F; ++f)
        {
            input[f] = _mm256_fmadd_ps (rechannel, _mm256_broadcast_ss (output0 + f * C0 + i), input[f]);
            head[f] = _mm256_fmadd_ps (headWeights, _mm256_broadcast_ss (head0 + f * C0 + i), head[f]);
        }
    }
#pragma GCC unroll 4
    for (int f = 0; f < F; ++f)
    {
        _mm256_storeu_ps (history + (t0 + f) * C1, input[f]);
        _mm256_storeu_ps (scratch.head1 + (t0 + f) * C1, head[f]);
    }
}

} // namespace

PELORIN_AVX2 void classic_block_network_avx2 (const ClassicFrameNetwork& network, const ClassicBlockScratch& scratch)
{
    constexpr int C0 = classic_first_channels;
    constexpr int C1 = classic_second_channels;
    static_assert (C0 == 16 && C1 == 8 && classic_kernel_size == 3);
    const int n = network.frames;
    const ClassicFrameLayer* first = network.layers;
    const ClassicFrameLayer* second = network.layers + layers_per_array;

    // Array 0's input: the 1 -> 16 rechannel into layer 0's history; its head sum from 0.
    const __m256 rechannel[2] = { _mm256_load_ps (network.rechannel0), _mm256_load_ps (network.rechannel0 + 8) };
    for (int t = 0; t < n; ++t)
    {
        const float value = static_cast<float> (network.input[t]);
        scratch.input[t] = value;
        const __m256 in = _mm256_set1_ps (value);
        _mm256_storeu_ps (first[0].history + t * C0, _mm256_mul_ps (rechannel[0], in));
        _mm256_storeu_ps (first[0].history + t * C0 + 8, _mm256_mul_ps (rechannel[1], in));
        _mm256_storeu_ps (scratch.head0 + t * C0, _mm256_setzero_ps());
        _mm256_storeu_ps (scratch.head0 + t * C0 + 8, _mm256_setzero_ps());
    }
    run_array<C0, false> (first, scratch.input, scratch.head0, scratch.array0_output, n);

    // Array 1 starts from array 0's output and, for its head, from array 0's head.
    const __m256 headBias = network.head0_bias != nullptr ? _mm256_load_ps (network.head0_bias) : _mm256_setzero_ps();
    int t0 = 0;
    for (; t0 + 4 <= n; t0 += 4)
        between_arrays<4> (network, scratch, second[0].history, headBias, t0);
    for (; t0 < n; ++t0)
        between_arrays<1> (network, scratch, second[0].history, headBias, t0);
    run_array<C1, true> (second, scratch.input, scratch.head1, nullptr, n);

    const __m256 head1 = _mm256_loadu_ps (network.head1);
    for (int t = 0; t < n; ++t)
    {
        const float y = lane_sum (_mm256_mul_ps (head1, _mm256_loadu_ps (scratch.head1 + t * C1))) + network.head1_bias;
        network.output[t] = static_cast<double> (y * network.head_scale);
    }
}

} // namespace nam::kernels

#endif
