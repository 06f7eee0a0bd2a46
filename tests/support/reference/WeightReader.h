#pragma once

#include "reference/WeightSegment.h"

#include <cstddef>
#include <string>
#include <vector>

namespace reference
{
// Hands out a model's flat weight list front to back and records what each run
// was used for. Without a list (layout mode) it hands out zeros and never runs
// out, so building a model in layout mode yields the weight layout of a config.
class WeightReader
{
public:
    // Layout mode: zeros, no end.
    WeightReader() = default;
    // Reading mode over `weights`; taking past the end throws std::runtime_error.
    explicit WeightReader(std::vector<double> weights);

    // Takes the next `count` values for the given purpose.
    std::vector<double> take(std::size_t count, WeightRole role, int fanIn, const std::string& name,
                             bool scalesOutput = false);
    double takeOne(WeightRole role, const std::string& name, bool scalesOutput = false);

    bool layoutMode() const { return layoutMode_; }
    std::size_t consumed() const { return position_; }
    std::size_t available() const { return weights_.size(); }
    const std::vector<WeightSegment>& layout() const { return layout_; }

    // Throws std::runtime_error unless every value of the list was taken (no-op in layout mode).
    void expectAllConsumed(const std::string& modelName) const;

private:
    bool layoutMode_ = true;
    std::vector<double> weights_;
    std::size_t position_ = 0;
    std::vector<WeightSegment> layout_;
};
} // namespace reference
