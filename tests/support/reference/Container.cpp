/*
 * Builds all submodels up front, checks that their limits, sample rates and channel counts fit
 * together, and fixes which one runs. The choice is made once, at the end of construction;
 * processing and the reported receptive field and warm-up then come from that submodel.
 */
#include "reference/Container.h"

#include "reference/ModelFactory.h"
#include "reference/ModelObject.h"

#include <stdexcept>

namespace reference
{
Container::Container(const nlohmann::json& config, double expectedSampleRate, std::optional<double> size)
    : Model(expectedSampleRate)
{
    if (!config.is_object() || !config.contains("submodels") || !config.at("submodels").is_array() ||
        config.at("submodels").empty())
        throw std::runtime_error("reference: 'submodels' must be a non-empty array");
    for (const nlohmann::json& entry : config.at("submodels"))
    {
        maxValues_.push_back(entry.at("max_value").get<double>());
        submodels_.push_back(makeModel(entry.at("model")));
    }
    // The negated less-than also rejects equal limits and NaN.
    for (std::size_t i = 1; i < maxValues_.size(); ++i)
        if (!(maxValues_[i - 1] < maxValues_[i]))
            throw std::runtime_error("reference: submodels must be sorted by ascending max_value");
    if (!(maxValues_.back() >= 1.0))
        throw std::runtime_error("reference: the last submodel's max_value must be >= 1.0");
    for (const auto& submodel : submodels_)
    {
        // A rate of -1.0 on either side skips the comparison.
        const double rate = submodel->expectedSampleRate();
        if (expectedSampleRate != -1.0 && rate != -1.0 && rate != expectedSampleRate)
            throw std::runtime_error("reference: submodel sample rate differs from the container's");
        // The container passes its one-channel signals straight to the submodel.
        if (submodel->inChannels() != 1 || submodel->outChannels() != 1)
            throw std::runtime_error("reference: container submodels must have one input and one output");
    }
    // A size of 0.0 still counts as a size; only an absent one picks the last submodel directly.
    activeIndex_ = size ? selectIndex(maxValues_, *size) : submodels_.size() - 1;
}

std::size_t Container::selectIndex(const std::vector<double>& maxValues, double size)
{
    // The comparison is strict: with limits 0.3, 0.6 and 1.0, size 0.3 selects index 1, and 1.0
    // falls through to index 2. The list must not be empty, or the fallback index would wrap.
    for (std::size_t i = 0; i < maxValues.size(); ++i)
        if (maxValues[i] > size)
            return i;
    return maxValues.size() - 1;
}
} // namespace reference
