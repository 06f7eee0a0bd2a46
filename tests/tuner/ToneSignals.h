#pragma once

// Test signals for the tuner: phase-continuous sines and guitar-like harmonic tones with
// optional seeded white noise, generated sample by sample so that a feeder can change
// the pitch or fall silent without a click in the phase.

#include <cstdint>
#include <random>
#include <vector>

namespace tunertest
{

enum class Waveform
{
    sine,
    // Eight harmonics falling off like a plucked string's, with a slow decay.
    guitar
};

class ToneGenerator
{
public:
    ToneGenerator (double sampleRate, double frequencyHz, Waveform waveform, double noiseLevel = 0.0, std::uint32_t seed = 1);

    void setFrequency (double frequencyHz) { frequency = frequencyHz; }
    void setSilent (bool shouldBeSilent) { silent = shouldBeSilent; }

    double next();
    void fill (double* destination, int numSamples);
    std::vector<double> block (int numSamples);
    std::vector<float> window (int numSamples);

private:
    double sampleRate;
    double frequency;
    Waveform waveform;
    double noiseLevel;
    bool silent = false;
    double phase = 0.3;
    double time = 0.0;
    std::mt19937 random;
    std::uniform_real_distribution<double> uniform { -1.0, 1.0 };
};

// The frequency that lies the given number of cents from an equal-tempered MIDI note at A4 = 440 Hz.
double frequencyOf (int midiNote, double centsOffset = 0.0);

} // namespace tunertest
