#pragma once

// Run-time choice of the engine's wide (AVX2/FMA) kernels for the convolutions, the
// WaveNet layers and the activations.
//
// What ships is compiled for the x86-64-v2 baseline. The AVX2/FMA kernels are compiled
// per function with a target attribute (ConvKernelsAvx2.cpp, LayerFrameKernelsAvx2.cpp,
// engine/activations/ActivationKernelsAvx2.cpp) and handed out only when the CPU
// reports both features. At the baseline level
// wide_kernels() is null and every caller takes its portable route (the Eigen products
// and the standard library's functions), which is also the reference that the wide
// kernels are tested against.

#include "ClassicBlockNetwork.h"
#include "ClassicFrameNetwork.h"
#include "FusedLayer.h"
#include "LayerFrames.h"
#include "PointwiseSum.h"

#include <cstdint>

namespace nam::kernels
{

enum class KernelLevel
{
    baseline, // the build's baseline: Eigen and plain C++
    avx2_fma, // 256-bit AVX2 with fused multiply-add
};

// The best level this CPU runs, detected once.
KernelLevel detected_kernel_level();

// The level in effect: the detected one unless a test forced another.
KernelLevel current_kernel_level();

// Lets tests force a level; a level above the detected one is clamped to it. Returns
// the level now in effect. Takes effect at the next block of every model, so force it
// only while no other thread runs one.
KernelLevel set_kernel_level_for_testing (KernelLevel level);

// The wide kernels. Element-wise functions work in place on count floats.
struct WideKernels
{
    void (*pointwise_sum) (const PointwiseSum& sum);
    void (*layer_frames) (const LayerFrames& layer);

    // The WaveNet's fused kernels; null while set_fused_wavenet_kernels has them off, and
    // then the WaveNet runs its layers the way it did before they existed.
    void (*fused_layer) (const FusedLayer& layer);
    void (*classic_frame_network) (const ClassicFrameNetwork& network);
    void (*classic_block_network) (const ClassicFrameNetwork& network, const ClassicBlockScratch& scratch);

    // data = activation (data) in place over count floats, then sum += data, both
    // contiguous (sum may be null).
    void (*activate_and_accumulate) (FusedActivation activation, const float* parameters, float* data, int64_t count, float* sum);

    // count floats from source to a destination that does not overlap it.
    void (*copy) (const float* source, float* destination, int64_t count);

    void (*tanh) (float* data, int64_t count);
    void (*sigmoid) (float* data, int64_t count);
    void (*silu) (float* data, int64_t count);
    void (*fast_tanh) (float* data, int64_t count);
    void (*softsign) (float* data, int64_t count);
    void (*relu) (float* data, int64_t count);
    void (*leaky_relu) (float* data, int64_t count, float negative_slope);
    void (*hard_tanh) (float* data, int64_t count);
    void (*hard_swish) (float* data, int64_t count);
    void (*leaky_hard_tanh) (float* data, int64_t count, float min_val, float max_val, float min_slope, float max_slope);
};

// Switches the WaveNet's fused kernels (fused_layer, classic_frame_network,
// classic_block_network) on or off at the AVX2 level, so that a benchmark can time the
// road without them in the same run; on by default. Takes effect at the next block, like set_kernel_level_for_testing.
void set_fused_wavenet_kernels (bool enabled);

// The wide kernels of the level in effect, or null at the baseline. Lock-free: one
// relaxed atomic load. [audio thread]
const WideKernels* wide_kernels();

} // namespace nam::kernels
