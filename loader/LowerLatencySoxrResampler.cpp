#include "LowerLatencySoxrResampler.h"

#include <soxr.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Karvo
{

LowerLatencySoxrResampler::LowerLatencySoxrResampler (double sourceRate, double destinationRate, int maxOutputLength)
    : outputStorage (static_cast<size_t> (std::max (1, maxOutputLength)), 0.0)
{
    const soxr_io_spec_t io = soxr_io_spec (SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec (SOXR_HQ, SOXR_MINIMUM_PHASE);
    // One thread: the audio thread must not hand work to a pool it would then wait for.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec (1);

    soxr_error_t error = nullptr;
    converter = soxr_create (sourceRate, destinationRate, 1, &error, &io, &quality, &runtime);
    if (error != nullptr || converter == nullptr)
    {
        soxr_delete (converter);
        throw std::runtime_error (std::string ("Sample-rate converter could not be created: ")
                                  + (error != nullptr ? error : "unknown error"));
    }
}

LowerLatencySoxrResampler::~LowerLatencySoxrResampler()
{
    soxr_delete (converter);
}

int LowerLatencySoxrResampler::process (const double* input, int length, double*& output) noexcept
{
    // A null input would tell soxr that the stream has ended.
    static const double silence = 0.0;
    const double* source = (input != nullptr && length > 0) ? input : &silence;
    const size_t inputLength = length > 0 ? static_cast<size_t> (length) : 0;

    // No `idone`: soxr then accepts all of the input, whatever room the output has.
    size_t produced = 0;
    soxr_process (converter, source, inputLength, nullptr, outputStorage.data(), outputStorage.size(), &produced);
    output = outputStorage.data();
    return static_cast<int> (produced);
}

void LowerLatencySoxrResampler::pushSilence (int numSamples)
{
    if (numSamples <= 0)
        return;
    const std::vector<double> zeros (static_cast<size_t> (numSamples), 0.0);
    double* ignored = nullptr;
    int produced = process (zeros.data(), numSamples, ignored);
    while (produced > 0)
        produced = process (nullptr, 0, ignored);
}

} // namespace Karvo
