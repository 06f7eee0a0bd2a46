#pragma once

// The reference implementation of the NAM model engine: plain loops in double
// precision, written for obviousness rather than speed, used by tests to check
// the engine's outputs. Every architecture of a ".nam" model object is covered:
// "WaveNet" (general, A2-shaped and slimmable), "LSTM", "ConvNet" and
// "SlimmableContainer". Anything malformed throws std::runtime_error (or the
// JSON library's errors); the reference does not check the "version".

#include "reference/Model.h"
#include "reference/WeightSegment.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace reference
{
// Builds a model from a whole model object ("architecture", "config", "weights",
// optional "sample_rate") as it is right after creation: a slimmable WaveNet at
// full size, a container running its last submodel.
std::unique_ptr<Model> makeModel(const nlohmann::json& modelObject);

// The same model after set_slimmable_size(size): a slimmable WaveNet sliced to
// the counts the size selects, a container switched to the submodel it selects.
// Other architectures ignore the size.
std::unique_ptr<Model> makeModel(const nlohmann::json& modelObject, double size);

// The number of weights the architecture consumes, from the config alone (any
// "weights" key is ignored; nested model objects must be complete). A container
// consumes none: its submodels carry their own.
std::size_t requiredWeightCount(const nlohmann::json& modelObjectWithoutWeights);

// The runs of the weight list in list order; their counts add up to requiredWeightCount.
std::vector<WeightSegment> weightLayout(const nlohmann::json& modelObjectWithoutWeights);

// The sizes at which a slimmable WaveNet or a container changes what it runs
// (ascending, without 0 and 1); empty for every other model.
std::vector<double> availableSizes(const nlohmann::json& modelObject);

// For a slimmable WaveNet model object: the plain WaveNet model object (reduced
// config without "slimmable" keys, sliced weights) that it runs at `size`.
nlohmann::json slimmedModelObject(const nlohmann::json& modelObject, double size);
} // namespace reference
