#include "ContainerModel.h"

#include "engine/ModelMemory.h"
#include "engine/WarmUpWork.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace nam::container
{
namespace
{
std::string format_rate (double rate)
{
    std::ostringstream stream;
    stream << rate;
    return stream.str();
}

void check_submodels (const std::vector<Submodel>& submodels, double rate)
{
    if (submodels.empty())
        throw std::runtime_error ("ContainerModel: no submodels provided");
    for (size_t i = 1; i < submodels.size(); ++i)
        if (! (submodels[i - 1].max_value < submodels[i].max_value))
            throw std::runtime_error ("ContainerModel: submodels must be sorted by ascending max_value");
    if (! (submodels.back().max_value >= 1.0))
        throw std::runtime_error ("ContainerModel: last submodel max_value must be >= 1.0");

    if (rate != -1.0)
        for (const auto& submodel : submodels)
        {
            const double own = submodel.model->get_expected_sample_rate();
            if (own != -1.0 && own != rate)
                throw std::runtime_error ("ContainerModel: submodel sample rate mismatch (expected " + format_rate (rate) + ", got "
                                          + format_rate (own) + ")");
        }

    // The container declares one input and one output channel and passes the caller's
    // arrays through, so a submodel with more channels would read or write past them.
    for (size_t i = 0; i < submodels.size(); ++i)
    {
        const auto& model = *submodels[i].model;
        if (model.num_input_channels() != 1 || model.num_output_channels() != 1)
            throw std::runtime_error ("ContainerModel: submodel " + std::to_string (i) + " must have one input and one output channel (has "
                                      + std::to_string (model.num_input_channels()) + " and " + std::to_string (model.num_output_channels())
                                      + ")");
    }
}
} // namespace

ContainerModel::ContainerModel (std::vector<Submodel> submodels_, double expected_sample_rate)
    : DSP (1, 1, expected_sample_rate), submodels (std::move (submodels_))
{
    check_submodels (submodels, expected_sample_rate);

    // Each submodel was judged when it was built, and only one runs at a time: the
    // container costs what its dearest one does.
    std::uint64_t frameCost = 0, warmUpCost = 0;
    for (const auto& submodel : submodels)
    {
        frameCost = std::max (frameCost, submodel.model->get_frame_multiply_adds());
        warmUpCost = std::max (warmUpCost, submodel.model->get_warm_up_multiply_adds());
    }
    set_warm_up_work (frameCost, warmUpCost);

    inUse = std::make_unique<std::atomic<int>[]> (submodels.size());
    active_index.store (submodels.size() - 1);
}

ContainerModel::~ContainerModel() = default;

size_t ContainerModel::enter_active()
{
    for (;;)
    {
        const size_t index = active_index.load();
        inUse[index].fetch_add (1);
        // A switch that picked this submodel before the count rose may be resetting it;
        // it publishes the index only afterwards, so a changed index sends us round again.
        if (active_index.load() == index)
            return index;
        inUse[index].fetch_sub (1);
    }
}

void ContainerModel::leave (size_t index)
{
    inUse[index].fetch_sub (1, std::memory_order_release);
}

void ContainerModel::warm_up()
{
    const size_t index = enter_active();
    submodels[index].model->warm_up();
    leave (index);
}

void ContainerModel::process (double** input, double** output, int num_frames)
{
    const size_t index = enter_active();
    submodels[index].model->process (input, output, num_frames);
    leave (index);
}

int ContainerModel::warm_up_sample_count()
{
    return submodels[active_index.load()].model->warm_up_sample_count();
}

void ContainerModel::reset (double sample_rate, int max_buffer_size)
{
    const std::lock_guard lock (mutex);
    // The submodel is sized against everything the container holds.
    const ModelMemoryScope sizing (get_build_bytes());

    // The base stores the rate and size; its warm-up stays off, the container does not
    // warm up by itself.
    const bool warmUp = get_warm_up_on_reset();
    DSP::set_warm_up_on_reset (false);
    DSP::reset (sample_rate, max_buffer_size);
    DSP::set_warm_up_on_reset (warmUp);

    submodels[active_index.load()].model->reset (sample_rate, max_buffer_size);
}

void ContainerModel::set_warm_up_on_reset (bool warmUp)
{
    const std::lock_guard lock (mutex);
    DSP::set_warm_up_on_reset (warmUp);
    for (auto& submodel : submodels)
        submodel.model->set_warm_up_on_reset (warmUp);
}

void ContainerModel::set_slimmable_size (double size)
{
    size_t target = submodels.size() - 1;
    for (size_t i = 0; i < submodels.size(); ++i)
        if (submodels[i].max_value > size)
        {
            target = i;
            break;
        }

    if (target == active_index.load())
        return;

    const std::lock_guard lock (mutex);
    if (target == active_index.load())
        return;

    // A process call that entered the target while it was last running may still be
    // inside it; a call entering now backs out because the index names another one.
    while (inUse[target].load() != 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    const ModelMemoryScope sizing (get_build_bytes());
    submodels[target].model->reset (has_sample_rate() ? get_sample_rate() : get_expected_sample_rate(), get_max_buffer_size());
    active_index.store (target);
}

std::vector<double> ContainerModel::available_sizes()
{
    std::vector<double> sizes;
    for (size_t i = 0; i + 1 < submodels.size(); ++i)
        sizes.push_back (submodels[i].max_value);
    return sizes;
}

} // namespace nam::container
