#pragma once

// A WaveNet whose slimmable layer arrays can run with fewer channels than they were
// trained with.
//
// The model keeps the full configuration and weight list and runs an ordinary
// nam::wavenet::WaveNet built for the channel counts that a size selects. A new size is
// built (and reset) on the caller's thread and handed to `process` through a one-slot
// mailbox: an atomic pointer to a record holding the network together with its counts.
// `process` empties the mailbox with one exchange at the start of a block, so it never
// locks or allocates and a block always runs one complete network.
//
// Only the control side (set_slimmable_size, reset, warm_up, set_warm_up_on_reset)
// fills the mailbox, under its own mutex that `process` never takes. It never reads the
// running network's counts, which `process` replaces: it remembers the counts of the
// record it handed over last, and when it takes the mailbox back and finds it empty it
// knows `process` took that record. So the comparison with the running counts is free
// of races without any shared state beyond the mailbox pointer.
//
// `process` releases the network it replaces, and the record that carried the new one,
// on the audio thread (their memory is freed there).

#include "engine/DSP.h"
#include "engine/wavenet/WaveNetConfig.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

namespace nam::slimmable_wavenet
{

class SlimmableWavenet : public DSP, public SlimmableModel
{
public:
    // A network built for a size, with the channel count of every layer array.
    struct StagedSlimModel
    {
        std::shared_ptr<DSP> model;
        std::vector<int> channels;
    };

    // Runs the allowed-list and head checks, then builds the full-size network. Throws
    // runtime errors with the "SlimmableWavenet: ..." messages and the WaveNet's own.
    SlimmableWavenet (int in_channels, std::vector<wavenet::LayerArrayParams> layer_array_params,
                      std::vector<std::vector<int>> per_array_allowed_channels, float head_scale, bool with_head,
                      nlohmann::json condition_dsp_json, std::vector<float> weights, double expected_sample_rate);
    ~SlimmableWavenet() override;

    // Warms up the running network, then a staged one. [loader thread]
    void warm_up() override;

    // Takes a staged network over (releasing the one it replaces), then runs the block. [audio thread]
    void process (double** input, double** output, int num_frames) override;

    // Always 0: the inner networks warm up by their own counts through warm_up.
    int warm_up_sample_count() override { return 0; }

    // Remembers the rate and size for networks built later and resets the running and the
    // staged network; this model's own rate and size stay untouched. [loader thread]
    void reset (double sample_rate, int max_buffer_size) override;

    void set_warm_up_on_reset (bool warmUp) override;

    // Stages the network for the counts that size (0 .. 1) selects; may run on another
    // thread than process. Errors propagate and leave everything unchanged. [loader thread]
    void set_slimmable_size (double size) override;

    // The sizes, ascending, at which some array's count changes (0 and 1 not listed).
    std::vector<double> available_sizes() override;

    // One count per array: entry min(n - 1, floor(n * size)) of its allowed list, the full
    // count for an array without one. Sizes below 0 select the first entry, NaN the last.
    std::vector<int> channels_for_size (double size) const;

    // Stages a network for `choice` unless it runs already or is staged. [loader thread]
    void stage_channels (const std::vector<int>& choice);

    // Builds a WaveNet for `choice`; throws the slicing and construction errors.
    std::unique_ptr<DSP> build_slimmed_model (const std::vector<int>& choice) const;

    // True while a staged network waits for the next process call.
    bool has_staged_model() const { return staged.load (std::memory_order_acquire) != nullptr; }

private:
    using StagedRecord = std::unique_ptr<StagedSlimModel>;

    StagedRecord reclaim_staged();
    void publish_staged (StagedRecord record);

    const std::vector<wavenet::LayerArrayParams> layer_array_params;
    const std::vector<std::vector<int>> per_array_allowed_channels;
    const int in_channels;
    const float head_scale;
    const bool with_head = false;
    const nlohmann::json condition_dsp_json;
    const std::vector<float> weights;

    // The running network and its counts: touched by process (and by reset and warm_up,
    // which its owner never calls during process).
    std::shared_ptr<DSP> active_model;
    std::atomic<StagedSlimModel*> staged { nullptr };
    std::vector<int> current_channels;

    int last_max_buffer_size = 0;
    double last_sample_rate = 0.0;

    // Control side only, guarded by controlMutex: the counts that process runs once it
    // has taken nothing more, and those of the record last put into the mailbox.
    std::mutex controlMutex;
    std::vector<int> runningChannels;
    std::vector<int> handedOverChannels;
    bool handedOver = false;
};

} // namespace nam::slimmable_wavenet
