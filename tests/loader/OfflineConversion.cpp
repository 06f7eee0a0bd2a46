/*
 * Converts a whole signal to the inner rate, applies a function to it and converts it back, using
 * a new converter for each direction. Tests compare block-by-block output against this result.
 */
#include "OfflineConversion.h"

#include "loader/LowerLatencySoxrResampler.h"

#include <cmath>

namespace loadertest
{
namespace
{
std::vector<double> convertWhole (const std::vector<double>& input, double from, double to, int leadIn)
{
    // The output capacity must hold the entire result of one call: 48000 samples from 48000 to
    // 44100 Hz need 44100, plus the fixed margin of 65536.
    const int capacity = static_cast<int> (std::ceil (static_cast<double> (input.size()) * to / from)) + 65536;
    Karvo::LowerLatencySoxrResampler converter (from, to, capacity);
    // The silence has to go in before the signal, since it shifts where the output starts.
    converter.pushSilence (leadIn);
    double* output = nullptr;
    const int produced = converter.process (input.data(), static_cast<int> (input.size()), output);
    // Copied here because the converter is destroyed on return.
    return std::vector<double> (output, output + produced);
}
} // namespace

std::vector<double> convertOffline (const std::vector<double>& hostSignal, const Karvo::Resampler& prepared,
                                    const std::function<void (std::vector<double>&)>& inner)
{
    const double host = prepared.getHostSampleRate();
    const double innerRate = prepared.getInnerSampleRate();
    std::vector<double> innerSignal = convertWhole (hostSignal, host, innerRate, prepared.getLeadInSamples());
    inner (innerSignal);
    const std::vector<double> converted = convertWhole (innerSignal, innerRate, host, prepared.getLeadInSamples());

    std::vector<double> result (static_cast<size_t> (prepared.getFifoPrefillSamples()), 0.0);
    result.insert (result.end(), converted.begin(), converted.end());
    return result;
}

} // namespace loadertest
