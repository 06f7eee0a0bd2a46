/*
 * Recognises one fixed WaveNet shape and runs it through the dedicated kernels of the WideKernels
 * table, as an alternative to the layer objects' own processing. The factory checks the parameters
 * first, and only then does the constructor gather pointers to the arrays' packed weights into one
 * network description. That description is built once; each block fills in just the history
 * pointers, the input, the output and the frame count before a kernel is called. The weights and
 * histories stay in the layer arrays, so those must outlive this object and not move.
 */
#include "ClassicPath.h"

#include "engine/ModelMemory.h"
#include "engine/activations/Activation.h"
#include "engine/kernels/WideKernels.h"

#include <algorithm>

namespace nam::wavenet
{
namespace
{
// The kernels have their sizes and their activation built in and test nothing at run time, so
// every parameter that could change the arithmetic is compared here. A new layer option needs a
// condition here too, or a model using it would be run as if it were absent.
bool is_classic_array (const LayerArrayParams& array, int input_size, int channels, int head_size)
{
    const auto inactive = [] (const FilmParams& film) { return ! film.active; };
    const FilmParams films[] = { array.conv_pre_film,       array.conv_post_film,       array.input_mixin_pre_film, array.input_mixin_post_film,
                                 array.activation_pre_film, array.activation_post_film, array.layer1x1_post_film,   array.head1x1_post_film };
    const auto all = [] (const auto& values, auto predicate) { return std::all_of (std::begin (values), std::end (values), predicate); };
    return array.input_size == input_size && array.condition_size == 1 && array.channels == channels && array.bottleneck == channels
           && array.head_size == head_size && array.head_kernel_size == 1 && array.groups_input == 1 && array.groups_input_mixin == 1
           && array.layer1x1.active && array.layer1x1.groups == 1 && ! array.head1x1.active && all (films, inactive)
           && array.dilations.size() == static_cast<size_t> (kernels::classic_layers_per_array)
           && all (array.kernel_sizes, [] (int size) { return size == kernels::classic_kernel_size; })
           && all (array.dilations, [] (int dilation) { return dilation >= 1; })
           && all (array.gating_modes, [] (GatingMode mode) { return mode == GatingMode::none; })
           && all (array.activation_configs, [] (const activations::ActivationConfig& config) { return config.type == activations::ActivationType::Tanh; });
}
} // namespace

std::unique_ptr<ClassicPath> ClassicPath::make_if_classic (int in_channels, const std::vector<LayerArrayParams>& params, bool has_condition_model,
                                                           bool with_head, std::vector<LayerArray>& arrays)
{
    constexpr int first = kernels::classic_first_channels;
    constexpr int second = kernels::classic_second_channels;
    // The sizes chain: array 0 takes 1 channel, runs 16 and gives its head 8; array 1 takes those
    // 16, runs 8 and gives its head 1.
    const bool classic = in_channels == 1 && ! has_condition_model && ! with_head && params.size() == 2 && arrays.size() == 2
                         && is_classic_array (params[0], 1, first, second) && is_classic_array (params[1], first, second, 1);
    if (! classic)
        return nullptr;
    // The memory is charged before the object is allocated. The constructor is private, which
    // rules out std::make_unique.
    charge_model_memory (sizeof (ClassicPath), { 1 });
    return std::unique_ptr<ClassicPath> (new ClassicPath (arrays));
}

ClassicPath::ClassicPath (std::vector<LayerArray>& arrays)
{
    for (size_t a = 0; a < 2; ++a)
    {
        auto& arrayLayers = arrays[a].get_layers();
        const int channels = a == 0 ? kernels::classic_first_channels : kernels::classic_second_channels;
        for (size_t j = 0; j < arrayLayers.size(); ++j)
        {
            auto& layer = arrayLayers[j];
            // Both arrays share one flat list: with ten layers per array, layer 3 of array 1 lands
            // at 1 * 10 + 3 = 13.
            const size_t index = a * kernels::classic_layers_per_array + j;
            convs[index] = &layer.get_conv();
            // The layer1x1 is dereferenced untested because the shape check requires it to be
            // active. The dilation is stored in floats, so dilation 4 in the 16-channel array
            // becomes 64. The history stays null until process sets it.
            layers[index] = { .conv = layer.get_conv().packed_matrices(),
                              .conv_bias = layer.get_conv().packed_bias(),
                              .mixin = layer.get_input_mixin().packed_matrix(),
                              .layer1x1 = layer.get_layer1x1()->packed_matrix(),
                              .layer1x1_bias = layer.get_layer1x1()->packed_bias(),
                              .history = nullptr,
                              .dilation_floats = static_cast<int64_t> (layer.get_conv().get_dilation()) * channels };
        }
    }

    // Array 1's head (8 -> 1) packs each input's weight as a column of eight rows, its
    // value in row 0; the kernel takes them as one row.
    const Conv1D& lastHead = arrays[1].get_head_conv();
    // With eight padded rows, the weight of input 3 is read from float 3 * 8 = 24.
    const int paddedRows = kernels::padded_rows (1);
    head1Row.assign (kernels::classic_second_channels, 0.0f);
    for (int i = 0; i < kernels::classic_second_channels; ++i)
        head1Row[static_cast<size_t> (i)] = lastHead.packed_matrices()[i * paddedRows];

    // These pointers lead into this object's own layers and head1Row, so a copied object would
    // still refer to the original's. A head without a bias gets 0.
    network = { .layers = layers.data(),
                .rechannel0 = arrays[0].get_rechannel().packed_matrix(),
                .head0 = arrays[0].get_head_conv().packed_matrices(),
                .head0_bias = arrays[0].get_head_conv().packed_bias(),
                .rechannel1 = arrays[1].get_rechannel().packed_matrix(),
                .head1 = head1Row.data(),
                .head1_bias = lastHead.packed_bias() != nullptr ? lastHead.packed_bias()[0] : 0.0f,
                .head_scale = 1.0f,
                .input = nullptr,
                .output = nullptr,
                .frames = 0 };
}

// Ask this before process, which calls the chosen kernel without testing for null.
bool ClassicPath::serves (const kernels::WideKernels& wide, int num_frames)
{
    return num_frames < frames_below ? wide.classic_frame_network != nullptr : wide.classic_block_network != nullptr;
}

void ClassicPath::set_max_buffer_size (int size)
{
    // One charge per buffer assigned below, in the same order and with the same channel counts.
    charge_block_buffer (1);
    charge_block_buffer (kernels::classic_first_channels);
    charge_block_buffer (kernels::classic_second_channels);
    charge_block_buffer (kernels::classic_first_channels);
    const auto frames = static_cast<size_t> (std::max (size, 0));
    inputFloats.assign (frames, 0.0f);
    head0Sum.assign (frames * kernels::classic_first_channels, 0.0f);
    head1Sum.assign (frames * kernels::classic_second_channels, 0.0f);
    array0Output.assign (frames * kernels::classic_first_channels, 0.0f);
}

void ClassicPath::process (const kernels::WideKernels& wide, const double* input, double* output, int num_frames)
{
    // The history pointers are fetched anew for each block, after reserve_history has made room
    // and given the position to write from.
    for (size_t index = 0; index < convs.size(); ++index)
        layers[index].history = convs[index]->history_column (convs[index]->reserve_history (num_frames));
    network.input = input;
    network.output = output;
    network.frames = num_frames;
    // A one-frame block needs none of the scratch buffers; two frames or more go to the block
    // kernel, which does.
    if (num_frames < frames_below)
        return wide.classic_frame_network (network);
    wide.classic_block_network (network,
                                { .input = inputFloats.data(), .head0 = head0Sum.data(), .head1 = head1Sum.data(), .array0_output = array0Output.data() });
}

} // namespace nam::wavenet
