#include "ConvNet.h"

#include "engine/ModelMemory.h"
#include "engine/WarmUpWork.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace nam::convnet
{
namespace
{

// The Buffer's receptive field: the largest dilation (validated by the constructor).
int largest_dilation (const std::vector<int>& dilations)
{
    return dilations.empty() ? 0 : *std::max_element (dilations.begin(), dilations.end());
}

// What a warm-up runs: 1 + the sum of the dilations, in 64 bits.
int64_t warm_up_frames (const std::vector<int>& dilations)
{
    int64_t frames = 1;
    for (int dilation : dilations)
        frames += dilation;
    return frames;
}

// What a warm-up costs (WarmUpWork.h): every weight a frame, and a step a frame for every
// block and the head. Throws when that passes the bound.
std::uint64_t judged_warm_up_cost (const std::vector<int>& dilations, std::size_t weight_count)
{
    return check_warm_up_work (static_cast<std::uint64_t> (std::max<int64_t> (warm_up_frames (dilations), 0)),
                               frame_multiply_adds (weight_count, dilations.size() + 1));
}

// The Buffer's receptive field, once the warm-up has been judged: the Buffer allocates its
// histories before the constructor's body runs.
int judged_receptive_field (const std::vector<int>& dilations, std::size_t weight_count)
{
    judged_warm_up_cost (dilations, weight_count);
    return std::max (largest_dilation (dilations), 0);
}

} // namespace

ConvNet::ConvNet (int in_channels, int out_channels, int channels, const std::vector<int>& dilations, bool batchnorm,
                  const activations::ActivationConfig& activation, int groups, std::vector<float>& weights,
                  double expected_sample_rate)
    : Buffer (in_channels, out_channels, judged_receptive_field (dilations, weights.size()), expected_sample_rate)
{
    if (dilations.empty())
        throw std::runtime_error ("ConvNet needs at least one dilation");

    // A file's dilation list decides how many blocks there are, each with its own activation.
    const auto blockCount = static_cast<std::int64_t> (dilations.size());
    charge_model_memory (saturating_sum ({ model_bytes (sizeof (ConvNetBlock), { blockCount }),
                                           model_bytes (activations::config_bytes (activation), { blockCount }) }));
    auto position = weights.begin();
    blocks.reserve (dilations.size());
    for (size_t i = 0; i < dilations.size(); ++i)
        blocks.emplace_back (i == 0 ? in_channels : channels, channels, dilations[i], batchnorm, activation, groups, position, weights.end());

    const auto headCount = static_cast<size_t> (out_channels) * (static_cast<size_t> (std::max (channels, 0)) + 1);
    if (static_cast<size_t> (weights.end() - position) < headCount)
        throw std::runtime_error ("ConvNet weight list is too short for its configuration");
    charge_model_memory (saturating_sum ({ model_bytes (sizeof (float), { out_channels, static_cast<std::int64_t> (channels) + 1 }),
                                           model_bytes (sizeof (double*), { static_cast<std::int64_t> (in_channels) + out_channels }) }));
    head_weight.resize (out_channels, channels);
    for (int k = 0; k < out_channels; ++k)
        for (int j = 0; j < channels; ++j)
            head_weight (k, j) = *position++;
    head_bias.resize (out_channels);
    for (int k = 0; k < out_channels; ++k)
        head_bias (k) = *position++;
    if (position != weights.end())
        throw std::runtime_error ("Didn't touch all the weights when initializing ConvNet");

    const int64_t prewarm = warm_up_frames (dilations);
    prewarm_samples = static_cast<int> (std::min<int64_t> (prewarm, INT_MAX));
    set_warm_up_work (frame_multiply_adds (weights.size(), dilations.size() + 1), judged_warm_up_cost (dilations, weights.size()));

    sliceInput.resize (static_cast<size_t> (in_channels));
    sliceOutput.resize (static_cast<size_t> (out_channels));
}

lstm::KernelLevel ConvNet::set_kernel_level (lstm::KernelLevel level)
{
    const auto chosen = level == lstm::KernelLevel::avx2_fma ? lstm::detected_kernel_level() : lstm::KernelLevel::baseline;
    for (auto& block : blocks)
        block.set_kernel_level (chosen);
    return chosen;
}

void ConvNet::grow_histories (int num_frames)
{
    const int64_t minimumLength = static_cast<int64_t> (receptive_field) + 32 * static_cast<int64_t> (num_frames);
    for (auto& history : input_buffers)
    {
        if (static_cast<int64_t> (history.size()) >= minimumLength)
            continue;
        int64_t length = 2;
        while (length < minimumLength)
            length *= 2;
        history.assign (static_cast<size_t> (length), 0.0f);
    }
}

void ConvNet::set_max_buffer_size (int size)
{
    DSP::set_max_buffer_size (size);
    const int frames = std::max (size, 0);
    // The histories grow to a power of two beyond the receptive field and 32 blocks.
    charge_model_memory (model_bytes (sizeof (float), { num_input_channels(), 2 * (static_cast<std::int64_t> (receptive_field) + 32 * sizing_frames) }));
    charge_block_buffer (num_output_channels());
    charge_block_buffer (num_input_channels());
    charge_block_buffer (num_output_channels());
    for (auto& block : blocks)
        block.set_max_buffer_size (frames);
    // Grown now, the histories never grow on the audio thread; the history before the
    // write offset is never read, so losing it here changes nothing.
    grow_histories (frames);
    for (auto& scratch : output_buffers)
        scratch.assign (static_cast<size_t> (frames), 0.0f);
    block_input = Eigen::MatrixXf::Zero (num_input_channels(), frames);
    head_output = Eigen::MatrixXf::Zero (num_output_channels(), frames);
}

void ConvNet::update_input_buffers (double** input, int num_frames)
{
    // Only a slice larger than any prepared for grows the histories; the output scratch
    // keeps the size set_max_buffer_size gave it.
    grow_histories (num_frames);
    if (! input_buffers.empty() && input_buffer_offset + num_frames > static_cast<int64_t> (input_buffers[0].size()))
        rewind_input_buffers();
    for (size_t channel = 0; channel < input_buffers.size(); ++channel)
        for (int t = 0; t < num_frames; ++t)
            input_buffers[channel][static_cast<size_t> (input_buffer_offset + t)] = static_cast<float> (input[channel][t]);
}

void ConvNet::process (double** input, double** output, int num_frames)
{
    if (num_frames < 1)
        return;
    const int maximum = get_max_buffer_size();
    if (maximum < 1)
    {
        // Never sized: there is nowhere to compute into.
        for (int k = 0; k < num_output_channels(); ++k)
            std::fill (output[k], output[k] + num_frames, 0.0);
        return;
    }
    for (int offset = 0; offset < num_frames; offset += maximum)
    {
        const int slice = std::min (maximum, num_frames - offset);
        for (size_t k = 0; k < sliceInput.size(); ++k)
            sliceInput[k] = input[k] + offset;
        for (size_t k = 0; k < sliceOutput.size(); ++k)
            sliceOutput[k] = output[k] + offset;
        process_slice (sliceInput.data(), sliceOutput.data(), slice);
    }
}

void ConvNet::process_slice (double** input, double** output, int num_frames)
{
    const int n = num_frames;
    update_input_buffers (input, n);

    for (int k = 0; k < num_input_channels(); ++k)
    {
        const float* history = input_buffers[static_cast<size_t> (k)].data() + input_buffer_offset;
        for (int t = 0; t < n; ++t)
            block_input (k, t) = history[t];
    }

    const Eigen::MatrixXf* blockInput = &block_input;
    for (auto& block : blocks)
    {
        block.process (blockInput->leftCols (n), n);
        blockInput = &block.get_output();
    }

    auto head = head_output.leftCols (n);
    head.noalias() = head_weight * blockInput->leftCols (n);
    head.colwise() += head_bias;
    for (int k = 0; k < num_output_channels(); ++k)
        for (int t = 0; t < n; ++t)
            output[k][t] = static_cast<double> (head (k, t));

    input_buffer_offset += n;
}

} // namespace nam::convnet
