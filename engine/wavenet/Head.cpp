/*
 * Chains activation and convolution stages, each working on the output of the one before. The
 * constructor fixes the channel counts and pairs activations[i] with stages[i], set_weights hands
 * the stages one shared iterator in that order, and process leaves the result in the last stage's
 * own output buffer.
 */
#include "Head.h"

#include "engine/ModelMemory.h"

#include <stdexcept>

namespace nam::wavenet
{

Head::Head (const PostStackHeadParams& params) : in_channels (params.in_channels), out_channels (params.out_channels)
{
    if (params.kernel_sizes.empty())
        throw std::runtime_error ("WaveNet Head: kernel_sizes must be non-empty");

    charge_model_memory (sizeof (Conv1D) + sizeof (std::shared_ptr<activations::Activation>),
                         { static_cast<std::int64_t> (params.kernel_sizes.size()) });
    // With in_channels 8, channels 16, out_channels 1 and three kernel sizes, the stages map 8 to
    // 16, 16 to 16 and 16 to 1; a single kernel size gives one stage, 8 to 1.
    int stageInput = in_channels;
    for (size_t i = 0; i < params.kernel_sizes.size(); ++i)
    {
        const int kernelSize = params.kernel_sizes[i];
        if (kernelSize < 1)
            throw std::runtime_error ("WaveNet Head: kernel_sizes entries must be >= 1");
        auto activation = activations::make_activation (params.activation);
        if (! activation)
            throw std::runtime_error ("WaveNet Head: unsupported activation for post-stack head");
        activations.push_back (std::move (activation));

        const bool last = i + 1 == params.kernel_sizes.size();
        const int stageOutput = last ? out_channels : params.channels;
        stages.emplace_back (stageInput, stageOutput, kernelSize, true, 1, 1);
        stageInput = stageOutput;
    }
}

void Head::set_weights (std::vector<float>::iterator& weights)
{
    for (auto& stage : stages)
        stage.set_weights (weights);
}

size_t Head::weight_count() const
{
    size_t count = 0;
    for (const auto& stage : stages)
        count += stage.weight_count();
    return count;
}

void Head::set_max_buffer_size (int size)
{
    for (auto& stage : stages)
        stage.set_max_buffer_size (size);
}

void Head::process (Eigen::MatrixXf& input, int num_frames)
{
    Eigen::MatrixXf* stageInput = &input;
    for (size_t i = 0; i < stages.size(); ++i)
    {
        auto& stage = stages[i];
        // The activation gets a flat run of floats, so the matrix needs exactly in_channels rows
        // for the first num_frames columns to be covered.
        activations[i]->apply (stageInput->data(), static_cast<int64_t> (stage.get_in_channels()) * num_frames);
        stage.process (*stageInput, num_frames);
        stageInput = &stage.get_output();
    }
}

} // namespace nam::wavenet
