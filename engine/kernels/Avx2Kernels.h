#pragma once

// Entry points of the AVX2/FMA kernels, defined in ConvKernelsAvx2.cpp,
// LayerFrameKernelsAvx2.cpp, FusedLayerKernelsAvx2.cpp, ClassicFrameKernelsAvx2.cpp,
// ClassicBlockKernelsAvx2.cpp and engine/activations/ActivationKernelsAvx2.cpp. Call them only through wide_kernels(),
// which hands them out after the CPU has reported AVX2 and FMA.

#include "ClassicBlockNetwork.h"
#include "ClassicFrameNetwork.h"
#include "FusedLayer.h"
#include "LayerFrames.h"
#include "PointwiseSum.h"

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PELORIN_HAS_AVX2_KERNELS 1
#else
#define PELORIN_HAS_AVX2_KERNELS 0
#endif

#if PELORIN_HAS_AVX2_KERNELS

namespace nam::kernels
{

void pointwise_sum_avx2 (const PointwiseSum& sum);
void layer_frames_avx2 (const LayerFrames& layer);
void fused_layer_avx2 (const FusedLayer& layer);
void classic_frame_network_avx2 (const ClassicFrameNetwork& network);
void classic_block_network_avx2 (const ClassicFrameNetwork& network, const ClassicBlockScratch& scratch);
void activate_and_accumulate_avx2 (FusedActivation activation, const float* parameters, float* data, int64_t count, float* sum);
void copy_avx2 (const float* source, float* destination, int64_t count);

void tanh_avx2 (float* data, int64_t count);
void sigmoid_avx2 (float* data, int64_t count);
void silu_avx2 (float* data, int64_t count);
void fast_tanh_avx2 (float* data, int64_t count);
void softsign_avx2 (float* data, int64_t count);
void relu_avx2 (float* data, int64_t count);
void leaky_relu_avx2 (float* data, int64_t count, float negative_slope);
void hard_tanh_avx2 (float* data, int64_t count);
void hard_swish_avx2 (float* data, int64_t count);
void leaky_hard_tanh_avx2 (float* data, int64_t count, float min_val, float max_val, float min_slope, float max_slope);

} // namespace nam::kernels

#endif
