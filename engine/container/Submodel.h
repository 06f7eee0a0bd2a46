#pragma once

#include "engine/DSP.h"

#include <memory>

namespace nam::container
{

// One model of a container: it serves the sizes below max_value.
struct Submodel
{
    double max_value = 0.0;
    std::unique_ptr<DSP> model;
};

} // namespace nam::container
