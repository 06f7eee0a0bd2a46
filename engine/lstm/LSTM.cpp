/*
 * Builds an LSTM network from a flat weight list and runs it over blocks or single samples. The
 * constructor checks the list's length, the warm-up work and the memory before it allocates the
 * arrays, then fills the cells and the head and links them by raw pointers: each layer after the
 * first reads the hidden state of the one before, and the head reads the last. Both processing
 * routes use the kernel table that the constructor picks as its final step. Without layers the
 * input is passed on and the head is left out.
 */
#include "LSTM.h"

#include "engine/ModelMemory.h"
#include "engine/WarmUpWork.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace nam::lstm
{
namespace
{

// SIZE_MAX stands for a product that does not fit, so an oversized configuration cannot wrap round
// to a small count that a short weight list would match.
size_t saturating_multiply (size_t a, size_t b)
{
    size_t product = 0;
    return __builtin_mul_overflow (a, b, &product) ? SIZE_MAX : product;
}

size_t saturating_add (size_t a, size_t b)
{
    size_t sum = 0;
    return __builtin_add_overflow (a, b, &sum) ? SIZE_MAX : sum;
}

// The layer weights of LSTMCell::weight_count, without overflow.
size_t layer_weight_count (size_t input, size_t hidden)
{
    // Input 1 and hidden 3 make 12 gate rows: 12 * 4 weights, 12 biases and 2 * 3 further values,
    // 66 in all.
    const size_t gates = saturating_multiply (4, hidden);
    return saturating_add (saturating_multiply (gates, saturating_add (input, hidden)), saturating_add (gates, saturating_multiply (2, hidden)));
}

} // namespace

size_t LSTM::weight_count (int num_layers, int input_size, int hidden_size, int out_channels)
{
    const auto input = static_cast<size_t> (std::max (input_size, 0));
    const auto hidden = static_cast<size_t> (std::max (hidden_size, 0));
    const auto outputs = static_cast<size_t> (std::max (out_channels, 0));
    // The head is counted even without layers. With hidden 3 and one output it takes 4 values, so
    // one layer with input 1 needs 4 + 66 = 70; a second layer adds 12 * 6 + 18 = 90.
    size_t total = saturating_multiply (outputs, saturating_add (hidden, 1));
    if (num_layers >= 1)
    {
        total = saturating_add (total, layer_weight_count (input, hidden));
        total = saturating_add (total, saturating_multiply (static_cast<size_t> (num_layers - 1), layer_weight_count (hidden, hidden)));
    }
    return total;
}

LSTM::LSTM (int num_layers, int input_size, int hidden_size, const std::vector<float>& weights,
            int in_channels, int out_channels, double expected_sample_rate)
    : DSP (in_channels, out_channels, expected_sample_rate)
{
    if (input_size < 0 || hidden_size < 0)
        throw std::runtime_error ("LSTM input_size and hidden_size must not be negative");
    const size_t needed = weight_count (num_layers, input_size, hidden_size, out_channels);
    // The head's reads below advance through the list unchecked and rely on this exact match.
    if (weights.size() != needed)
        throw std::runtime_error ("LSTM weight list holds " + std::to_string (weights.size()) + " values, the configuration needs "
                                  + (needed == SIZE_MAX ? std::string ("more than can be stored") : std::to_string (needed)));

    // Judged before anything is built (WarmUpWork.h): every layer and the head take a step a frame.
    const auto frameCost = frame_multiply_adds (needed, static_cast<std::uint64_t> (std::max (num_layers, 0)) + 1);
    set_warm_up_work (frameCost, check_warm_up_work (static_cast<std::uint64_t> (LSTM::warm_up_sample_count()), frameCost));

    // The weight list bounds the matrices, but not the layer count of layers without units,
    // the input of a layer without units, or the padding of each gate to whole vectors.
    {
        // Rounds up to whole vectors of eight: 3 becomes 8, 8 stays 8 and 9 becomes 16. Done in 64
        // bits, so that adding 7 cannot overflow.
        const std::int64_t padded = (static_cast<std::int64_t> (hidden_size) + 7) / 8 * 8;
        const std::int64_t layers = std::max (num_layers, 0);
        const std::int64_t laterColumns = 2 * static_cast<std::int64_t> (hidden_size);
        charge_model_memory (saturating_sum ({
            model_bytes (sizeof (LSTMCell) + sizeof (LayerView), { layers }),
            model_bytes (sizeof (float), { input_size }),
            model_bytes (sizeof (float), { out_channels, padded + 2 }),
            model_bytes (sizeof (float), { std::min<std::int64_t> (layers, 1), 4 * padded, static_cast<std::int64_t> (input_size) + hidden_size }),
            model_bytes (sizeof (float), { std::max<std::int64_t> (layers - 1, 0), 4 * padded, laterColumns }),
            model_bytes (10 * sizeof (float), { layers, padded }),
            model_bytes (5 * heap_block_overhead, { layers }),
        }));
    }

    inputs = kernels::AlignedFloats (static_cast<size_t> (input_size));
    headOutput = kernels::AlignedFloats (static_cast<size_t> (out_channels));

    auto position = weights.cbegin();
    if (num_layers >= 1)
    {
        // Reserved in full, so that adding a layer does not relocate the cells already built.
        cells.reserve (static_cast<size_t> (num_layers));
        cells.emplace_back (input_size, hidden_size, position);
        for (int layer = 1; layer < num_layers; ++layer)
            cells.emplace_back (hidden_size, hidden_size, position);
    }

    const int paddedHidden = padded_hidden_size (hidden_size);
    head_weight = kernels::AlignedFloats (static_cast<size_t> (out_channels) * static_cast<size_t> (paddedHidden));
    head_bias = kernels::AlignedFloats (static_cast<size_t> (out_channels));
    // The list holds the head's rows without gaps, while each stored row starts at a multiple of
    // paddedHidden: with hidden 3, row 1 starts at index 8. The biases follow all the rows.
    for (int k = 0; k < out_channels; ++k)
        for (int j = 0; j < hidden_size; ++j)
            head_weight[static_cast<size_t> (k) * static_cast<size_t> (paddedHidden) + static_cast<size_t> (j)] = *position++;
    for (int k = 0; k < out_channels; ++k)
        head_bias[static_cast<size_t> (k)] = *position++;

    // The views hold pointers into the cells' arrays, which never move from here on.
    for (size_t layer = 0; layer < cells.size(); ++layer)
        layerViews.push_back (cells[layer].view (layer == 0 ? inputs.data() : cells[layer - 1].hidden_state()));
    // Taken only after the loop, because push_back may move the views while the vector grows.
    network.layers = layerViews.data();
    network.num_layers = static_cast<int> (layerViews.size());
    network.input = inputs.data();
    network.inputs_used = std::min (in_channels, input_size);
    // Without cells there is no last hidden state to point to, and back() on an empty vector is
    // undefined.
    if (! cells.empty())
        network.head = HeadView { head_weight.data(), head_bias.data(), cells.back().hidden_state(), headOutput.data(), out_channels, paddedHidden };

    // Comes after the cells are built, because the call hands the kernels to each of them.
    set_kernel_level (detected_kernel_level());
}

KernelLevel LSTM::set_kernel_level (KernelLevel level)
{
    kernelLevel = level == KernelLevel::avx2_fma ? detected_kernel_level() : KernelLevel::baseline;
    kernels = &kernels_for (kernelLevel);
    for (auto& cell : cells)
        cell.set_kernels (*kernels);
    return kernelLevel;
}

int LSTM::warm_up_sample_count()
{
    const double half = get_expected_sample_rate() * 0.5;
    // Written as a negation so that a NaN rate also gives 1, as do zero and negative rates. A rate
    // of 48000 gives 24000 samples, half a second.
    if (! (half >= 2.0))
        return 1;
    // A rate beyond any real one would not fit the count; saturate instead.
    return half >= static_cast<double> (INT_MAX) ? INT_MAX : static_cast<int> (half);
}

void LSTM::process_sample()
{
    if (cells.empty())
    {
        // No layers: the input passes straight through, the head is not applied.
        const int copied = std::min (num_input_channels(), num_output_channels());
        for (int k = 0; k < num_output_channels(); ++k)
            headOutput[static_cast<size_t> (k)] = k < copied && static_cast<size_t> (k) < inputs.size() ? inputs[static_cast<size_t> (k)] : 0.0f;
        return;
    }
    // The order matters: each layer reads the hidden state that the layer before has just written
    // for this same sample.
    for (size_t layer = 0; layer < cells.size(); ++layer)
        kernels->step_layer (layerViews[layer]);
    kernels->apply_head (network.head);
}

void LSTM::process (double** input, double** output, int num_frames)
{
    if (num_frames < 1)
        return;
    if (cells.empty())
    {
        // Through single precision, as a sample takes through the layers.
        const int copied = std::min (num_input_channels(), num_output_channels());
        // Outputs beyond the input channels are filled with silence: one input and two outputs
        // give a copy and a channel of zeros.
        for (int k = 0; k < num_output_channels(); ++k)
            for (int t = 0; t < num_frames; ++t)
                output[k][t] = k < copied ? static_cast<double> (static_cast<float> (input[k][t])) : 0.0;
        return;
    }
    kernels->process_block (network, input, output, num_frames);
}

} // namespace nam::lstm
