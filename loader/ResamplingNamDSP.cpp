#include "ResamplingNamDSP.h"

#include <algorithm>
#include <cmath>

namespace Karvo::NeuralAmpLoader
{
namespace
{
constexpr double dcCornerHz = 0.25;
// Below this a decaying DC-blocker tail is set to 0 before it turns into denormals.
constexpr double dcFlushLevel = 1e-30;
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
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        double* samples = buffer.getWritePointer (channel);
        juce::FloatVectorOperations::multiply (samples, loudnessGain, n);
        // A network that blows up must not poison the converters and the rest of the chain.
        for (int i = 0; i < n; ++i)
            samples[i] = std::isfinite (samples[i]) ? samples[i] : 0.0;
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
    double previousInput = dcState.previousInput;
    double previousOutput = dcState.previousOutput;
    for (int i = 0; i < n; ++i)
    {
        const double x = samples[i];
        double y = dcInputScale * (x - previousInput) + dcCoefficient * previousOutput;
        previousInput = x;
        if (std::abs (y) < dcFlushLevel)
            y = 0.0;
        previousOutput = y;
        samples[i] = y;
    }
    dcState.previousInput = previousInput;
    dcState.previousOutput = previousOutput;
}

void ResamplingNamDSP::prepareForHost (double hostSampleRate, int maxBlockSize)
{
    prepare (maxBlockSize, hostSampleRate);

    const double f = std::max (modelSampleRate, 1.0);
    const double cutoff = std::min (0.49 * f, dcCornerHz);
    const double r = std::exp (-2.0 * juce::MathConstants<double>::pi * cutoff / f);
    dcCoefficient = r;
    dcInputScale = (r + 1.0) * 0.5;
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
