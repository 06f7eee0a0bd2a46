/*
 * Supplies the base behaviour of a model and the sample histories of models that look back in
 * time. reset opens a memory scope from the build's charge, sizes the buffers, then by default
 * runs silence through the virtual process. Buffer keeps one float history per input channel and
 * one shared write offset: update_input_buffers stores a block there, rewinding first when it
 * would not fit. It does not move the offset past the block, so the deriving network must do that.
 */
#include "DSP.h"

#include "ModelMemory.h"

#include <algorithm>
#include <stdexcept>

namespace nam
{

DSP::DSP (int inChannels_, int outChannels_, double expectedSampleRate_)
    : expectedSampleRate (expectedSampleRate_), inChannels (inChannels_), outChannels (outChannels_)
{
    // This constructor runs before Buffer sizes its histories, so a zero or negative count stops
    // here before it is cast to size_t.
    if (inChannels < 1 || outChannels < 1)
        throw std::runtime_error ("Channel counts must be positive");
}

void DSP::set_loudness (double value)
{
    // The flag tells a stored value from the 0.0 default, since 0.0 is itself a possible loudness.
    loudness = value;
    hasLoudness = true;
}

void DSP::set_input_level (double value)
{
    inputLevel = static_cast<float> (value);
    hasInputLevel = true;
}

void DSP::set_output_level (double value)
{
    outputLevel = static_cast<float> (value);
    hasOutputLevel = true;
}

void DSP::reset (double sample_rate, int max_buffer_size)
{
    // Buffers are judged together with what the build holds; a nested model joins its parent's sizing.
    const ModelMemoryScope sizing (get_build_bytes());
    sampleRate = sample_rate;
    hasSampleRate = true;
    // Sizing comes before the warm-up, which takes its chunk length from maxBufferSize.
    set_max_buffer_size (max_buffer_size);
    if (warmUpOnReset)
        warm_up();
}

void DSP::warm_up()
{
    // Joins the scope when reset calls this; a direct call opens its own, again starting from the
    // build's charge.
    const ModelMemoryScope sizing (get_build_bytes());
    if (maxBufferSize == 0)
        set_max_buffer_size (4096);

    const int total = warm_up_sample_count();
    if (total == 0)
        return;

    const int chunk = maxBufferSize >= 2 ? maxBufferSize : 1;
    // A file's channel counts decide how many silent channels are pushed.
    charge_model_memory (model_bytes (saturating_sum ({ model_bytes (sizeof (double), { sizing_frames }), heap_block_overhead,
                                                        sizeof (std::vector<double>), sizeof (double*) }),
                                      { static_cast<std::int64_t> (inChannels) + outChannels }));
    std::vector<std::vector<double>> inputs (static_cast<size_t> (inChannels), std::vector<double> (static_cast<size_t> (chunk), 0.0));
    std::vector<std::vector<double>> outputs (static_cast<size_t> (outChannels), std::vector<double> (static_cast<size_t> (chunk), 0.0));
    std::vector<double*> inputPointers, outputPointers;
    for (auto& channel : inputs)
        inputPointers.push_back (channel.data());
    for (auto& channel : outputs)
        outputPointers.push_back (channel.data());

    // The last chunk is pushed whole, so more than total frames may run: a total of 5000 with
    // chunks of 4096 makes two calls and 8192 frames.
    for (int pushed = 0; pushed < total; pushed += chunk)
    {
        // The model may read its input in place; keep feeding silence.
        for (auto& channel : inputs)
            std::fill (channel.begin(), channel.end(), 0.0);
        process (inputPointers.data(), outputPointers.data(), chunk);
    }
}

void DSP::process (double** input, double** output, int num_frames)
{
    if (num_frames < 1)
        return;
    // One input and two outputs give a copy on output 0 and silence on output 1; with two inputs
    // and one output the second input is dropped.
    const int copied = std::min (inChannels, outChannels);
    for (int channel = 0; channel < copied; ++channel)
        std::copy (input[channel], input[channel] + num_frames, output[channel]);
    for (int channel = inChannels; channel < outChannels; ++channel)
        std::fill (output[channel], output[channel] + num_frames, 0.0);
}

// The offset starts one receptive field in, so the first block already has that many zeros behind
// it.
Buffer::Buffer (int inChannels, int outChannels, int receptiveField, double expectedSampleRate)
    : DSP (inChannels, outChannels, expectedSampleRate),
      receptive_field (receptiveField),
      input_buffer_offset (receptiveField),
      input_buffers (histories (inChannels, receptiveField)),
      output_buffers (scratch (outChannels))
{
}

std::vector<std::vector<float>> Buffer::histories (int channels, int receptiveField)
{
    // A history of 32 receptive fields per channel: a file's dilation decides its length.
    const auto length = 32 * static_cast<std::int64_t> (std::max (receptiveField, 0));
    charge_model_memory (model_bytes (saturating_sum ({ model_bytes (sizeof (float), { length }), heap_block_overhead, sizeof (std::vector<float>) }),
                                      { channels }));
    return std::vector<std::vector<float>> (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (length), 0.0f));
}

std::vector<std::vector<float>> Buffer::scratch (int channels)
{
    charge_model_memory (sizeof (std::vector<float>), { channels });
    return std::vector<std::vector<float>> (static_cast<size_t> (channels));
}

void Buffer::update_input_buffers (double** input, int num_frames)
{
    // With a receptive field of 100 the histories start at 3200 floats. A block of 64 needs 100 +
    // 2048 = 2148 and fits; a block of 512 needs 16484, so the length doubles up to 32768.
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

    // The histories are made and grown to equal lengths, so the first one answers for all.
    if (! input_buffers.empty() && input_buffer_offset + num_frames > static_cast<int64_t> (input_buffers[0].size()))
        rewind_input_buffers();

    for (size_t channel = 0; channel < input_buffers.size(); ++channel)
        for (int frame = 0; frame < num_frames; ++frame)
            input_buffers[channel][static_cast<size_t> (input_buffer_offset + frame)] = static_cast<float> (input[channel][frame]);

    for (auto& output : output_buffers)
        output.assign (static_cast<size_t> (std::max (num_frames, 0)), 0.0f);
}

void Buffer::rewind_input_buffers()
{
    // With a receptive field of 100 and an offset of 3180, samples 3080 to 3179 move to 0 to 99
    // and writing resumes at 100.
    if (! input_buffers.empty() && receptive_field > 0)
        for (auto& history : input_buffers)
            std::copy (history.begin() + (input_buffer_offset - receptive_field), history.begin() + input_buffer_offset, history.begin());
    input_buffer_offset = receptive_field;
}

} // namespace nam
