#pragma once

#include "reference/WeightSegment.h"

#include <cstdint>
#include <vector>

namespace testmodels
{
// Fills a weight layout with seeded values shaped like a trained network's:
// matrices scaled by 1/sqrt(fan-in), small biases, FiLM scales near 1, positive
// batch-norm variances. Every value is exactly representable as a float.
std::vector<double> generateWeights(const std::vector<reference::WeightSegment>& layout, std::uint32_t seed);
} // namespace testmodels
