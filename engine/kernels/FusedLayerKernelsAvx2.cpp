// The AVX2/FMA kernel of FusedLayer.h, handed out by WideKernels.cpp once the CPU has
// reported AVX2 and FMA (same rules as the other wide kernel files: target attributes,
// intrinsics alone). The convolution runs the tiles of ConvTilesAvx2.h with an epilogue
// that activates each finished vector and adds it to the head accumulator; the layer1x1
// runs the plain tiles over the same frames right after.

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

// The vector activated, then added to the head accumulator (its frame and first row).
template <typename Activation>
struct ActivateIntoHead
{
    Activation activation;
    float* head;
    int64_t head_stride;

    PELORIN_AVX2_INLINE __m256 operator() (__m256 value, int64_t frame, int row, bool masked, __m256i mask) const
    {
        const __m256 activated = activation (value);
        float* sum = head + frame * head_stride + row;
        if (masked)
            _mm256_maskstore_ps (sum, mask, _mm256_add_ps (_mm256_maskload_ps (sum, mask), activated));
        else
            _mm256_storeu_ps (sum, _mm256_add_ps (_mm256_loadu_ps (sum), activated));
        return activated;
    }
};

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

template <typename Activation>
__attribute__ ((target ("avx2,fma"), noinline)) void fused_layer_with (const FusedLayer& layer, Activation activation)
{
    const int64_t frames = layer.conv.frames;
    for (int64_t t0 = 0; t0 < frames; t0 += fused_layer_tile_frames)
    {
        const int count = static_cast<int> (frames - t0 < fused_layer_tile_frames ? frames - t0 : fused_layer_tile_frames);
        pointwise_sum_with (frames_of (layer.conv, t0, count),
                            ActivateIntoHead<Activation> { activation, layer.head + t0 * layer.head_stride, layer.head_stride });
        pointwise_sum_with (frames_of (layer.layer1x1, t0, count), PlainSum {});
    }
}
} // namespace

PELORIN_AVX2 void fused_layer_avx2 (const FusedLayer& layer)
{
    const float* q = layer.parameters;
    switch (layer.activation)
    {
        case FusedActivation::tanh: fused_layer_with (layer, Tanh {}); break;
        case FusedActivation::sigmoid: fused_layer_with (layer, Sigmoid {}); break;
        case FusedActivation::silu: fused_layer_with (layer, Silu {}); break;
        case FusedActivation::fast_tanh: fused_layer_with (layer, FastTanh {}); break;
        case FusedActivation::softsign: fused_layer_with (layer, Softsign {}); break;
        case FusedActivation::relu: fused_layer_with (layer, Relu {}); break;
        case FusedActivation::leaky_relu: fused_layer_with (layer, LeakyRelu { _mm256_set1_ps (q[0]) }); break;
        case FusedActivation::hard_tanh: fused_layer_with (layer, HardTanh {}); break;
        case FusedActivation::hard_swish: fused_layer_with (layer, HardSwish {}); break;
        case FusedActivation::leaky_hard_tanh:
            fused_layer_with (layer, LeakyHardTanh { _mm256_set1_ps (q[0]), _mm256_set1_ps (q[1]), _mm256_set1_ps (q[2]), _mm256_set1_ps (q[3]) });
            break;
    }
}

} // namespace nam::kernels

#endif
