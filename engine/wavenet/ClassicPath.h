#pragma once

// The classic WaveNet's own road: the shape of kernels/ClassicFrameNetwork.h (two layer
// arrays of 16 and 8 channels, ten layers of kernel size 3 each, tanh, no gating,
// head1x1, FiLM, condition model or post-stack head) run by its one-frame kernel for
// blocks of one frame and by its block kernel (kernels/ClassicBlockNetwork.h) for longer
// ones, over the model's own weights and histories, so a model may switch between this
// road and the general one from one block to the next. Any other shape has no such road.

#include "LayerArray.h"

#include "engine/kernels/AlignedFloats.h"
#include "engine/kernels/ClassicBlockNetwork.h"
#include "engine/kernels/ClassicFrameNetwork.h"

#include <array>
#include <memory>
#include <vector>

namespace nam::kernels
{
struct WideKernels;
}

namespace nam::wavenet
{

class ClassicPath
{
public:
    // The road for a WaveNet of these arrays, or null when their shape is not the classic
    // one. The arrays must have their weights and keep their place while the road lives.
    static std::unique_ptr<ClassicPath> make_if_classic (int in_channels, const std::vector<LayerArrayParams>& params, bool has_condition_model,
                                                         bool with_head, std::vector<LayerArray>& arrays);

    // Blocks shorter than this take the one-frame kernel, the others the block kernel.
    static constexpr int frames_below = 2;

    // Whether the CPU's kernels serve a block of num_frames frames. [audio thread]
    static bool serves (const kernels::WideKernels& wide, int num_frames);

    // Sizes the block kernel's buffers for blocks of up to size frames. [not the audio thread]
    void set_max_buffer_size (int size);

    // Reads input[0 ... n - 1] and writes output[0 ... n - 1], appending the block to every
    // layer's history; the block is no longer than the size set. [audio thread]
    void process (const kernels::WideKernels& wide, const double* input, double* output, int num_frames);

    // The head scale is the last weight, read after the arrays'.
    void set_head_scale (float scale) { network.head_scale = scale; }

private:
    explicit ClassicPath (std::vector<LayerArray>& arrays);

    static constexpr int layer_count = 2 * kernels::classic_layers_per_array;
    std::array<Conv1D*, layer_count> convs {};
    std::array<kernels::ClassicFrameLayer, layer_count> layers {};
    kernels::AlignedFloats head1Row;
    kernels::ClassicFrameNetwork network {};

    // The block kernel's buffers (kernels::ClassicBlockScratch).
    kernels::AlignedFloats inputFloats, head0Sum, head1Sum, array0Output;
};

} // namespace nam::wavenet
