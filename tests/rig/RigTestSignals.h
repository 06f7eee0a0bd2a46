#pragma once

// Signal helpers shared by the rig tests: sines, impulses, levels and the largest
// sample-to-sample step (the measure of a zipper step).

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace rigtest
{

constexpr double twoPi = 6.283185307179586476925;

inline std::vector<double> sine (double frequency, double sampleRate, int length, double amplitude = 0.5,
                                 int phaseOffset = 0)
{
    std::vector<double> samples ((size_t) length);

    for (int n = 0; n < length; ++n)
        samples[(size_t) n] = amplitude * std::sin (twoPi * frequency * (n + phaseOffset) / sampleRate);

    return samples;
}

// RMS of samples [from, to).
inline double rms (const std::vector<double>& samples, int from, int to)
{
    double sum = 0.0;

    for (int n = from; n < to; ++n)
        sum += samples[(size_t) n] * samples[(size_t) n];

    return std::sqrt (sum / std::max (1, to - from));
}

inline double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

// The largest |x[n] - x[n-1]| over [from, to).
inline double largestStep (const std::vector<double>& samples, int from, int to)
{
    double largest = 0.0;

    for (int n = std::max (from, 1); n < to; ++n)
        largest = std::max (largest, std::abs (samples[(size_t) n] - samples[(size_t) n - 1]));

    return largest;
}

// The index of the largest magnitude; -1 for an all-zero signal.
inline int peakIndex (const std::vector<double>& samples)
{
    int index = -1;
    double largest = 0.0;

    for (size_t n = 0; n < samples.size(); ++n)
        if (std::abs (samples[n]) > largest)
        {
            largest = std::abs (samples[n]);
            index = (int) n;
        }

    return index;
}

// Runs `process` over the signal in blocks, on a one-channel buffer of `blockSize`.
template <typename Process>
std::vector<double> renderInBlocks (const std::vector<double>& input, int blockSize, Process&& process)
{
    std::vector<double> output (input.size());
    juce::AudioBuffer<double> buffer (1, blockSize);

    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const int count = (int) std::min ((size_t) blockSize, input.size() - start);
        buffer.setSize (1, count, false, false, true);

        for (int n = 0; n < count; ++n)
            buffer.setSample (0, n, input[start + (size_t) n]);

        process (buffer, (int) start);

        for (int n = 0; n < count; ++n)
            output[start + (size_t) n] = buffer.getSample (0, n);
    }

    return output;
}

} // namespace rigtest
