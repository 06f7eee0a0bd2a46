/*
 * Cuts the flat weight list of a full WaveNet down to the list a narrower one needs. plan_slices
 * checks the choice and each array, then lays out one segment per matrix in reading order.
 * slice_network_weights compares the planned length with the real one and only then lets
 * slice_weights walk the list with a single shared iterator. Since that iterator carries the
 * position from segment to segment, one wrong size would shift everything after it.
 */
#include "WeightSlicing.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace nam::slimmable_wavenet
{
namespace
{
using wavenet::FilmParams;
using wavenet::GatingMode;
using wavenet::LayerArrayParams;

// Refuses layouts whose matrices plan_array would size wrongly. Settings of inactive parts are
// ignored, because those parts add no segment.
void check_sliceable (const LayerArrayParams& array)
{
    if (array.head_kernel_size != 1)
        throw std::runtime_error ("SlimmableWavenet: head rechannel kernel_size must be 1 (slimming with head kernel_size > 1 is not implemented)");
    if (array.groups_input != 1)
        throw std::runtime_error ("SlimmableWavenet: groups_input > 1 not supported");
    if (array.groups_input_mixin != 1)
        throw std::runtime_error ("SlimmableWavenet: groups_input_mixin > 1 not supported");
    if (array.layer1x1.active && array.layer1x1.groups != 1)
        throw std::runtime_error ("SlimmableWavenet: layer1x1 groups > 1 not supported");
    if (array.head1x1.active && array.head1x1.groups != 1)
        throw std::runtime_error ("SlimmableWavenet: head1x1 groups > 1 not supported");

    // The segments below assume one group per FiLM convolution; a grouped one stores
    // fewer values, and slicing it as dense would walk past its end.
    const FilmParams* films[] = { &array.conv_pre_film,        &array.conv_post_film,      &array.input_mixin_pre_film,
                                  &array.input_mixin_post_film, &array.activation_pre_film, &array.activation_post_film };
    bool grouped = std::any_of (std::begin (films), std::end (films), [] (const FilmParams* film) { return film->active && film->groups != 1; });
    grouped = grouped || (array.layer1x1.active && array.layer1x1_post_film.active && array.layer1x1_post_film.groups != 1);
    grouped = grouped || (array.head1x1.active && array.head1x1_post_film.active && array.head1x1_post_film.groups != 1);
    if (grouped)
        throw std::runtime_error ("SlimmableWavenet: FiLM groups > 1 not supported");
}

// Must pass before planning, which reads the neighbouring entries of choice by index.
void check_choice (const std::vector<LayerArrayParams>& arrays, const std::vector<int>& choice)
{
    if (choice.size() != arrays.size())
        throw std::runtime_error ("SlimmableWavenet: channel choice must hold one count per layer array (" + std::to_string (arrays.size())
                                  + "), got " + std::to_string (choice.size()));
    for (size_t i = 0; i < arrays.size(); ++i)
        if (choice[i] < 1 || choice[i] > arrays[i].channels)
            throw std::runtime_error ("SlimmableWavenet: channel count " + std::to_string (choice[i]) + " for layer array " + std::to_string (i)
                                      + " must be between 1 and " + std::to_string (arrays[i].channels));
}

// A FiLM with shift produces two values per modulated row, so 8 rows need 16 outputs; without
// shift they need 8.
int film_rows (const FilmParams& film, int modulatedRows)
{
    return modulatedRows * (film.shift ? 2 : 1);
}

// Appends the segments of one array (M channels, B bottleneck) slimmed to k channels.
void plan_array (const LayerArrayParams& array, int k, int keptInputs, int keptHeadRows, std::vector<SliceSegment>& plan)
{
    const int M = array.channels;
    const int B = array.bottleneck;
    const int b = sliced_bottleneck (array, k);
    const int D = array.condition_size;
    const int H = array.head1x1.out_channels;

    const auto add = [&plan] (int fullColumns, int fullRows, int keptColumns, int keptRows, bool bias)
    { plan.push_back ({ fullColumns, fullRows, keptColumns, keptRows, bias }); };
    const auto add_film = [&] (const FilmParams& film, int fullRows, int keptRows)
    {
        if (film.active)
            add (D, film_rows (film, fullRows), D, film_rows (film, keptRows), true);
    };

    // The order of the segments from here on is part of the format. Swapping two of them leaves
    // the total unchanged, so the length check would not notice, yet values would land in the
    // wrong matrices.
    add (array.input_size, M, keptInputs, k, false); // rechannel

    for (size_t j = 0; j < array.kernel_sizes.size(); ++j)
    {
        const int G = array.gating_modes[j] == GatingMode::none ? 1 : 2;
        const int K = array.kernel_sizes[j];

        // The gate's rows are kept as the first G*b of all G*B rows, not b rows of each half.
        add (M * K, G * B, k * K, G * b, true); // dilated convolution, all taps of each kept column
        // The columns are the condition inputs, which slimming never narrows; only the rows
        // shrink.
        add (D, G * B, D, G * b, false);         // input mixin
        if (array.layer1x1.active)
            add (B, M, b, k, true);
        if (array.head1x1.active)
            add (B, H, b, H, true);
        add_film (array.conv_pre_film, M, k);
        add_film (array.conv_post_film, G * B, G * b);
        // Acts on the condition signal, so it is kept whole.
        add_film (array.input_mixin_pre_film, D, D);
        add_film (array.input_mixin_post_film, G * B, G * b);
        add_film (array.activation_pre_film, G * B, G * b);
        add_film (array.activation_post_film, B, b);
        if (array.layer1x1.active)
            add_film (array.layer1x1_post_film, M, k);
        if (array.head1x1.active)
            add_film (array.head1x1_post_film, H, H);
    }

    // An active head1x1 keeps all its H outputs, so the head rechannel narrows on its input side
    // only when it reads the bottleneck directly.
    const int fullHeadInputs = array.head1x1.active ? H : B;
    const int keptHeadInputs = array.head1x1.active ? H : b;
    add (fullHeadInputs, array.head_size, keptHeadInputs, keptHeadRows, array.head_bias); // head rechannel, kernel size 1
}
} // namespace

void slice_weights (std::vector<float>::const_iterator& source, int full_columns, int full_rows, int kept_columns, int kept_rows,
                    bool bias, std::vector<float>& destination)
{
    // A kept block larger than the matrix (a bottleneck of 0 raised to 1) keeps it whole:
    // reading on would take values of the next matrix, or run past the list.
    kept_columns = std::clamp (kept_columns, 0, std::max (0, full_columns));
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    kept_rows = std::clamp (kept_rows, 0, std::max (0, full_rows));
    // For 4 rows of 3 columns kept as 2 x 2, this copies values 0, 1, 3 and 4 and moves source by
    // 12. A bias then adds values 12 and 13 and moves it by 4 more.
    for (int row = 0; row < full_rows; ++row)
    {
        if (row < kept_rows)
            destination.insert (destination.end(), source, source + kept_columns);
        // Dropped rows and columns are stepped over as well, so source ends at the next matrix
        // whatever was kept.
        source += full_columns;
    }
    if (bias)
    {
        destination.insert (destination.end(), source, source + kept_rows);
        source += full_rows;
    }
}

// Shared by plan_array and build_slimmed_model, so the sliced weights and the new network agree on
// the width.
int sliced_bottleneck (const wavenet::LayerArrayParams& array, int channels)
{
    if (! array.layer1x1.active || array.channels < 1)
        return channels;
    // Multiplying before the integer division matters: 3 of 8 channels with a bottleneck of 4 give
    // 12 / 8 = 1, whereas 3 / 8 first would give 0. One channel gives 4 / 8 = 0, raised to 1.
    return std::max (1, channels * array.bottleneck / array.channels);
}

std::vector<SliceSegment> plan_slices (const std::vector<wavenet::LayerArrayParams>& arrays, const std::vector<int>& choice)
{
    check_choice (arrays, choice);

    std::vector<SliceSegment> plan;
    for (size_t i = 0; i < arrays.size(); ++i)
    {
        check_sliceable (arrays[i]);
        // An array takes its inputs from the array before it and sizes its head output for the one
        // after. With the choice {4, 2}, array 0 keeps its own input size and 2 head rows, and
        // array 1 keeps 4 input columns and its full head size.
        const int keptInputs = i == 0 ? arrays[i].input_size : choice[i - 1];
        const int keptHeadRows = i + 1 < arrays.size() ? choice[i + 1] : arrays[i].head_size;
        plan_array (arrays[i], choice[i], keptInputs, keptHeadRows, plan);
    }
    return plan;
}

std::vector<float> slice_network_weights (const std::vector<wavenet::LayerArrayParams>& arrays, const std::vector<int>& choice,
                                          const std::vector<float>& weights)
{
    const auto plan = plan_slices (arrays, choice);

    size_t needed = 1; // head_scale
    size_t kept = 1;
    for (const auto& segment : plan)
    {
        const auto rows = static_cast<size_t> (segment.full_rows);
        needed += rows * static_cast<size_t> (segment.full_columns) + (segment.bias ? rows : 0);
        const auto keptRows = static_cast<size_t> (segment.kept_rows);
        // Used only to reserve space; slice_weights may clamp a block and append less.
        kept += keptRows * static_cast<size_t> (segment.kept_columns) + (segment.bias ? keptRows : 0);
    }
    // An exact match is required, since slice_weights reads without any bounds check.
    if (weights.size() != needed)
        throw std::runtime_error ("SlimmableWavenet: weight list holds " + std::to_string (weights.size()) + " weights, but slicing expects "
                                  + std::to_string (needed));

    std::vector<float> sliced;
    sliced.reserve (kept);
    auto source = weights.cbegin();
    for (const auto& segment : plan)
        slice_weights (source, segment.full_columns, segment.full_rows, segment.kept_columns, segment.kept_rows, segment.bias, sliced);
    // The length check leaves source on exactly the last value here.
    sliced.push_back (*source); // head_scale
    return sliced;
}

} // namespace nam::slimmable_wavenet
