#pragma once

// The fast model of the A2 WaveNet shape: one input, one layer array of 23 layers
// with the fixed kernel sizes and dilations below, 3 or 8 residual channels,
// LeakyReLU(0.01), an active layer1x1 and a 16-tap array head with one output.
//
// It computes the same network as the general nam::wavenet::WaveNet for such a
// configuration (same weight list, outputs equal to single-precision accuracy) with
// the whole shape fixed at compile time and hand-blocked kernels. The model classes
// are private to A2FastModel.cpp; the engine sees only a nam::DSP.

#include "engine/DSP.h"

#include <array>
#include <memory>
#include <vector>

namespace nam::wavenet::a2_fast
{

inline constexpr int a2_layer_count = 23;

// Kernel size of each layer of the A2 shape, in layer order.
inline constexpr std::array<int, a2_layer_count> a2_kernel_sizes {
    6, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6,
    15, 15,
    6, 6, 6, 6, 6, 6, 6,
};

// Dilation of each layer of the A2 shape, in layer order.
inline constexpr std::array<int, a2_layer_count> a2_dilations {
    1, 3, 7, 17, 41, 101, 239,
    1, 3, 7, 17, 41, 101, 239,
    1, 13,
    1, 3, 7, 17, 41, 101, 239,
};

// Builds the A2 fast model for 3 or 8 channels from the model file's whole weight list,
// which is released before the call returns. Throws "A2FastConfig: unsupported channel
// count <n>" for any other count and the model's weight-count errors. [loader thread]
std::unique_ptr<DSP> make_a2_fast_model (int channels, std::vector<float> weights, double expected_sample_rate);

// The instruction-set level of the model's inner kernels. Models pick the level in
// effect when they are built and keep it.
enum class KernelLevel
{
    portable, // plain C++ for the build's baseline (x86-64-v2 or any other target)
    avx2_fma, // 256-bit AVX2 with fused multiply-add, used when the CPU has both
};

// The best level this CPU runs, detected once.
KernelLevel detected_kernel_level();

// The level that models built from now on use.
KernelLevel current_kernel_level();

// Lets tests force a level for the models they build next; a level above the detected
// one is clamped to it. Returns the level now in effect. Not for use while other
// threads build models.
KernelLevel set_kernel_level_for_testing (KernelLevel level);

} // namespace nam::wavenet::a2_fast
