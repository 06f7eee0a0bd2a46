/*
 * Filters up to two channels through one second-order peak or shelf band whose gain can change
 * while audio runs. prepare sets the rate, the fade length and the first coefficients. After that,
 * a gain change sets aside the old coefficients with a copy of the filter state, and process runs
 * the old and new sections side by side until the fade between them ends. These members are used
 * without a lock here, so the calls must not overlap.
 */
#include "CrossfadedBiquad.h"

#include <algorithm>
#include <cmath>

namespace Karvo::Pelorin
{
namespace
{

constexpr double pi = 3.141592653589793238462643;

// The bilinear low shelf with pre-warping: DC gain `a`, unity at high frequencies.
CrossfadedBiquad::Coefficients lowShelfFor (double k, double shelfQ, double a) noexcept
{
    const double squareRootA = std::sqrt (std::max (a, 1e-12));
    const double k2 = k * k;
    const double a0 = k2 + k / shelfQ + 1.0;

    if (std::abs (a0) <= 1e-12)
        return {};

    CrossfadedBiquad::Coefficients c;
    // Before the division, the b terms sum to 4a and the a terms to 4 at DC, which gives the gain
    // a; at Nyquist both alternating sums are 4 * k2, which gives unity.
    c.b0 = (k2 + squareRootA * k / shelfQ + a) / a0;
    c.b1 = (2.0 * a - 2.0 * k2) / a0;
    c.b2 = (k2 - squareRootA * k / shelfQ + a) / a0;
    c.a1 = (2.0 - 2.0 * k2) / a0;
    c.a2 = (k2 - k / shelfQ + 1.0) / a0;
    return c;
}

} // namespace

CrossfadedBiquad::CrossfadedBiquad (Shape bandShape, double frequencyHz, double storedQ) noexcept
    : shape (bandShape), frequency (frequencyHz), q (storedQ)
{
}

CrossfadedBiquad::Coefficients CrossfadedBiquad::design (Shape shape, double frequencyHz, double q,
                                                         double rate, double gainDb) noexcept
{
    if (std::abs (gainDb) < 1e-9)
        return {};

    const double fs = rate > 0.0 ? rate : 44100.0;
    // The upper limit (21168 Hz at a rate of 44100) stays below Nyquist, where the tangent used
    // for the shelves grows without bound.
    const double f = std::min (std::max (frequencyHz, 1.0), 0.48 * fs);

    if (shape == Shape::peak)
    {
        const double peakQ = juce::jlimit (0.1, 20.0, q);
        const double w = 2.0 * pi * f / fs;
        const double alpha = std::sin (w) / (2.0 * peakQ);
        // Dividing by 40 gives the square root of the linear gain, because the response at the
        // centre is a squared: 6 dB gives a = 1.41 and a gain of about 2.
        const double a = std::pow (10.0, gainDb / 40.0);
        const double a0 = 1.0 + alpha / a;

        Coefficients c;
        c.b0 = (1.0 + alpha * a) / a0;
        c.b1 = -2.0 * std::cos (w) / a0;
        c.b2 = (1.0 - alpha * a) / a0;
        c.a1 = c.b1;
        c.a2 = (1.0 - alpha / a) / a0;
        return c;
    }

    // A stored q of 1 becomes 0.707; a stored 0.1 would become 0.071 and is raised to 0.1 again.
    const double shelfQ = juce::jlimit (0.1, 20.0, juce::jlimit (0.1, 10.0, q) / std::sqrt (2.0));
    const double k = 1.0 / std::tan (pi * f / fs);

    if (shape == Shape::lowShelf)
        return lowShelfFor (k, shelfQ, std::pow (10.0, gainDb / 20.0));

    // The high shelf is the low shelf of the opposite gain, raised by the gain: DC stays at
    // unity and the top reaches the gain.
    auto c = lowShelfFor (k, shelfQ, std::pow (10.0, -gainDb / 20.0));
    const double highGain = std::pow (10.0, gainDb / 20.0);
    c.b0 *= highGain;
    c.b1 *= highGain;
    c.b2 *= highGain;
    return c;
}

void CrossfadedBiquad::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    // 20 ms, or 960 samples at 48000 Hz; at least 1 because process divides by it.
    fadeLength = std::max (1, static_cast<int> (std::nearbyint (0.020 * sampleRate)));
    coefficients = design (shape, frequency, q, sampleRate, gainDb);
    previousCoefficients = coefficients;
    fadeRemaining = 0;
    state = {};
    previousState = {};
    prepared = true;
}

