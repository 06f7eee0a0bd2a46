/*
 * Unpacks one layer's weights from the flat list into padded, column-major arrays and runs single
 * time steps on them. The constructor advances the caller's iterator, so its four groups of loops
 * must keep the list's order. A step hands the kernels a view of these arrays, and they update the
 * hidden and cell state in place, which carries the state over to the next step.
 */
#include "LSTMCell.h"

namespace nam::lstm
{

LSTMCell::LSTMCell (int input_size, int hidden_size, std::vector<float>::const_iterator& weights)
    : inputSize (input_size),
      hiddenSize (hidden_size),
      paddedHidden (padded_hidden_size (hidden_size)),
      gate_weight (4 * static_cast<size_t> (paddedHidden) * static_cast<size_t> (input_size + hidden_size)),
      gate_bias (4 * static_cast<size_t> (paddedHidden)),
      hidden (static_cast<size_t> (paddedHidden)),
      cell (static_cast<size_t> (paddedHidden)),
      gates (4 * static_cast<size_t> (paddedHidden)),
      kernels (&kernels_for (detected_kernel_level()))
{
    const size_t rows = 4 * static_cast<size_t> (paddedHidden);
    const int columns = input_size + hidden_size;
    // Row r of the file's matrix is unit r % H of gate r / H.
    for (int r = 0; r < 4 * hidden_size; ++r)
    {
        // Gates start Hp rows apart instead of H, which leaves the padding rows at zero. With H =
        // 3 and Hp = 8, r = 4 is unit 1 of gate 1 and lands in row 9, not 4; its column 2 is then
        // element 2 * 32 + 9 = 73.
        const size_t packedRow = static_cast<size_t> (r / hidden_size) * static_cast<size_t> (paddedHidden) + static_cast<size_t> (r % hidden_size);
        for (int c = 0; c < columns; ++c)
            gate_weight[static_cast<size_t> (c) * rows + packedRow] = *weights++;
    }
    for (int r = 0; r < 4 * hidden_size; ++r)
        gate_bias[static_cast<size_t> (r / hidden_size) * static_cast<size_t> (paddedHidden) + static_cast<size_t> (r % hidden_size)] = *weights++;
    for (int j = 0; j < hidden_size; ++j)
        hidden[static_cast<size_t> (j)] = *weights++;
    for (int j = 0; j < hidden_size; ++j)
        cell[static_cast<size_t> (j)] = *weights++;
}

size_t LSTMCell::weight_count (int input_size, int hidden_size)
{
    const auto h = static_cast<size_t> (hidden_size);
    // Counts list entries, without padding: I = 1 and H = 3 give 48 + 12 + 6 = 66.
    return 4 * h * (static_cast<size_t> (input_size) + h) + 4 * h + 2 * h;
}

void LSTMCell::step (const float* input)
{
    kernels->step_layer (view (input));
}

LayerView LSTMCell::view (const float* input)
{
    return LayerView { gate_weight.data(), gate_bias.data(), input, hidden.data(), cell.data(), gates.data(), inputSize, hiddenSize, paddedHidden };
}

} // namespace nam::lstm
