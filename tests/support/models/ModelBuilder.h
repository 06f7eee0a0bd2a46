#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace testmodels
{
struct ModelOptions
{
    // The file's "sample_rate"; none leaves the key out.
    std::optional<double> sampleRate = 48000.0;
    // Rescale the output stage by a power of two so that the probe signal's output
    // peaks between 0.25 and 0.5 (exact in float, so weights stay reproducible).
    bool normalise = true;
    // Stored in the metadata.
    std::string name;
};

// A complete model object ("version" "0.5.4", "architecture", "config", seeded
// "weights" of the count the architecture needs, "sample_rate", "metadata").
// Nested model objects in the config (condition_dsp, container submodels) must be
// complete already. Throws when the config cannot be built or, when normalising, its
// output is not finite.
nlohmann::json makeModel(const std::string& architecture, const nlohmann::json& config, std::uint32_t seed,
                         const ModelOptions& options = {});
} // namespace testmodels
