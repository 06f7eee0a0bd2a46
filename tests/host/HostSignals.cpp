/*
 * Makes the input signals for the host tests, measures what comes back and packs models for a
 * plug-in state. A signal is one channel of doubles even when the plug-in runs in single
 * precision; the precision argument decides which values count as subnormal. Each result follows
 * from the arguments alone, so two instances can be fed identical input and their outputs
 * compared.
 */
#include "HostSignals.h"

#include "models/LoaderTestModels.h"
#include "models/Catalogue.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace hosttest
{

std::vector<double> sine (double sampleRate, double frequency, double seconds, double amplitude)
{
    // Rounded, not truncated, so a product a hair below a whole number does not lose a frame:
    // 48000 Hz for 0.2 s gives 9600.
    std::vector<double> signal ((size_t) std::lround (sampleRate * seconds));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sampleRate);
    return signal;
}

std::vector<double> noise (size_t length, double amplitude, std::int64_t seed)
{
    juce::Random random (seed);
    std::vector<double> signal (length);
    for (auto& sample : signal)
        sample = amplitude * (2.0 * random.nextDouble() - 1.0);
    return signal;
}

std::vector<double> impulse (size_t length, size_t position, double amplitude)
{
    std::vector<double> signal (length, 0.0);
    // at() throws for a position outside the signal instead of writing past its end.
    signal.at (position) = amplitude;
    return signal;
}

std::vector<double> denormals (size_t length, Precision precision)
{
    // The loop multiplies by at most 7, and 7.0e-39 is still below the smallest normal float,
    // about 1.18e-38.
    const double unit = precision == Precision::doublePrecision ? 1.0e-310 : 1.0e-39;
    std::vector<double> signal (length);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (i % 2 == 0 ? 1.0 : -1.0) * unit * (double) (1 + i % 7);
    return signal;
}

bool allFinite (const std::vector<double>& signal)
{
    return std::all_of (signal.begin(), signal.end(), [] (double sample) { return std::isfinite (sample); });
}

size_t countSubnormals (const std::vector<double>& signal, Precision precision)
{
    return (size_t) std::count_if (signal.begin(), signal.end(), [precision] (double sample) {
        // Narrowed first, because a subnormal float is a normal number once widened to double.
        return precision == Precision::doublePrecision ? std::fpclassify (sample) == FP_SUBNORMAL
                                                       : std::fpclassify ((float) sample) == FP_SUBNORMAL;
    });
}

double peakMagnitude (const std::vector<double>& signal, size_t from)
{
    double peak = 0.0;
    // A NaN fails the comparison inside std::max and is passed over, so allFinite has to be
    // checked as well.
    for (size_t i = from; i < signal.size(); ++i)
        peak = std::max (peak, std::abs (signal[i]));
    return peak;
}

size_t peakIndex (const std::vector<double>& signal)
{
    const auto peak = std::max_element (signal.begin(), signal.end(),
                                        [] (double a, double b) { return std::abs (a) < std::abs (b); });
    return (size_t) std::distance (signal.begin(), peak);
}

size_t onsetIndex (const std::vector<double>& signal)
{
    const double threshold = 0.01 * peakMagnitude (signal);

    if (threshold <= 0.0)
        return 0;

    const auto onset = std::find_if (signal.begin(), signal.end(), [threshold] (double sample) { return std::abs (sample) >= threshold; });
    return (size_t) std::distance (signal.begin(), onset);
}

double maxDifference (const std::vector<double>& a, const std::vector<double>& b, size_t from)
{
    double largest = 0.0;
    // Stops at the shorter signal; a `from` past its end gives 0.
    for (size_t i = from; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

SlotModel delayModel (const juce::String& slotChildType, double modelRate, int delay)
{
    // The state tests look for this name, such as "Delay 3 at 48000", in a saved state.
    return { slotChildType, "Delay " + juce::String (delay) + " at " + juce::String (modelRate),
             loadertest::bytesOf (loadertest::identityLikeModel (modelRate, delay)) };
}

SlotModel colouringModel (const juce::String& slotChildType)
{
    return { slotChildType, "A2 8 channels", loadertest::bytesOf (testmodels::catalogueEntry ("a2_8ch").model) };
}

} // namespace hosttest
