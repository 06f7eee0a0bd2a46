#pragma once

#include "models/NamedModel.h"

#include <string>
#include <vector>

namespace testmodels
{
// Every test model, one per architecture or configuration variant, built once
// per process (the first call takes a moment) and identical on every platform.
// Names start with the architecture: "wavenet_", "a2_", "slimmable_",
// "container_", "lstm_", "convnet_".
std::vector<NamedModel> catalogue();

// The catalogue's names in catalogue order, without making any model: cheap enough for
// test parameter lists, which run whenever a test binary lists its tests.
std::vector<std::string> catalogueNames();

// The catalogue entry of that name; throws std::out_of_range when there is none.
NamedModel catalogueEntry(const std::string& name);
} // namespace testmodels
