/*
 * Synthesizes the test tones one sample at a time from a running phase. fill, block and window all
 * draw from next, so successive calls continue the same tone and the same noise sequence.
 */
#include "ToneSignals.h"

#include <cmath>
#include <numbers>

namespace tunertest
{
namespace
{
constexpr double harmonicLevels[] = { 1.0, 0.65, 0.45, 0.3, 0.2, 0.12, 0.08, 0.05 };
constexpr double toneLevel = 0.5;
constexpr double guitarScale = 0.4;
constexpr double guitarDecaySeconds = 1.5;
} // namespace

ToneGenerator::ToneGenerator (double rate, double frequencyHz, Waveform kind, double noise, std::uint32_t seed)
    : sampleRate (rate), frequency (frequencyHz), waveform (kind), noiseLevel (noise), random (seed)
{
}

double ToneGenerator::next()
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    double value = 0.0;

    if (! silent)
    {
        if (waveform == Waveform::sine)
        {
            value = std::sin (phase);
        }
        else
        {
            int harmonic = 1;
            for (const double level : harmonicLevels)
            {
                // Harmonics from 0.45 of the sample rate upwards are left out so that none folds
                // back below half the rate.
                if (harmonic * frequency < 0.45 * sampleRate)
                    value += level * std::sin (harmonic * phase + 0.7 * harmonic);
                ++harmonic;
            }
            // The decay counts from construction and a frequency change does not restart it.
            value *= guitarScale * std::exp (-time / guitarDecaySeconds);
        }

        value *= toneLevel;
    }

    // The phase advances during silence too, and a new frequency changes only the step. Wrapping
    // at two pi is seamless for the harmonics because they use whole multiples of the phase.
    phase = std::fmod (phase + twoPi * frequency / sampleRate, twoPi);
    time += 1.0 / sampleRate;
    return value + noiseLevel * uniform (random);
}

void ToneGenerator::fill (double* destination, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] = next();
}

std::vector<double> ToneGenerator::block (int numSamples)
{
    std::vector<double> samples (static_cast<size_t> (numSamples));
    fill (samples.data(), numSamples);
    return samples;
}

std::vector<float> ToneGenerator::window (int numSamples)
{
    std::vector<float> samples (static_cast<size_t> (numSamples));
    for (auto& sample : samples)
        sample = static_cast<float> (next());
    return samples;
}

double frequencyOf (int midiNote, double centsOffset)
{
    // Note 45 gives (45 - 69) / 12 = -2 octaves, so 110 Hz.
    return 440.0 * std::pow (2.0, (midiNote - 69 + centsOffset / 100.0) / 12.0);
}

} // namespace tunertest
