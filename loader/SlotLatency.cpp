/*
 * Turns a model's latency into host samples in two steps: one value is picked at the model's rate,
 * then scaled and rounded. A negative value means unknown and skips the scaling. The delay
 * capacity is worked out separately from the same pair of rates.
 */
#include "SlotLatency.h"

#include "SampleRates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Karvo::NeuralAmpLoader
{
namespace
{
constexpr double baseDelayCapacity = 50000.0;

int saturatingInt (double value) noexcept
{
    // Clamping comes before the cast because converting a double outside int's range is undefined
    // behaviour.
    constexpr double lowest = std::numeric_limits<int>::lowest();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int> (std::clamp (value, lowest, highest));
}
} // namespace

double roundHalfToEven (double value) noexcept
{
    // A tie is halved, rounded and doubled, which lands on an even number: 2.5 gives 1.25, 1, then
    // 2; 3.5 gives 1.75, 2, then 4.
    if (std::abs (value - std::trunc (value)) == 0.5)
        return 2.0 * std::round (value * 0.5);

    return std::round (value);
}

int modelLatencyInModelSamples (const ResamplingNamDSP& model) noexcept
{
    if (model.measuredLatencySamples >= 0)
        return model.measuredLatencySamples;

    const auto& calibration = model.latencyCalibration;

    if (! calibration.manual.isVoid())
        return static_cast<int> (calibration.manual);

    if (calibration.recommended > 0)
        return -1;

    // recommended is 0 or less here, so subtracting it adds: -10 with a safety factor of 4 gives
    // 14.
    return std::abs (calibration.safety_factor) - calibration.recommended;
}

int modelLatencyInHostSamples (const ResamplingNamDSP& model) noexcept
{
    const int latency = modelLatencyInModelSamples (model);

    if (latency < 0)
        return -1;

    const double hostRate = model.getHostSampleRate();
    const double innerRate = model.getInnerSampleRate();
    const double ratio = sampleRatesEqual (hostRate, innerRate) ? 1.0 : hostRate / innerRate;

    // An unprepared converter has no host rate yet: the latency stays in model samples.
    if (! (ratio > 0.0) || ! std::isfinite (ratio))
        return latency;

    return std::max (0, saturatingInt (roundHalfToEven (latency * ratio)));
}

int latencyDelayCapacityFor (const ResamplingNamDSP* model) noexcept
{
    if (model == nullptr)
        return static_cast<int> (baseDelayCapacity);

    const double hostRate = model->getHostSampleRate();
    const double innerRate = model->getInnerSampleRate();
    double capacity = baseDelayCapacity;

    // At 96000 Hz host and 48000 Hz inner rate this gives 100000, before the converter's latency
    // is added.
    if (hostRate > 0.0 && innerRate > 0.0 && ! sampleRatesEqual (hostRate, innerRate))
        capacity = std::round (baseDelayCapacity * hostRate / innerRate);

    return saturatingInt (capacity + model->getLatencySamples());
}

} // namespace Karvo::NeuralAmpLoader
