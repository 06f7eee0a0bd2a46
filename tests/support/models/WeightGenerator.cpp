/*
 * Turns a weight layout into numbers by walking its segments in order and drawing each value over
 * a range chosen by role and, for kernels, fan-in. The segments share one seeded generator, so
 * adding or resizing a randomly drawn segment changes the values of those after it.
 */
#include "models/WeightGenerator.h"

#include "models/Random.h"

#include <cmath>

namespace testmodels
{
namespace
{
using reference::WeightRole;

// Half-width of a uniform distribution whose standard deviation is gain / sqrt(fanIn).
double matrixRange(double gain, int fanIn)
{
    // A uniform value within a of zero has standard deviation a / sqrt(3), hence the 3. Gain 1.2
    // with fan-in 3 gives a half-width of 1.2. A fan-in below 1 counts as 1, which avoids a
    // division by zero.
    return gain * std::sqrt(3.0 / static_cast<double>(fanIn < 1 ? 1 : fanIn));
}

double draw(Random& random, WeightRole role, int fanIn)
{
    switch (role)
    {
    case WeightRole::Kernel:
    {
        const double a = matrixRange(1.2, fanIn);
        return random.uniform(-a, a);
    }
    case WeightRole::ResidualKernel:
    {
        const double a = matrixRange(0.5, fanIn);
        return random.uniform(-a, a);
    }
    case WeightRole::FilmKernel:
    {
        const double a = matrixRange(0.3, fanIn);
        return random.uniform(-a, a);
    }
    case WeightRole::RecurrentKernel:
    {
        const double a = matrixRange(2.0, fanIn);
        return random.uniform(-a, a);
    }
    case WeightRole::OutputKernel:
    {
        const double a = matrixRange(1.0, fanIn);
        return random.uniform(-a, a);
    }
    case WeightRole::Bias:
    case WeightRole::FilmShiftBias:
    case WeightRole::BatchNormMean:
    case WeightRole::BatchNormBias:
    case WeightRole::InitialState:
        return random.uniform(-0.1, 0.1);
    case WeightRole::RecurrentBias:
        return random.uniform(-0.1, 0.1);
    case WeightRole::OutputBias:
        return random.uniform(-0.05, 0.05);
    case WeightRole::FilmScaleBias:
        return random.uniform(0.9, 1.1);
    case WeightRole::BatchNormVariance:
        return random.uniform(0.5, 1.5);
    case WeightRole::BatchNormWeight:
        return random.uniform(0.8, 1.2);
    case WeightRole::BatchNormEpsilon:
        // Epsilon and head scale are constants that draw nothing, so they leave the random
        // sequence where it was.
        return 1e-5;
    case WeightRole::HeadScale:
        return 1.0;
    }
    // A role without a case above gets zero, also without a draw.
    return 0.0;
}
} // namespace

std::vector<double> generateWeights(const std::vector<reference::WeightSegment>& layout, std::uint32_t seed)
{
    Random random(seed);
    std::vector<double> weights;
    for (const reference::WeightSegment& segment : layout)
        for (std::size_t i = 0; i < segment.count; ++i)
            weights.push_back(static_cast<double>(static_cast<float>(draw(random, segment.role, segment.fanIn))));
    return weights;
}
} // namespace testmodels
