/*
 * Hands out a flat weight list through one cursor: each take logs a segment, then copies the next
 * run, or just steps over it with zeros in layout mode. Because only the order of calls says which
 * values belong to whom, callers must ask in list order.
 */
#include "reference/WeightReader.h"

#include <stdexcept>
#include <utility>

namespace reference
{
WeightReader::WeightReader(std::vector<double> weights) : layoutMode_(false), weights_(std::move(weights)) {}

std::vector<double> WeightReader::take(std::size_t count, WeightRole role, int fanIn, const std::string& name,
                                       bool scalesOutput)
{
    // Logged before the length check, so a run that does not fit is still in the layout.
    layout_.push_back({name, role, count, fanIn, scalesOutput});
    if (layoutMode_)
    {
        position_ += count;
        return std::vector<double>(count, 0.0);
    }
    // Subtracting cannot wrap, as position_ never passes the size here, whereas position_ + count
    // could for a huge count.
    if (count > weights_.size() - position_)
        throw std::runtime_error("reference: weight list too short (it ends inside " + name + ")");
    std::vector<double> values(weights_.begin() + static_cast<std::ptrdiff_t>(position_),
                               weights_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
    position_ += count;
    return values;
}

double WeightReader::takeOne(WeightRole role, const std::string& name, bool scalesOutput)
{
    return take(1, role, 1, name, scalesOutput).front();
}

void WeightReader::expectAllConsumed(const std::string& modelName) const
{
    if (!layoutMode_ && position_ != weights_.size())
        throw std::runtime_error("reference: " + modelName + " uses " + std::to_string(position_) +
                                 " weights but the list holds " + std::to_string(weights_.size()));
}
} // namespace reference
