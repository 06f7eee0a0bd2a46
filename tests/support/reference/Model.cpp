/*
 * Validates the input's shape before handing it to the derived model's run.
 */
#include "reference/Model.h"

#include <stdexcept>
#include <string>

namespace reference
{
Signal Model::process(const Signal& input) const
{
    if (input.size() != static_cast<std::size_t>(inChannels()))
        throw std::invalid_argument("reference: model takes " + std::to_string(inChannels()) +
                                    " input channels, got " + std::to_string(input.size()));
    // Called only for its exception when channels differ in length; the count is dropped.
    frameCount(input);
    return run(input);
}
} // namespace reference
