/*
 * Runs a WaveNet whose channel counts can change while audio plays. The constructor checks the
 * allowed lists and builds the full-size network; later a size becomes one count per array, and
 * stage_channels builds the matching network on the calling thread. Its record crosses to process
 * through the staged pointer, and whoever exchanges the pointer out owns the record. The control
 * methods take it back under controlMutex before touching it, so process cannot pick up a network
 * that is still being changed. The rate and buffer size kept by reset prepare the networks built
 * afterwards.
 */
#include "SlimmableWavenet.h"

#include "WeightSlicing.h"

#include "engine/ModelFactory.h"
#include "engine/ModelMemory.h"
#include "engine/wavenet/WaveNet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nam::slimmable_wavenet
{
namespace
{
// The DSP base needs this value before check_configuration can refuse an empty list, and back() on
// an empty vector is undefined, so that case gives 0.
int last_head_size (const std::vector<wavenet::LayerArrayParams>& arrays)
{
    return arrays.empty() ? 0 : arrays.back().head_size;
}

// This choice means no slimming; build_slimmed_model compares against it to skip slicing.
std::vector<int> full_channels (const std::vector<wavenet::LayerArrayParams>& arrays)
{
    std::vector<int> channels;
    for (const auto& array : arrays)
        channels.push_back (array.channels);
    return channels;
}

// The allowed-list and head checks of construction, in their reporting order.
void check_configuration (const std::vector<wavenet::LayerArrayParams>& arrays, const std::vector<std::vector<int>>& allowed, bool with_head)
{
    if (allowed.size() != arrays.size())
        throw std::runtime_error ("SlimmableWavenet: per_array_allowed_channels size must match number of layer arrays");

    bool anySlimmable = false;
    for (size_t i = 0; i < arrays.size(); ++i)
    {
        const auto& list = allowed[i];
        if (list.empty())
            continue;
        anySlimmable = true;
        // Strictly ascending, so duplicates are refused too: {2, 4, 8} passes, {4, 4, 8} throws.
        // channels_for_size relies on the order to give larger sizes larger counts.
        for (size_t j = 1; j < list.size(); ++j)
            if (list[j] <= list[j - 1])
                throw std::runtime_error ("SlimmableWavenet: allowed_channels must be sorted ascending");
        // Size 1 selects the last entry, so this check makes size 1 mean the full width.
        if (list.back() != arrays[i].channels)
            throw std::runtime_error ("SlimmableWavenet: last allowed_channels entry must equal the full channel count for that array");
    }
    if (! anySlimmable)
        throw std::runtime_error ("SlimmableWavenet: at least one layer array must have allowed_channels");
    if (with_head)
        throw std::runtime_error ("SlimmableWavenet: post-stack head is not supported");
}
} // namespace

// Bases are constructed before members, so last_head_size still sees the arrays before they are
// moved into layer_array_params. The body must use the members, because the parameters have been
// moved from by then.
SlimmableWavenet::SlimmableWavenet (int in_channels_, std::vector<wavenet::LayerArrayParams> layer_array_params_,
                                    std::vector<std::vector<int>> per_array_allowed_channels_, float head_scale_, bool with_head_,
                                    nlohmann::json condition_dsp_json_, std::vector<float> weights_, double expected_sample_rate)
    : DSP (in_channels_, last_head_size (layer_array_params_), expected_sample_rate),
      layer_array_params (std::move (layer_array_params_)),
      per_array_allowed_channels (std::move (per_array_allowed_channels_)),
      in_channels (in_channels_),
      head_scale (head_scale_),
      with_head (with_head_),
      condition_dsp_json (std::move (condition_dsp_json_)),
      weights (std::move (weights_))
{
    check_configuration (layer_array_params, per_array_allowed_channels, with_head);

    const auto full = full_channels (layer_array_params);
    // No reset has run yet, so this network is built for the expected sample rate.
    active_model = build_slimmed_model (full);
    // The full-size network was judged as it was built (WarmUpWork.h); smaller ones cost less.
    set_warm_up_work (active_model->get_frame_multiply_adds(), active_model->get_warm_up_multiply_adds());
    current_channels = full;
    runningChannels = full;
}

SlimmableWavenet::~SlimmableWavenet()
{
    // The mailbox is a raw owning pointer, so a network that was staged but never taken has to be
    // deleted here. Deleting null does nothing.
    delete staged.exchange (nullptr, std::memory_order_acquire);
}

// Empties the mailbox and brings runningChannels up to date; callers hold controlMutex. If a
// record comes back, process never took it and runningChannels stays as it was. Clearing
// handedOver keeps a second call on the empty mailbox from counting the same handover twice.
SlimmableWavenet::StagedRecord SlimmableWavenet::reclaim_staged()
{
    StagedRecord record (staged.exchange (nullptr, std::memory_order_acq_rel));
    if (handedOver)
    {
        // An empty mailbox means process took the record handed over last.
        if (! record)
            runningChannels = handedOverChannels;
        handedOver = false;
    }
    return record;
}

void SlimmableWavenet::publish_staged (StagedRecord record)
{
    // The counts are copied before the store, because process may take and free the record as soon
    // as the pointer is visible.
    handedOverChannels = record->channels;
    handedOver = true;
    // The mailbox is empty here: only this side fills it, and it was just taken back.
    staged.store (record.release(), std::memory_order_release);
}

void SlimmableWavenet::warm_up()
{
    const std::lock_guard lock (controlMutex);
    if (active_model)
        active_model->warm_up();
    // While the record is held here, process keeps running its current network and finds an empty
    // mailbox.
    if (auto record = reclaim_staged())
    {
        record->model->warm_up();
        publish_staged (std::move (record));
    }
}

void SlimmableWavenet::process (double** input, double** output, int num_frames)
{
    // The acquire half pairs with the release store in publish_staged, so the network's contents
    // are fully visible before it runs.
    if (StagedSlimModel* arrived = staged.exchange (nullptr, std::memory_order_acq_rel))
    {
        // The record leaves with the network it replaces: both are freed here.
        const StagedRecord record (arrived);
        // After the swap the record holds the old network, which goes when the record leaves this
        // scope. Swapping the counts as well avoids a vector copy, which could allocate.
        std::swap (active_model, record->model);
        current_channels.swap (record->channels);
    }

    if (active_model)
        active_model->process (input, output, num_frames);
}

void SlimmableWavenet::reset (double sample_rate, int max_buffer_size)
{
    const std::lock_guard lock (controlMutex);
    const ModelMemoryScope sizing (get_build_bytes());
    // Kept for stage_channels and build_slimmed_model, which prepare later networks with the same
    // values.
    last_sample_rate = sample_rate;
    last_max_buffer_size = max_buffer_size;
    if (active_model)
        active_model->reset (sample_rate, max_buffer_size);
    if (auto record = reclaim_staged())
    {
        record->model->reset (sample_rate, max_buffer_size);
        publish_staged (std::move (record));
    }
}

void SlimmableWavenet::set_warm_up_on_reset (bool warmUp)
{
    const std::lock_guard lock (controlMutex);
    DSP::set_warm_up_on_reset (warmUp);
    if (active_model)
        active_model->set_warm_up_on_reset (warmUp);
    if (auto record = reclaim_staged())
    {
        record->model->set_warm_up_on_reset (warmUp);
        publish_staged (std::move (record));
    }
}

void SlimmableWavenet::set_slimmable_size (double size)
{
    stage_channels (channels_for_size (size));
}

// For the list {2, 4, 8}, size 0.5 gives floor(1.5) = 1 and so 4 channels. Size 1 gives position
// 3, which is clamped to index 2 and so 8 channels.
std::vector<int> SlimmableWavenet::channels_for_size (double size) const
{
    std::vector<int> choice;
    for (size_t i = 0; i < layer_array_params.size(); ++i)
    {
        const auto& list = per_array_allowed_channels[i];
        if (list.empty())
        {
            choice.push_back (layer_array_params[i].channels);
            continue;
        }
        const auto last = static_cast<double> (list.size() - 1);
        const double position = std::floor (static_cast<double> (list.size()) * size);
        // Compared in double, so sizes outside [0, 1] never index outside the list.
        const double index = std::isnan (position) ? last : std::clamp (position, 0.0, last);
        choice.push_back (list[static_cast<size_t> (index)]);
    }
    return choice;
}

// The mutex is held through the whole build, so other control calls wait for it, while process
// carries on without the lock.
void SlimmableWavenet::stage_channels (const std::vector<int>& choice)
{
    const std::lock_guard lock (controlMutex);

    // Taking the mailbox back freezes what process runs until something is put back.
    // active_model is never tested here (process swaps it): construction always builds it.
    auto earlier = reclaim_staged();
    // With {8} running and {4} staged, asking for {8} drops the staged record and publishes
    // nothing, so process stays on {8}.
    if (choice == runningChannels)
        return; // cancels (and destroys) the earlier staged network

    if (earlier && earlier->channels == choice)
    {
        publish_staged (std::move (earlier));
        return;
    }

    // While the new network is built the earlier one stays on offer to process, and a
    // failed build leaves it staged.
    if (earlier)
        publish_staged (std::move (earlier));

    // Built and sized beside the full network, and judged with it.
    const ModelMemoryScope sizing (get_build_bytes());
    auto record = std::make_unique<StagedSlimModel>();
    record->model = build_slimmed_model (choice);
    record->channels = choice;
    // Before the first reset there is no buffer size to prepare for; reset will then find this
    // network in the mailbox and prepare it.
    if (last_max_buffer_size > 0)
        record->model->reset (last_sample_rate, last_max_buffer_size);

    // The mailbox must be emptied before the next store, which would otherwise overwrite an owning
    // pointer and leak its record. The call also updates runningChannels if process took the
    // earlier network during the build.
    reclaim_staged(); // the earlier network, unless process has taken it meanwhile
    publish_staged (std::move (record));
}

// A list of n counts contributes j / n for j from 1 to n - 1: three counts give 1/3 and 2/3, while
// lists of one or none give nothing.
std::vector<double> SlimmableWavenet::available_sizes()
{
    std::vector<double> sizes;
    for (const auto& list : per_array_allowed_channels)
    {
        const auto n = list.size();
        for (size_t j = 1; n >= 2 && j < n; ++j)
            sizes.push_back (static_cast<double> (j) / static_cast<double> (n));
    }
    std::sort (sizes.begin(), sizes.end());
    // Lists of different lengths can share a size, as 1/2 and 2/4 do; unique removes only
    // neighbours, hence the sort first.
    sizes.erase (std::unique (sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

std::unique_ptr<DSP> SlimmableWavenet::build_slimmed_model (const std::vector<int>& choice) const
{
    // The network's own copies of the records and of the (sliced) weights.
    for (const auto& array : layer_array_params)
        wavenet::charge_layer_array_record (array.dilations.size());
    charge_model_memory (sizeof (float), { static_cast<std::int64_t> (weights.size()) });

    std::vector<wavenet::LayerArrayParams> arrays;
    std::vector<float> networkWeights;
    // The full choice copies the weights untouched, so the limits that slicing imposes, such as a
    // head kernel size of 1, do not apply to it.
    if (choice == full_channels (layer_array_params))
    {
        arrays = layer_array_params;
        networkWeights = weights;
    }
    else
    {
        // Slicing comes first because it refuses a choice of the wrong length, and the loop below
        // indexes choice without checking.
        networkWeights = slice_network_weights (layer_array_params, choice, weights);
        for (size_t i = 0; i < layer_array_params.size(); ++i)
        {
            const auto& full = layer_array_params[i];
            // These inputs and head rows must follow the same rule as plan_slices, or the sliced
            // weights would not fit the matrices of the new network.
            const int inputs = i == 0 ? full.input_size : choice[i - 1];
            const int headRows = i + 1 < layer_array_params.size() ? choice[i + 1] : full.head_size;
            arrays.emplace_back (inputs, full.condition_size, headRows, full.head_dilation, full.head_kernel_size, choice[i],
                                 sliced_bottleneck (full, choice[i]), full.kernel_sizes, full.dilations, full.activation_configs,
                                 full.gating_modes, full.head_bias, full.groups_input, full.groups_input_mixin, full.layer1x1, full.head1x1,
                                 full.secondary_activation_configs, full.conv_pre_film, full.conv_post_film, full.input_mixin_pre_film,
                                 full.input_mixin_post_film, full.activation_pre_film, full.activation_post_film, full.layer1x1_post_film,
                                 full.head1x1_post_film);
        }
    }

    // Each network gets a condition model of its own, so a staged network shares none with the
    // running one. Null JSON means there is none.
    std::unique_ptr<DSP> condition;
    if (! condition_dsp_json.is_null())
        condition = create_dsp_from_json (condition_dsp_json);

    // The stored rate is 0 until the first reset, and the expected rate stands in until then.
    const double rate = last_sample_rate > 0.0 ? last_sample_rate : get_expected_sample_rate();
    return std::make_unique<wavenet::WaveNet> (in_channels, arrays, false, std::nullopt, std::move (networkWeights), std::move (condition),
                                               head_scale, rate);
}

} // namespace nam::slimmable_wavenet
