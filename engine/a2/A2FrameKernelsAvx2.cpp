// AVX2/FMA kernels of the A2 fast model that work frame by frame: the block layer of
// eight channels on frame-major histories, the head append that turns its head inputs
// planar, and the single-frame network of both widths. Same rules as
// A2FastKernelsAvx2.cpp: target attributes, intrinsics alone, called only after the CPU
// has reported AVX2 and FMA.
//
// Measured on Zen 3: the block layer's step (a weight column times twelve broadcast
// history values) keeps about three quarters of the FMA peak; a planar form with
// broadcast weights, a row form with horizontal sums, groups of 8 to 14 frames,
// prefetching and running the layer1x1 of one group between the taps of the next were
// all no faster.

#include "A2FastKernels.h"

#if PELORIN_A2_HAS_AVX2_KERNELS

#include "A2FastModel.h"

#include <immintrin.h>

namespace nam::wavenet::a2_fast
{
namespace
{

// One frame of frame_floats<CH> lanes: a 256-bit vector for eight channels, a 128-bit
// one for three (the fourth lane zero).
template <int L>
struct FrameLanes;

template <>
struct FrameLanes<8>
{
    using V = __m256;
    PELORIN_A2_AVX2_INLINE static V load (const float* p) { return _mm256_load_ps (p); }
    PELORIN_A2_AVX2_INLINE static void store (float* p, V v) { _mm256_store_ps (p, v); }
    PELORIN_A2_AVX2_INLINE static V broadcast (const float* p) { return _mm256_broadcast_ss (p); }
    PELORIN_A2_AVX2_INLINE static V zero() { return _mm256_setzero_ps(); }
    PELORIN_A2_AVX2_INLINE static V add (V a, V b) { return _mm256_add_ps (a, b); }
    PELORIN_A2_AVX2_INLINE static V mul (V a, V b) { return _mm256_mul_ps (a, b); }
    PELORIN_A2_AVX2_INLINE static V fmadd (V a, V b, V c) { return _mm256_fmadd_ps (a, b, c); }
    // Below zero times the slope, anything else (NaN included) unchanged: max returns its
    // second operand for NaN and for equal values.
    PELORIN_A2_AVX2_INLINE static V leaky (V v) { return _mm256_max_ps (_mm256_mul_ps (v, _mm256_set1_ps (leaky_relu_slope)), v); }
    // Lane i of v in every lane, without a trip through memory.
    template <int i>
    PELORIN_A2_AVX2_INLINE static V lane (V v) { return _mm256_permutevar8x32_ps (v, _mm256_set1_epi32 (i)); }
};

template <>
struct FrameLanes<4>
{
    using V = __m128;
    PELORIN_A2_AVX2_INLINE static V load (const float* p) { return _mm_load_ps (p); }
    PELORIN_A2_AVX2_INLINE static void store (float* p, V v) { _mm_store_ps (p, v); }
    PELORIN_A2_AVX2_INLINE static V broadcast (const float* p) { return _mm_broadcast_ss (p); }
    PELORIN_A2_AVX2_INLINE static V zero() { return _mm_setzero_ps(); }
    PELORIN_A2_AVX2_INLINE static V add (V a, V b) { return _mm_add_ps (a, b); }
    PELORIN_A2_AVX2_INLINE static V mul (V a, V b) { return _mm_mul_ps (a, b); }
    PELORIN_A2_AVX2_INLINE static V fmadd (V a, V b, V c) { return _mm_fmadd_ps (a, b, c); }
    PELORIN_A2_AVX2_INLINE static V leaky (V v) { return _mm_max_ps (_mm_mul_ps (v, _mm_set1_ps (leaky_relu_slope)), v); }
    template <int i>
    PELORIN_A2_AVX2_INLINE static V lane (V v) { return _mm_permute_ps (v, i * 0x55); }
};

// ---- Blocks of eight channels ------------------------------------------------------

// The pointer itself, hidden from the optimiser: otherwise it turns every base + constant
// offset of an unrolled loop into a pointer of its own, far more than there are
// registers, and spills them.
template <typename T>
PELORIN_A2_AVX2_INLINE T* opaque (T* pointer)
{
    __asm__ ("" : "+r"(pointer));
    return pointer;
}

// Frames per group of the block layer: twelve accumulators (one frame each), the weight
// column and the broadcast take 14 of the 16 registers, and twelve chains more than
// cover the FMA latency.
constexpr int avx2_block_group = 12;

// F frames from t0: F independent chains of K x 8 FMAs, each step one weight column
// times one broadcast history value; then mixin, activation, head accumulation and the
// layer1x1 in the same registers, and the output into the next layer's history. z goes
// through a small buffer for its broadcasts.
template <int K, int F>
PELORIN_A2_AVX2_INLINE void block_layer_group_avx2 (const FrameBlockLayerArgs& args, int t0)
{
    constexpr int L = 8;
    // The sums start with bias and mixin, which keeps them off the chain at the group's end.
    __m256 acc[F];
    const __m256 bias = _mm256_load_ps (args.conv_bias);
    const __m256 mixin = _mm256_load_ps (args.mixin);
#pragma GCC unroll 16
    for (int f = 0; f < F; ++f)
        acc[f] = _mm256_fmadd_ps (mixin, _mm256_broadcast_ss (args.block_input + t0 + f), bias);

    // The tap loop stays rolled: its body is already long, and the code then fits the
    // instruction caches next to the single-frame path.
#pragma GCC unroll 1
    for (int j = 0; j < K; ++j)
    {
        const float* h = opaque (args.taps[j] + t0 * L);
        const float* columns = args.conv_columns + j * 8 * L;
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
        {
            const __m256 column = _mm256_load_ps (columns + i * L);
#pragma GCC unroll 16
            for (int f = 0; f < F; ++f)
                acc[f] = _mm256_fmadd_ps (column, _mm256_broadcast_ss (h + f * L + i), acc[f]);
        }
    }

    // Read before the stores below, which the compiler cannot tell apart from args.
    float* const headInputs = args.head_inputs + t0 * L;
    const float* const x = args.taps[K - 1] + t0 * L;
    const float* const layer1x1Columns = args.layer1x1_columns;
    const __m256 layer1x1Bias = _mm256_load_ps (args.layer1x1_bias);
    const FrameRing next = args.next;
    const int first = (args.next_write + t0) & (next.capacity - 1);

    alignas (32) float zBuffer[F * L];
    float* z = opaque (zBuffer);
#pragma GCC unroll 16
    for (int f = 0; f < F; ++f)
    {
        const __m256 v = FrameLanes<8>::leaky (acc[f]);
        _mm256_store_ps (z + f * L, v);
        _mm256_store_ps (headInputs + f * L, _mm256_add_ps (_mm256_load_ps (headInputs + f * L), v));
    }

    if (next.frames == nullptr)
        return;
#pragma GCC unroll 16
    for (int f = 0; f < F; ++f)
        acc[f] = _mm256_add_ps (_mm256_load_ps (x + f * L), layer1x1Bias);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
    {
        const __m256 column = _mm256_load_ps (layer1x1Columns + i * L);
#pragma GCC unroll 16
        for (int f = 0; f < F; ++f)
            acc[f] = _mm256_fmadd_ps (column, _mm256_broadcast_ss (z + f * L + i), acc[f]);
    }
    // Nearly always the group's frames lie in one run of the next history, all of them
    // mirrored or none: then one test serves the group (a test per frame costs 10 %).
    if (first + F <= next.capacity && (first >= next.mirrored || first + F <= next.mirrored))
    {
        float* run = opaque (next.frames + first * L);
#pragma GCC unroll 16
        for (int f = 0; f < F; ++f)
            _mm256_store_ps (run + f * L, acc[f]);
        if (first < next.mirrored)
        {
#pragma GCC unroll 16
            for (int f = 0; f < F; ++f)
                _mm256_store_ps (run + (next.capacity + f) * L, acc[f]);
        }
        return;
    }
#pragma GCC unroll 16
    for (int f = 0; f < F; ++f)
    {
        const int frame = (first + f) & (next.capacity - 1);
        _mm256_store_ps (next.frames + frame * L, acc[f]);
        if (frame < next.mirrored)
            _mm256_store_ps (next.frames + (next.capacity + frame) * L, acc[f]);
    }
}

template <int K>
PELORIN_A2_AVX2 void block_layer_avx2 (const FrameBlockLayerArgs& args)
{
    constexpr int G = avx2_block_group;
    static_assert (G == 12);
    // Groups of twelve, then the rest (below twenty) as groups of 12, 8, 4, 2 and 1, but
    // sixteen as two of eight: a group of four has too few chains to hide the latency.
    int t = 0;
    for (; args.frames - t >= 20; t += G)
        block_layer_group_avx2<K, G> (args, t);
    if (args.frames - t >= 16)
    {
        block_layer_group_avx2<K, 8> (args, t);
        t += 8;
    }
    if (args.frames - t >= 12)
    {
        block_layer_group_avx2<K, G> (args, t);
        t += G;
    }
    if (args.frames - t >= 8)
    {
        block_layer_group_avx2<K, 8> (args, t);
        t += 8;
    }
    if (args.frames - t >= 4)
    {
        block_layer_group_avx2<K, 4> (args, t);
        t += 4;
    }
    if (args.frames - t >= 2)
    {
        block_layer_group_avx2<K, 2> (args, t);
        t += 2;
    }
    if (t < args.frames)
        block_layer_group_avx2<K, 1> (args, t);
}

// Eight frames of eight channels (rows[k] = frame k) turned into eight channels of eight
// frames (rows[c] = channel c).
PELORIN_A2_AVX2_INLINE void transpose8x8 (__m256 (&rows)[8])
{
    const __m256 t0 = _mm256_unpacklo_ps (rows[0], rows[1]), t1 = _mm256_unpackhi_ps (rows[0], rows[1]);
    const __m256 t2 = _mm256_unpacklo_ps (rows[2], rows[3]), t3 = _mm256_unpackhi_ps (rows[2], rows[3]);
    const __m256 t4 = _mm256_unpacklo_ps (rows[4], rows[5]), t5 = _mm256_unpackhi_ps (rows[4], rows[5]);
    const __m256 t6 = _mm256_unpacklo_ps (rows[6], rows[7]), t7 = _mm256_unpackhi_ps (rows[6], rows[7]);
    const __m256 s0 = _mm256_shuffle_ps (t0, t2, 0x44), s1 = _mm256_shuffle_ps (t0, t2, 0xee);
    const __m256 s2 = _mm256_shuffle_ps (t1, t3, 0x44), s3 = _mm256_shuffle_ps (t1, t3, 0xee);
    const __m256 s4 = _mm256_shuffle_ps (t4, t6, 0x44), s5 = _mm256_shuffle_ps (t4, t6, 0xee);
    const __m256 s6 = _mm256_shuffle_ps (t5, t7, 0x44), s7 = _mm256_shuffle_ps (t5, t7, 0xee);
    rows[0] = _mm256_permute2f128_ps (s0, s4, 0x20);
    rows[1] = _mm256_permute2f128_ps (s1, s5, 0x20);
    rows[2] = _mm256_permute2f128_ps (s2, s6, 0x20);
    rows[3] = _mm256_permute2f128_ps (s3, s7, 0x20);
    rows[4] = _mm256_permute2f128_ps (s0, s4, 0x31);
    rows[5] = _mm256_permute2f128_ps (s1, s5, 0x31);
    rows[6] = _mm256_permute2f128_ps (s2, s6, 0x31);
    rows[7] = _mm256_permute2f128_ps (s3, s7, 0x31);
}

// The head inputs of a block of eight channels into the planar head history, eight frames
// at a time through a transpose; groups that wrap or straddle the mirror's end, and the
// last odd frames, go frame by frame.
PELORIN_A2_AVX2_INLINE int append_head_frames_by_transpose_avx2 (const PlanarRing& ring, int capacity, int write, const float* block, int frames)
{
    int t = 0;
    for (; t + 8 <= frames; t += 8)
    {
        const int first = (write + t) & (capacity - 1);
        if (first + 8 > capacity || (first < ring.mirrored && first + 8 > ring.mirrored))
        {
            append_frames_to_planar_ring<8> (ring, capacity, first, block + t * 8, 8);
            continue;
        }
        __m256 rows[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            rows[k] = _mm256_load_ps (block + (t + k) * 8);
        transpose8x8 (rows);
#pragma GCC unroll 8
        for (int c = 0; c < 8; ++c)
        {
            _mm256_storeu_ps (ring.rows + c * ring.stride + first, rows[c]);
            if (first < ring.mirrored)
                _mm256_storeu_ps (ring.rows + c * ring.stride + capacity + first, rows[c]);
        }
    }
    append_frames_to_planar_ring<8> (ring, capacity, (write + t) & (capacity - 1), block + t * 8, frames - t);
    return (write + frames) & (capacity - 1);
}

// ---- The single-frame network -------------------------------------------------------

// A frame is a chain through the 23 layers: each waits for the previous one's output.
// So every layer starts with what does not wait (the past taps, the bias and the mixin,
// in four partial sums) and then adds the terms of the frame's own input x, whose lanes
// come by permutes; the layer1x1 likewise starts from x + bias. Three channels read one
// value per row of their planar histories (three lines per tap, measured as fast here
// as a frame-major copy of the histories, which their block kernels would then have to
// keep up to date).

// Adds the CH terms column(i) * lane i of v to sum, in up to four partial sums.
template <int CH, typename A>
PELORIN_A2_AVX2_INLINE typename A::V add_lane_products (typename A::V sum, const float* columns, typename A::V v)
{
    constexpr int L = frame_floats<CH>;
    constexpr int Q = CH < 4 ? CH : 4;
    typename A::V part[Q];
    part[0] = A::fmadd (A::load (columns), A::template lane<0> (v), sum);
    if constexpr (CH > 1)
        part[1] = A::mul (A::load (columns + L), A::template lane<1> (v));
    if constexpr (CH > 2)
        part[2] = A::mul (A::load (columns + 2 * L), A::template lane<2> (v));
    if constexpr (CH > 3)
        part[3] = A::mul (A::load (columns + 3 * L), A::template lane<3> (v));
    if constexpr (CH > 4)
        part[0] = A::fmadd (A::load (columns + 4 * L), A::template lane<4> (v), part[0]);
    if constexpr (CH > 5)
        part[1] = A::fmadd (A::load (columns + 5 * L), A::template lane<5> (v), part[1]);
    if constexpr (CH > 6)
        part[2] = A::fmadd (A::load (columns + 6 * L), A::template lane<6> (v), part[2]);
    if constexpr (CH > 7)
        part[3] = A::fmadd (A::load (columns + 7 * L), A::template lane<7> (v), part[3]);
    static_assert (CH == 3 || CH == 8);
    if constexpr (Q == 4)
        return A::add (A::add (part[0], part[1]), A::add (part[2], part[3]));
    else
        return A::add (A::add (part[0], part[1]), part[2]);
}

// One layer for one frame: x is the layer's input, the result its output (not computed
// for the last layer, whose output nobody reads).
template <int CH, int K>
PELORIN_A2_AVX2_INLINE typename FrameLanes<frame_floats<CH>>::V frame_layer_avx2 (FrameLayer& layer, typename FrameLanes<frame_floats<CH>>::V x,
                                                                                  const float* input, typename FrameLanes<frame_floats<CH>>::V& head,
                                                                                  bool last)
{
    constexpr int L = frame_floats<CH>;
    using A = FrameLanes<L>;
    using V = typename A::V;

    const int mask = layer.capacity - 1;
    const int write = layer.write;
    layer.write = (write + 1) & mask;
    if constexpr (planar_layout<CH>)
    {
        alignas (16) float lanes[L];
        A::store (lanes, x);
        const PlanarRing& planar = layer.planar;
#pragma GCC unroll 8
        for (int c = 0; c < CH; ++c)
        {
            planar.rows[c * planar.stride + write] = lanes[c];
            if (write < planar.mirrored)
                planar.rows[c * planar.stride + layer.capacity + write] = lanes[c];
        }
    }
    else
    {
        const FrameRing& ring = layer.ring;
        A::store (ring.frames + write * L, x);
        if (write < ring.mirrored)
            A::store (ring.frames + (layer.capacity + write) * L, x);
    }

    // The past taps, dealt round-robin to four partial sums (the first holds bias and mixin).
    constexpr int P = 4;
    V sum[P];
    sum[0] = A::fmadd (A::load (layer.mixin), A::broadcast (input), A::load (layer.conv_bias));
#pragma GCC unroll 4
    for (int p = 1; p < P; ++p)
        sum[p] = A::zero();
#pragma GCC unroll 16
    for (int j = 0; j < K - 1; ++j)
    {
        const int frame = (write - (K - 1 - j) * layer.dilation) & mask;
        const float* columns = layer.conv_columns + j * CH * L;
#pragma GCC unroll 8
        for (int i = 0; i < CH; ++i)
        {
            const int step = j * CH + i;
            const float* value = planar_layout<CH> ? layer.planar.rows + i * layer.planar.stride + frame : layer.ring.frames + frame * L + i;
            sum[step % P] = A::fmadd (A::load (columns + i * L), A::broadcast (value), sum[step % P]);
        }
    }
    const V past = A::add (A::add (sum[0], sum[1]), A::add (sum[2], sum[3]));
    const V xPlusBias = A::add (x, A::load (layer.layer1x1_bias));

    const V z = A::leaky (add_lane_products<CH, A> (past, layer.conv_columns + (K - 1) * CH * L, x));
    head = A::add (head, z);
    if (last)
        return x;
    return add_lane_products<CH, A> (xPlusBias, layer.layer1x1_columns, z);
}

// Head terms begin ... end - 1 (term k = tap j * CH + channel i) for the frame whose tap
// 0 reads frame `first` of the planar head history, added to y in that order.
template <int CH>
PELORIN_A2_AVX2_INLINE float add_head_terms (float y, const FrameNetworkArgs& args, int first, int begin, int end)
{
    for (int k = begin; k < end; ++k)
        y = y + args.head_weights[k] * args.head.rows[(k % CH) * args.head.stride + first + k / CH];
    return y;
}

template <int CH>
PELORIN_A2_AVX2_INLINE void frame_network_in_registers_avx2 (const FrameNetworkArgs& args)
{
    constexpr int L = frame_floats<CH>;
    using A = FrameLanes<L>;
    using V = typename A::V;

    // The head's ordered sum is one long chain; its terms on past frames (taps 0 to 14)
    // are spread over the layers, a few each, so that the chain runs beside the layers'
    // own instead of after them.
    constexpr int pastTerms = (head_kernel_size - 1) * CH;
    constexpr int termsPerLayer = (pastTerms + a2_layer_count - 1) / a2_layer_count;
    const int headMask = args.head_capacity - 1;
    const V rechannel = A::load (args.rechannel);

    for (int t = 0; t < args.frames; ++t)
    {
        const float* input = args.block_input + t;
        const int headWrite = *args.head_write;
        // With the mirror, taps 0 ... 15 read one run of frames from here.
        const int headFirst = (headWrite - (head_kernel_size - 1)) & headMask;

        V x = A::mul (rechannel, A::broadcast (input));
        V head = A::zero();
        float y = args.head_bias;
        for (int index = 0; index < a2_layer_count; ++index)
        {
            FrameLayer& layer = args.layers[index];
            const bool last = index == a2_layer_count - 1;
            if (layer.kernel_size == 6)
                x = frame_layer_avx2<CH, 6> (layer, x, input, head, last);
            else
                x = frame_layer_avx2<CH, 15> (layer, x, input, head, last);
            const int begin = index * termsPerLayer;
            y = add_head_terms<CH> (y, args, headFirst, begin < pastTerms ? begin : pastTerms,
                                    begin + termsPerLayer < pastTerms ? begin + termsPerLayer : pastTerms);
        }

        alignas (16) float lanes[L];
        A::store (lanes, head);
        const PlanarRing& ring = args.head;
#pragma GCC unroll 8
        for (int c = 0; c < CH; ++c)
        {
            ring.rows[c * ring.stride + headWrite] = lanes[c];
            if (headWrite < ring.mirrored)
                ring.rows[c * ring.stride + args.head_capacity + headWrite] = lanes[c];
        }
        *args.head_write = (headWrite + 1) & headMask;

        // Tap 15 reads the frame itself.
#pragma GCC unroll 8
        for (int c = 0; c < CH; ++c)
            y = y + args.head_weights[pastTerms + c] * lanes[c];
        args.block_output[t] = y * args.head_scale;
    }
}

} // namespace

PELORIN_A2_AVX2 void block_layer6_avx2 (const FrameBlockLayerArgs& args)
{
    block_layer_avx2<6> (args);
}

PELORIN_A2_AVX2 void block_layer15_avx2 (const FrameBlockLayerArgs& args)
{
    block_layer_avx2<15> (args);
}

PELORIN_A2_AVX2 int append_head_frames_avx2 (const PlanarRing& ring, int capacity, int write, const float* block, int frames)
{
    return append_head_frames_by_transpose_avx2 (ring, capacity, write, block, frames);
}

template <int CH>
PELORIN_A2_AVX2 void frame_network_avx2 (const FrameNetworkArgs& args)
{
    frame_network_in_registers_avx2<CH> (args);
}

template void frame_network_avx2<3> (const FrameNetworkArgs&);
template void frame_network_avx2<8> (const FrameNetworkArgs&);

} // namespace nam::wavenet::a2_fast

#endif
