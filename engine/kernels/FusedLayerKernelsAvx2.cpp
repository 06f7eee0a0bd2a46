// The AVX2/FMA kernel of FusedLayer.h, handed out by WideKernels.cpp once the CPU has
// reported AVX2 and FMA (same rules as the other wide kernel files: target attributes,
// intrinsics alone). The convolution runs the tiles of ConvTilesAvx2.h with an epilogue
// that activates each tile's z and adds it to the head accumulator; the layer1x1 then
// runs the plain tiles over the same frames. Both take the compile-time form of their
// main term where the shape allows it.
//
// The epilogue is one function per activation, reached through a pointer once per tile:
// inlined into every tile, ten activations would multiply the tiles' code tenfold, and a
// loop over a tile that was stored a moment ago costs a load and a store per vector
// beside the activation's thirty-odd operations.

#include "Avx2Kernels.h"
#include "ConvTilesAvx2.h"
#include "FusedLayer.h"

#include "engine/activations/ActivationFunctorsAvx2.h"

#if PELORIN_HAS_AVX2_KERNELS

#define PELORIN_AVX2 __attribute__ ((target ("avx2,fma")))

namespace nam::kernels
{
namespace
{
using namespace nam::activations;

// z = activation (z) and head += z over a stored tile.
template <typename Activation>
__attribute__ ((target ("avx2,fma"), noinline)) void activate_into_head (const TileEpilogue& epilogue, float* out, int64_t out_stride, int64_t frame,
                                                                      int frames, int row0, int vectors, bool maskedLast, __m256i lastMask)
{
    const Activation activation = Activation::from (epilogue.parameters);
    float* head = epilogue.head + frame * epilogue.head_stride + row0;
    for (int f = 0; f < frames; ++f)
    {
        float* z = out + f * out_stride;
        float* sum = head + f * epilogue.head_stride;
        for (int v = 0; v < vectors; ++v)
        {
            if (maskedLast && v == vectors - 1)
            {
                const __m256 value = activation (_mm256_maskload_ps (z + 8 * v, lastMask));
                _mm256_maskstore_ps (z + 8 * v, lastMask, value);
                _mm256_maskstore_ps (sum + 8 * v, lastMask, _mm256_add_ps (_mm256_maskload_ps (sum + 8 * v, lastMask), value));
            }
            else
            {
                const __m256 value = activation (_mm256_loadu_ps (z + 8 * v));
                _mm256_storeu_ps (z + 8 * v, value);
                _mm256_storeu_ps (sum + 8 * v, _mm256_add_ps (_mm256_loadu_ps (sum + 8 * v), value));
            }
        }
    }
}

// The activations with their parameters from the layer's four floats.
template <typename Activation>
struct Plain : Activation
{
    PELORIN_AVX2_INLINE static Plain from (const float*) { return {}; }
};

struct SlopedLeakyRelu : LeakyRelu
{
    PELORIN_AVX2_INLINE static SlopedLeakyRelu from (const float* q) { return { { _mm256_set1_ps (q[0]) } }; }
};

struct BoundedLeakyHardTanh : LeakyHardTanh
{
    PELORIN_AVX2_INLINE static BoundedLeakyHardTanh from (const float* q)
    {
        return { { _mm256_set1_ps (q[0]), _mm256_set1_ps (q[1]), _mm256_set1_ps (q[2]), _mm256_set1_ps (q[3]) } };
    }
};

using Epilogue = decltype (TileEpilogue::apply);

Epilogue epilogue_for (FusedActivation activation)
{
    switch (activation)
    {
        case FusedActivation::tanh: return &activate_into_head<Plain<Tanh>>;
        case FusedActivation::sigmoid: return &activate_into_head<Plain<Sigmoid>>;
        case FusedActivation::silu: return &activate_into_head<Plain<Silu>>;
        case FusedActivation::fast_tanh: return &activate_into_head<Plain<FastTanh>>;
        case FusedActivation::softsign: return &activate_into_head<Plain<Softsign>>;
        case FusedActivation::relu: return &activate_into_head<Plain<Relu>>;
        case FusedActivation::leaky_relu: return &activate_into_head<SlopedLeakyRelu>;
        case FusedActivation::hard_tanh: return &activate_into_head<Plain<HardTanh>>;
        case FusedActivation::hard_swish: return &activate_into_head<Plain<HardSwish>>;
        case FusedActivation::leaky_hard_tanh: return &activate_into_head<BoundedLeakyHardTanh>;
    }
    return &activate_into_head<Plain<Tanh>>;
}

// The sum over frames t0 ... t0 + frames - 1 of a whole-block sum.
PELORIN_AVX2_INLINE PointwiseSum frames_of (const PointwiseSum& sum, int64_t t0, int frames)
{
    PointwiseSum part = sum;
    part.main.input += t0 * sum.main.input_stride;
    if (sum.extra.taps > 0)
        part.extra.input += t0 * sum.extra.input_stride;
    if (sum.addend != nullptr)
        part.addend += t0 * sum.addend_stride;
    part.output += t0 * sum.output_stride;
    part.frames = frames;
    return part;
}
} // namespace

PELORIN_AVX2 void fused_layer_avx2 (const FusedLayer& layer)
{
    const Epilogue apply = epilogue_for (layer.activation);
    const int64_t frames = layer.conv.frames;
    for (int64_t t0 = 0; t0 < frames; t0 += fused_layer_tile_frames)
    {
        const int count = static_cast<int> (frames - t0 < fused_layer_tile_frames ? frames - t0 : fused_layer_tile_frames);
        const TileEpilogue epilogue { apply, layer.head + t0 * layer.head_stride, layer.head_stride, layer.parameters };
        pointwise_sum_fixed_where_possible (frames_of (layer.conv, t0, count), &epilogue);
        pointwise_sum_fixed_where_possible (frames_of (layer.layer1x1, t0, count), nullptr);
    }
}

} // namespace nam::kernels

#endif
