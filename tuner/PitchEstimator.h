#pragma once

// The McLeod pitch method over one analysis window.
//
// The window is gated on its RMS, its mean is removed, and the normalised square
// difference function (NSDF) is evaluated for the lags that the tuner's pitch range
// allows. The first "key maximum" that reaches 92 % of the highest one (never below
// 0.74) gives the period; a parabola through it and its two neighbours refines the
// period to a fraction of a sample. A tone that repeats within fewer lags than the
// highest pitch allows is no pitch rather than its own lower octave. Every way of
// finding no pitch reports the clarity
// it saw (0 when there was no candidate at all), because the panel never shows why.
//
// The caller owns the work buffers so that nothing is allocated per analysis; they are
// grown only when shorter than the window.

#include <juce_core/juce_core.h>

#include <vector>

namespace Karvo::Tuner
{

class PitchEstimator
{
public:
    struct Estimate
    {
        bool hasPitch = false;
        double frequencyHz = 0.0;
        // NSDF value of the chosen peak; 0 when no candidate was found.
        double clarity = 0.0;
        // The owning thread was asked to exit before the analysis finished; nothing is known.
        bool abandoned = false;
    };

    // The smallest and the largest lag that are searched, in samples.
    struct LagRange
    {
        int tauMin = 0;
        int tauMax = 0;
    };

    static constexpr double silenceGateRms = 0.00025;
    static constexpr double highestPitchHz = 1318.5;
    static constexpr double lowestPitchHz = 41.2;
    static constexpr double keyMaximumRatio = 0.92;
    static constexpr double keyMaximumFloor = 0.74;
    static constexpr double minimumClarity = 0.68;
    static constexpr double parabolaFlatnessLimit = 1e-9;
    static constexpr double lowestAcceptedHz = 39.2;
    static constexpr double highestAcceptedHz = 1320.5;
    static constexpr int minimumWorkLength = 256;

    // Lags for a window of windowLength samples at sampleRate; at 48 kHz with 8192
    // samples this is 36 to 1166.
    static LagRange lagRangeFor (double sampleRate, int windowLength) noexcept;

    // Estimates the pitch of window[0 .. length). centred and nsdf are work buffers,
    // resized (the only allocation) when shorter than length. When owner is given, its
    // threadShouldExit() is polled during the NSDF so that a stopping thread exits at once.
    static Estimate estimate (const float* window,
                              int length,
                              double sampleRate,
                              std::vector<float>& centred,
                              std::vector<double>& nsdf,
                              const juce::Thread* owner = nullptr);
};

} // namespace Karvo::Tuner
