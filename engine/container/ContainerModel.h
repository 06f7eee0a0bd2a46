#pragma once

// A model made of several complete submodels of different sizes, of which exactly one
// runs; its size (0 .. 1) chooses which.
//
// Switching resets the chosen submodel, then publishes its index. A process call reads
// the index without a lock, so one may still be running in the previous submodel when
// the index changes, and a quick switch back (A -> B -> A) would reset A under it. To
// close that, process marks the submodel it runs in with a per-submodel in-use count:
// it raises the count, checks that the index still names that submodel (else it lowers
// the count and reads the index again) and lowers the count when done. A switch waits,
// on its own thread, until the target's count is 0 before it resets it; a process call
// arriving later sees the old index and does not enter. The audio thread never waits.

#include "Submodel.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace nam::container
{

class ContainerModel : public DSP, public SlimmableModel
{
public:
    // Checks order and thresholds, the submodels' sample rates and their channel counts
    // (one in, one out); runs the largest submodel. Throws "ContainerModel: ..." errors.
    ContainerModel (std::vector<Submodel> submodels, double expected_sample_rate);
    ~ContainerModel() override;

    // Warms up the running submodel. [loader thread]
    void warm_up() override;

    // Runs the block in the running submodel. [audio thread]
    void process (double** input, double** output, int num_frames) override;

    // The running submodel's count.
    int warm_up_sample_count() override;

    // Stores the rate and size, then resets the running submodel only (which warms up
    // by its own flag). [loader thread]
    void reset (double sample_rate, int max_buffer_size) override;

    // Stores the flag and passes it to every submodel.
    void set_warm_up_on_reset (bool warmUp) override;

    // Runs the first submodel whose max_value is above size (the last when none is),
    // resetting it first; waits while a process call is still inside it. [loader thread]
    void set_slimmable_size (double size) override;

    // Every max_value but the last.
    std::vector<double> available_sizes() override;

    size_t get_active_index() const { return active_index.load(); }
    size_t get_submodel_count() const { return submodels.size(); }
    const DSP& get_submodel (size_t index) const { return *submodels[index].model; }

private:
    size_t enter_active();
    void leave (size_t index);

    std::vector<Submodel> submodels;
    std::atomic<size_t> active_index { 0 };
    std::mutex mutex;
    std::unique_ptr<std::atomic<int>[]> inUse;
};

} // namespace nam::container
