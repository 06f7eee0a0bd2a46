/*
 * Compares rates within an absolute tolerance and replaces a zero, negative or NaN file rate with
 * 48000.
 */
#include "SampleRates.h"

#include <cmath>

namespace Karvo::NeuralAmpLoader
{

bool sampleRatesEqual (double a, double b) noexcept
{
    return std::abs (a - b) < 1e-6;
}

double modelRateOrDefault (double fileSampleRate) noexcept
{
    return fileSampleRate > 0.0 ? fileSampleRate : 48000.0;
}

} // namespace Karvo::NeuralAmpLoader
