#pragma once

// Test signals, checks on rendered output, and the models the host tests load.

#include "HostedPlugin.h"
#include "PluginStateBuilder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hosttest
{

std::vector<double> sine (double sampleRate, double frequency, double seconds, double amplitude = 0.5);

// Uniform noise in [-amplitude, amplitude), the same for the same seed.
std::vector<double> noise (size_t length, double amplitude, std::int64_t seed = 1);

std::vector<double> impulse (size_t length, size_t position, double amplitude = 0.5);

// Tiny values of alternating sign below the smallest normal number of that precision:
// what a decaying tail leaves in a host's buffers.
std::vector<double> denormals (size_t length, Precision precision);

// True when every sample is a finite number.
bool allFinite (const std::vector<double>& signal);

// Samples that are subnormal numbers in that precision.
size_t countSubnormals (const std::vector<double>& signal, Precision precision);

double peakMagnitude (const std::vector<double>& signal, size_t from = 0);

// Index of the sample of largest magnitude (the first of equals).
size_t peakIndex (const std::vector<double>& signal);

// Where an impulse response begins as the plug-in itself measures latencies (its models'
// and its sample-rate converters'): the first sample whose magnitude reaches 1 % of the
// signal's peak magnitude; 0 for silence.
size_t onsetIndex (const std::vector<double>& signal);

// Largest difference between two equally long signals from `from` on.
double maxDifference (const std::vector<double>& a, const std::vector<double>& b, size_t from = 0);

// A model that passes its input through unchanged, delayed by `delay` model samples
// (its latency), trained at `modelRate`.
SlotModel delayModel (const juce::String& slotChildType, double modelRate, int delay);

// A small A2 WaveNet with seeded random weights: a model that really colours the sound.
SlotModel colouringModel (const juce::String& slotChildType);

} // namespace hosttest
