#pragma once

#include "reference/Model.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace reference
{
// A "SlimmableContainer": complete submodels with ascending max_value; a size
// selects the first submodel whose max_value exceeds it (else the last), and a
// new container runs its last submodel. It declares one input and one output.
class Container : public Model
{
public:
    // Builds every submodel; `size` is the size set after creation, if any.
    Container(const nlohmann::json& config, double expectedSampleRate, std::optional<double> size);

    int inChannels() const override { return 1; }
    int outChannels() const override { return 1; }
    int receptiveField() const override { return active().receptiveField(); }
    int warmUpSampleCount() const override { return active().warmUpSampleCount(); }
    std::size_t activeIndex() const { return activeIndex_; }

    // The index a size selects among submodels with these max_values.
    static std::size_t selectIndex(const std::vector<double>& maxValues, double size);

private:
    Signal run(const Signal& input) const override { return active().process(input); }
    const Model& active() const { return *submodels_[activeIndex_]; }

    std::vector<double> maxValues_;
    std::vector<std::unique_ptr<Model>> submodels_;
    std::size_t activeIndex_ = 0;
};
} // namespace reference