void CrossfadedBiquad::setGainDb (double newGainDb) noexcept
{
    // The comparison is with the last accepted gain, so a series of tiny steps still takes effect
    // once their sum reaches the threshold.
    if (std::abs (newGainDb - gainDb) < 1e-6)
        return;

    gainDb = newGainDb;

    // Until prepare has run only the gain is stored; prepare then designs from it and starts
    // without a fade.
    if (! prepared)
        return;

    // The outgoing coefficients must be saved before design replaces them. Both sections continue
    // from the same history, so the old one carries on undisturbed while the new one fades in.
    previousState = state;
    previousCoefficients = coefficients;
    coefficients = design (shape, frequency, q, sampleRate, gainDb);
    fadeRemaining = fadeLength;
}

void CrossfadedBiquad::resetState() noexcept
{
    // Also ends a running fade: the next block uses the newest coefficients alone, with no
    // history.
    state = {};
    previousState = {};
    fadeRemaining = 0;
}

double CrossfadedBiquad::runSection (const Coefficients& c, std::array<double, 2>& s, double x) noexcept
{
    // s[0] must be updated before s[1], because it takes in the value s[1] held from the previous
    // sample.
    const double y = c.b0 * x + s[0];
    s[0] = c.b1 * x - c.a1 * y + s[1];
    s[1] = c.b2 * x - c.a2 * y;
    return y;
}

bool CrossfadedBiquad::isIdentity (const Coefficients& c) noexcept
{
    return c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0;
}

void CrossfadedBiquad::process (juce::AudioBuffer<double>& buffer, int numChannels) noexcept
{
    const int channels = std::min ({ numChannels, buffer.getNumChannels(), 2 });
    const int numSamples = buffer.getNumSamples();

    if (channels <= 0 || numSamples <= 0)
        return;

    auto* const* data = buffer.getArrayOfWritePointers();
    const int fading = std::min (numSamples, fadeRemaining);

    for (int n = 0; n < fading; ++n)
    {
        // The counter drops once per sample, not per channel, so both channels get the same
        // weight. With a length of 960, t runs from 1 (old section only) down to 1/960.
        const double t = static_cast<double> (fadeRemaining) / static_cast<double> (fadeLength);

        for (int channel = 0; channel < channels; ++channel)
        {
            const double x = data[channel][n];
            const double y = runSection (coefficients, state[(size_t) channel], x);
            const double yPrevious = runSection (previousCoefficients, previousState[(size_t) channel], x);
            data[channel][n] = yPrevious + (y - yPrevious) * (1.0 - t);
        }

        --fadeRemaining;
    }

    if (fading == numSamples)
        return;

    // A flat band at rest passes the signal as it is (its sections would add zeros).
    if (isIdentity (coefficients))
    {
        // With identity coefficients s[0] takes over s[1] and s[1] becomes 0, so the remains of an
        // earlier gain drain within two samples; returning before that would cut them off.
        bool atRest = true;

        for (int channel = 0; channel < channels; ++channel)
            atRest = atRest && state[(size_t) channel][0] == 0.0 && state[(size_t) channel][1] == 0.0;

        if (atRest)
            return;
    }

    // One channel at a time, with the coefficients and the state held in registers.
    const auto c = coefficients;

    for (int channel = 0; channel < channels; ++channel)
    {
        double* samples = data[channel];
        auto& s = state[(size_t) channel];
        double s1 = s[0], s2 = s[1];

        // Starts behind the faded samples, which have already passed through this section and
        // advanced its state.
        for (int n = fading; n < numSamples; ++n)
        {
            const double x = samples[n];
            const double y = c.b0 * x + s1;
            s1 = c.b1 * x - c.a1 * y + s2;
            s2 = c.b2 * x - c.a2 * y;
            samples[n] = y;
        }

        s[0] = s1;
        s[1] = s2;
    }
}

} // namespace Karvo::Pelorin
