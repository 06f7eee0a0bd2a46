#include "ResamplingNamDSP.h"

#include "OnePoleDcFilter.h"

#include <algorithm>
#include <cmath>

namespace Karvo::NeuralAmpLoader
{
namespace
{
constexpr double dcCornerHz = 0.25;
} // namespace

ResamplingNamDSP::ResamplingNamDSP() : Karvo::Resampler (48000.0) {}

ResamplingNamDSP::~ResamplingNamDSP() = default;

void ResamplingNamDSP::process (juce::AudioBuffer<double>& buffer, int numSamples) noexcept
{
    if (model == nullptr)
        return;
    if (buffer.getNumChannels() < 1)
    {
        // No channel to run the model on; only the DC blocker's memory restarts.
        dcState = {};
        return;
    }

    buffer.setNotClear();
    double* channel0 = buffer.getWritePointer (0);
    double* input[] = { channel0 };
    double* output[] = { channel0 };
    model->process (input, output, numSamples);

    applyGainAndFlush (buffer, numSamples);
    if (dcEnabled)
        applyDCBlocker (buffer, numSamples);
}

void ResamplingNamDSP::applyGainAndFlush (juce::AudioBuffer<double>& buffer, int numSamples) noexcept
{
    const int n = std::min (numSamples, buffer.getNumSamples());
    if (n <= 0)
        return;
    const double gain = loudnessGain;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        double* samples = buffer.getWritePointer (channel);

        // One pass: the gain, then a network that blows up must not poison the converters
        // and the rest of the chain.
        for (int i = 0; i < n; ++i)
        {
            const double scaled = samples[i] * gain;
            samples[i] = std::isfinite (scaled) ? scaled : 0.0;
        }
    }
}

void ResamplingNamDSP::applyDCBlocker (juce::AudioBuffer<double>& buffer, int numSamples) noexcept
{
    const int n = std::max (0, std::min (buffer.getNumSamples(), numSamples));
    if (n == 0)
        return;

    double* samples = buffer.getWritePointer (0);
    if (! dcState.primed)
    {
        // Starting from the first sample means a signal that is already offset gives no step.
        dcState.previousInput = samples[0];
        dcState.primed = true;
    }
    Karvo::Pelorin::OnePoleDcFilter::filter (samples, n, dcInputScale, dcCoefficient, dcState);
}

void ResamplingNamDSP::prepareForHost (double hostSampleRate, int maxBlockSize)
{
    prepare (maxBlockSize, hostSampleRate);

    dcCoefficient = Karvo::Pelorin::OnePoleDcFilter::pole (modelSampleRate, dcCornerHz);
    dcInputScale = Karvo::Pelorin::OnePoleDcFilter::inputGain (dcCoefficient);
    dcEnabled = true;
    dcState = {};

    if (model != nullptr)
    {
        const bool warmUpOnReset = model->get_warm_up_on_reset();
        model->set_warm_up_on_reset (true);
        model->reset (hostSampleRate, getMaxInnerBlockSize());
        model->set_warm_up_on_reset (warmUpOnReset);
    }
}

} // namespace Karvo::NeuralAmpLoader
