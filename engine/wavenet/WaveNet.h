#pragma once

// The general WaveNet: a chain of layer arrays fed by the block's input, conditioned
// on that input or on a nested condition model, summed through per-array head
// accumulators, optionally passed through a post-stack head and scaled by a learned
// scalar (the last weight of the list).

#include "ClassicPath.h"
#include "Head.h"
#include "LayerArray.h"

#include "engine/DSP.h"

#include <memory>
#include <optional>

namespace nam::wavenet
{

class WaveNet : public DSP
{
public:
    // Throws runtime errors for inconsistent shapes and for a weight list of the wrong length.
    WaveNet (int in_channels, const std::vector<LayerArrayParams>& layers, bool with_head, const std::optional<PostStackHeadParams>& head,
             std::vector<float> weights, std::unique_ptr<DSP> condition_dsp, float head_scale, double expected_sample_rate);

    // Blocks longer than the maximum buffer size are processed in slices of that size. [audio thread]
    void process (double** input, double** output, int num_frames) override;
    int warm_up_sample_count() override { return receptive_field; }
    void set_warm_up_on_reset (bool warmUp) override;
    void set_max_buffer_size (int size) override;

    // Fills the condition every layer sees for the block.
    virtual void process_condition (int num_frames);

    // Converts the block's input to float into block_input.
    virtual void set_condition_array (double** input, int num_frames);

    virtual int condition_channel_count() const { return num_input_channels(); }

    float get_head_scale() const { return head_scale; }

    // Whether the model takes the classic shape's own kernels when the CPU has them
    // (ClassicPath.h).
    bool has_classic_path() const { return classic_path != nullptr; }

    // Whether array `index` runs its blocks through the fused layer kernel when the CPU
    // has it (LayerArray::takes_fused_road).
    bool array_takes_fused_road (size_t index) const { return layer_arrays[index].takes_fused_road(); }

private:
    void process_slice (double** input, double** output, int num_frames);
    void read_weights (std::vector<float>& weights);

    Eigen::MatrixXf block_input;
    Eigen::MatrixXf condition_output;
    std::unique_ptr<DSP> condition_dsp;
    std::vector<std::vector<double>> condition_dsp_input;
    std::vector<double*> condition_dsp_input_pointers;
    std::vector<std::vector<double>> condition_dsp_output;
    std::vector<double*> condition_dsp_output_pointers;
    std::vector<LayerArray> layer_arrays;
    float head_scale;
    std::unique_ptr<Head> head;
    Eigen::MatrixXf head_input;
    int receptive_field = 0;

    // Per-slice channel pointers, sized at construction.
    std::vector<double*> sliceInput, sliceOutput;

    // The classic shape's own road; null for every other shape.
    std::unique_ptr<ClassicPath> classic_path;
};

} // namespace nam::wavenet
