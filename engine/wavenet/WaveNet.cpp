/*
 * Builds the network from its parameter records and runs audio through it. Construction checks
 * shapes and warm-up work, builds the arrays, deals out the weight list and sets up the classic
 * road where the shape allows it. Buffers are sized in a separate step, and process cuts a block
 * into slices that fit them. On the general road a slice becomes a condition signal, then passes
 * through the arrays: one array's layer output is the next one's input, and its head output is the
 * next one's starting accumulator. The last head output is scaled and, if there is a post-stack
 * head, passed through it.
 */
#include "WaveNet.h"

#include "engine/ModelMemory.h"
#include "engine/WarmUpWork.h"
#include "engine/kernels/WideKernels.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace nam::wavenet
{
namespace
{
int output_channel_count (const std::vector<LayerArrayParams>& layers, bool with_head, const std::optional<PostStackHeadParams>& head)
{
    // Called from the base class initialiser, so an empty list is refused before the constructor
    // body runs; the later uses of layers.back() rely on that.
    if (layers.empty())
        throw std::runtime_error ("WaveNet requires at least one layer array");
    // A missing head record falls back to the last array's head_size here; the constructor body
    // then refuses the with_head mismatch itself.
    return with_head && head ? head->out_channels : layers.back().head_size;
}

std::string str (long long value)
{
    return std::to_string (value);
}

// The frames a warm-up runs: the condition model's own warm-up (1 without one) plus the
// span of every convolution, each layer's and each array head's, then the post-stack
// head's (dilation 1). Worked out from the records, so it is known before anything is
// built and before the convolutions judge their sizes: in 64 bits, saturating.
int64_t receptive_field_of (const std::vector<LayerArrayParams>& layers, const std::optional<PostStackHeadParams>& head,
                            DSP* condition)
{
    int64_t field = condition != nullptr ? condition->warm_up_sample_count() : 1;
    const auto add_span = [&field] (int kernel_size, int dilation) {
        // Widened to 64 bits before the subtraction and the product, so neither can overflow; just
        // the running sum needs the check. Kernel size 3 with dilation 8 adds (3 - 1) * 8 = 16
        // frames, and kernel size 1 adds none.
        const int64_t span = (static_cast<int64_t> (kernel_size) - 1) * dilation;
        if (__builtin_add_overflow (field, span, &field))
            field = span > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    };
    for (const auto& array : layers)
    {
        // Bounded by both lists, so records whose lengths differ can't be read past their end.
        for (size_t j = 0; j < array.dilations.size() && j < array.kernel_sizes.size(); ++j)
            add_span (array.kernel_sizes[j], array.dilations[j]);
        add_span (array.head_kernel_size, array.head_dilation);
    }
    if (head)
        for (const int kernel_size : head->kernel_sizes)
            add_span (kernel_size, 1);
    return field;
}
} // namespace

// The condition model is moved into the member first, so the body has to use condition_dsp and not
// the emptied parameter. The head_scale_ value is provisional: read_weights replaces it with the
// last weight.
WaveNet::WaveNet (int in_channels, const std::vector<LayerArrayParams>& layers, bool with_head,
                  const std::optional<PostStackHeadParams>& head_params, std::vector<float> weights, std::unique_ptr<DSP> condition,
                  float head_scale_, double expected_sample_rate)
    : DSP (in_channels, output_channel_count (layers, with_head, head_params), expected_sample_rate),
      condition_dsp (std::move (condition)),
      head_scale (head_scale_)
{
    if (condition_dsp && condition_dsp->num_input_channels() != in_channels)
        throw std::runtime_error ("input channels of WaveNet (" + str (in_channels) + ") don't match input channels of condition DSP ("
                                  + str (condition_dsp->num_input_channels()) + "!\n");

    if (! with_head && head_params)
        throw std::runtime_error ("WaveNet: head configuration provided but with_head is false");
    if (with_head && ! head_params)
        throw std::runtime_error ("WaveNet: with_head is true but head configuration is missing");

    // Judged before anything the file sizes is built (WarmUpWork.h): the layers' steps are
    // each array's layers, its rechannel and its head, then the post-stack head's stages, and
    // the condition model runs on every frame.
    std::uint64_t steps = head_params ? head_params->kernel_sizes.size() : 0;
    // The 2 stands for the array's rechannel and its head convolution. Two arrays of ten layers
    // without a post-stack head give 2 * (10 + 2) = 24 steps.
    for (const auto& params : layers)
        steps += params.dilations.size() + 2;
    const auto frameCost = frame_multiply_adds (weights.size(), steps, condition_dsp ? condition_dsp->get_frame_multiply_adds() : 0);
    const int64_t field = receptive_field_of (layers, head_params, condition_dsp.get());
    // A negative field is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned count.
    set_warm_up_work (frameCost, check_warm_up_work (static_cast<std::uint64_t> (std::max<int64_t> (field, 0)), frameCost));

    if (with_head)
    {
        // process_slice takes the top in_channels rows of the last array's head output, so the two
        // counts have to agree.
        if (head_params->in_channels != layers.back().head_size)
            throw std::runtime_error ("WaveNet head in_channels (" + str (head_params->in_channels)
                                      + ") must match last layer array head_size (" + str (layers.back().head_size) + ")");
        head = std::make_unique<Head> (*head_params);
    }

    charge_model_memory (sizeof (LayerArray), { static_cast<std::int64_t> (layers.size()) });
    layer_arrays.reserve (layers.size());
    for (size_t i = 0; i < layers.size(); ++i)
    {
        const auto& params = layers[i];
        const auto index = str (static_cast<long long> (i));
        if (condition_dsp && params.condition_size != condition_dsp->num_output_channels())
            throw std::runtime_error ("condition_size of layer " + index + " (" + str (params.condition_size)
                                      + ") doesn't match output channels of condition DSP (" + str (condition_dsp->num_output_channels())
                                      + "!\n");

        // Built before the remaining checks on this entry, because the accumulator check below
        // asks the finished array for its head input channels. A failed check throws, and the
        // arrays built so far are destroyed with the vector.
        layer_arrays.emplace_back (params);

        if (i >= 1 && params.channels != layers[i - 1].head_size)
            throw std::runtime_error ("channels of layer " + index + " (" + str (params.channels)
                                      + ") doesn't match head_size of preceding layer (" + str (layers[i - 1].head_size) + "!\n");

        // Shapes the checks above leave open; a mismatch would make an array read
        // another's buffers with the wrong channel count, so refuse it here.
        if (! condition_dsp && params.condition_size != in_channels)
            throw std::runtime_error ("condition_size of layer " + index + " (" + str (params.condition_size)
                                      + ") doesn't match input channels of WaveNet (" + str (in_channels) + ")");
        // Layer output has as many rows as the previous array has channels, whereas the
        // accumulator is seeded from its head output. If the previous array has channels 16 and
        // head_size 8, this one needs input_size 16, channels 8 and 8 head input channels.
        const int feedingChannels = i == 0 ? in_channels : layers[i - 1].channels;
        if (params.input_size != feedingChannels)
            throw std::runtime_error ("input_size of layer " + index + " (" + str (params.input_size)
                                      + ") doesn't match the channels feeding it (" + str (feedingChannels) + ")");
        if (i >= 1 && layer_arrays.back().get_head_input_channels() != layers[i - 1].head_size)
            throw std::runtime_error ("head accumulator of layer " + index + " (" + str (layer_arrays.back().get_head_input_channels())
                                      + " channels) doesn't match head_size of preceding layer (" + str (layers[i - 1].head_size) + ")");
    }

    // Needs the arrays and the head to be complete, as their weight counts decide how long the
    // list must be.
    read_weights (weights);

    // The work check above used the 64-bit value; it is clamped here because warm_up_sample_count
    // returns an int.
    receptive_field = static_cast<int> (std::clamp<int64_t> (field, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));

    // One charge covers both pointer lists. They are sized here so that process can fill them
    // without allocating.
    charge_model_memory (sizeof (double*), { static_cast<std::int64_t> (in_channels) + num_output_channels() });
    sliceInput.resize (static_cast<size_t> (in_channels));
    sliceOutput.resize (static_cast<size_t> (num_output_channels()));

    // Comes after read_weights, so the arrays passed in already hold their weights and the scale
    // handed over below is the one read from the list.
    classic_path = ClassicPath::make_if_classic (in_channels, layers, condition_dsp != nullptr, with_head, layer_arrays);
    if (classic_path)
        classic_path->set_head_scale (head_scale);
}

void WaveNet::read_weights (std::vector<float>& weights)
{
    // Count first, so a short list is refused without reading past its end.
    size_t needed = 1; // head_scale
    for (const auto& array : layer_arrays)
        needed += array.weight_count();
    if (head)
        needed += head->weight_count();

    if (weights.size() < needed)
        throw std::runtime_error ("Weight mismatch: provided " + std::to_string (weights.size()) + " weights, but the model expects more.");

    // One iterator runs through the whole list, so the order of these calls is the file's weight
    // order: the arrays first, then the post-stack head, then the scale. Reordering them would
    // give stages each other's values without changing the total count.
    auto it = weights.begin();
    for (auto& array : layer_arrays)
        array.set_weights (it);
    if (head)
        head->set_weights (it);
    head_scale = *it++;

    // The count check above caught a short list; values left over here mean a long one, which is
    // refused as well.
    if (it != weights.end())
        throw std::runtime_error ("Weight mismatch: assigned " + std::to_string (needed) + " weights, but " + std::to_string (weights.size())
                                  + " were provided.");
}

void WaveNet::set_warm_up_on_reset (bool warmUp)
{
    // Passed on to the nested model too, so that both follow the same setting.
    DSP::set_warm_up_on_reset (warmUp);
    if (condition_dsp)
        condition_dsp->set_warm_up_on_reset (warmUp);
}

void WaveNet::set_max_buffer_size (int size)
{
    DSP::set_max_buffer_size (size);
    charge_block_buffer (condition_channel_count());
    // Rows follow the virtual condition_channel_count, which may differ from the input channel
    // count in a subclass. set_condition_array fills one row per input channel, so a subclass with
    // more rows has to fill the others itself.
    block_input = Eigen::MatrixXf::Zero (condition_channel_count(), size);
    if (condition_dsp)
    {
        condition_dsp->set_max_buffer_size (size);
        const int conditionOutputs = condition_dsp->num_output_channels();
        charge_block_buffer (conditionOutputs);
        // The condition model's input and output in double precision, one vector per channel.
        charge_model_memory (saturating_sum ({ model_bytes (sizeof (double), { condition_channel_count(), sizing_frames }),
                                               model_bytes (sizeof (double), { conditionOutputs, sizing_frames }),
                                               model_bytes (heap_block_overhead + sizeof (std::vector<double>) + sizeof (double*),
                                                            { static_cast<std::int64_t> (condition_channel_count()) + conditionOutputs }) }));
        condition_output = Eigen::MatrixXf::Zero (conditionOutputs, size);
        condition_dsp_input.resize (static_cast<size_t> (condition_channel_count()));
        condition_dsp_output.resize (static_cast<size_t> (conditionOutputs));
        // The pointers are rebuilt on each call because resizing a channel's vector may move its
        // storage and leave the old pointers dangling.
        condition_dsp_input_pointers.clear();
        condition_dsp_output_pointers.clear();
        for (auto& channel : condition_dsp_input)
        {
            channel.resize (static_cast<size_t> (size), 0.0);
            condition_dsp_input_pointers.push_back (channel.data());
        }
        for (auto& channel : condition_dsp_output)
        {
            channel.resize (static_cast<size_t> (size), 0.0);
            condition_dsp_output_pointers.push_back (channel.data());
        }
    }
    else
    {
        // Without a condition model the input itself is the condition, so the buffer takes the
        // input's channel count; process_condition copies that many rows.
        charge_block_buffer (num_input_channels());
        condition_output = Eigen::MatrixXf::Zero (num_input_channels(), size);
    }

    for (auto& array : layer_arrays)
        array.set_max_buffer_size (size);
    if (classic_path)
        classic_path->set_max_buffer_size (size);
    if (head)
    {
        head->set_max_buffer_size (size);
        charge_block_buffer (head->get_in_channels());
        head_input = Eigen::MatrixXf::Zero (head->get_in_channels(), size);
    }
}

void WaveNet::set_condition_array (double** input, int num_frames)
{
    // Channels are rows and frames are columns, so the samples of one frame lie next to each other
    // in Eigen's default column-major storage.
    for (int i = 0; i < num_input_channels(); ++i)
        for (int t = 0; t < num_frames; ++t)
            block_input (i, t) = static_cast<float> (input[i][t]);
}

void WaveNet::process_condition (int num_frames)
{
    const int n = num_frames;
    if (condition_dsp)
    {
        // The DSP interface works on one double array per channel, so the float matrix is unpacked
        // for the nested model and its result packed again below.
        for (int i = 0; i < condition_channel_count(); ++i)
            for (int t = 0; t < n; ++t)
                condition_dsp_input[static_cast<size_t> (i)][static_cast<size_t> (t)] = static_cast<double> (block_input (i, t));
        condition_dsp->process (condition_dsp_input_pointers.data(), condition_dsp_output_pointers.data(), n);
        for (int i = 0; i < condition_dsp->num_output_channels(); ++i)
            for (int t = 0; t < n; ++t)
                condition_output (i, t) = static_cast<float> (condition_dsp_output[static_cast<size_t> (i)][static_cast<size_t> (t)]);
    }
    else
        condition_output.leftCols (n) = block_input.topRows (condition_output.rows()).leftCols (n);
}

void WaveNet::process (double** input, double** output, int num_frames)
{
    const int maximum = get_max_buffer_size();
    if (maximum < 1)
    {
        // Never sized: there is nowhere to compute into.
        for (int channel = 0; channel < num_output_channels(); ++channel)
            for (int t = 0; t < num_frames; ++t)
                output[channel][t] = 0.0;
        return;
    }

    // With a maximum of 512, a block of 1200 frames runs as slices of 512, 512 and 176. The
    // buffers hold no more than the maximum, and the slices must run in order because the
    // convolutions carry history from one to the next. A block of 0 frames does nothing.
    for (int offset = 0; offset < num_frames; offset += maximum)
    {
        const int slice = std::min (maximum, num_frames - offset);
        // Moves each channel pointer to the slice's first frame; the caller's own pointer arrays
        // stay untouched.
        for (size_t channel = 0; channel < sliceInput.size(); ++channel)
            sliceInput[channel] = input[channel] + offset;
        for (size_t channel = 0; channel < sliceOutput.size(); ++channel)
            sliceOutput[channel] = output[channel] + offset;
        process_slice (sliceInput.data(), sliceOutput.data(), slice);
    }
}

void WaveNet::process_slice (double** input, double** output, int num_frames)
{
    const int n = num_frames;
    // The classic shape has no condition model: its kernel reads the input itself.
    if (classic_path)
        if (const auto* wide = kernels::wide_kernels(); wide != nullptr && ClassicPath::serves (*wide, n))
            return classic_path->process (*wide, input[0], output[0], n);

    // These two are virtual and have to run in this order: the first fills block_input, from which
    // the second derives condition_output.
    set_condition_array (input, n);
    process_condition (n);

    for (size_t i = 0; i < layer_arrays.size(); ++i)
    {
        auto& array = layer_arrays[i];
        auto& accumulator = array.get_head_inputs();
        if (i == 0)
        {
            // The first array has no predecessor, and its layers add to the accumulator, so the
            // sums of the previous slice have to be cleared.
            accumulator.setZero();
            array.process (block_input, condition_output, n);
        }
        else
        {
            const auto& previous = layer_arrays[i - 1];
            // Assigning overwrites the previous slice's sums, so no clearing is needed here. The
            // array then adds its own layers on top of its predecessor's head output. The
            // constructor made sure that the row counts match.
            accumulator.leftCols (n) = previous.get_head_output().topRows (accumulator.rows()).leftCols (n);
            array.process (previous.get_layer_outputs(), condition_output, n);
        }
    }

    // Holds the contributions of the whole chain, since each array started from its predecessor's
    // head output.
    const auto& last = layer_arrays.back().get_head_output();
    if (! head)
    {
        for (int i = 0; i < num_output_channels(); ++i)
            for (int t = 0; t < n; ++t)
                output[i][t] = static_cast<double> (last (i, t) * head_scale);
        return;
    }

    // With a post-stack head the scale is applied to the head's input, not to its result. The head
    // has an activation, so scaling afterwards would in general give different output.
    head_input.leftCols (n) = head_scale * last.topRows (head->get_in_channels()).leftCols (n);
    head->process (head_input, n);
    const auto& result = head->get_output();
    for (int i = 0; i < num_output_channels(); ++i)
        for (int t = 0; t < n; ++t)
            output[i][t] = static_cast<double> (result (i, t));
}

std::unique_ptr<DSP> WaveNetConfig::create (std::vector<float> weights, double expected_sample_rate)
{
    // Moves the condition model out of the configuration, so a configuration that has one can
    // build its complete model just once.
    return std::make_unique<WaveNet> (in_channels, layers, with_head, head, std::move (weights), std::move (condition_dsp), head_scale,
                                      expected_sample_rate);
}

} // namespace nam::wavenet
