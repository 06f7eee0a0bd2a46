#include "tuner/PitchEstimator.h"

#include <algorithm>
#include <cmath>

namespace Karvo::Tuner
{
namespace
{
using Estimate = PitchEstimator::Estimate;

Estimate noPitch (double clarity)
{
    Estimate estimate;
    estimate.clarity = clarity;
    return estimate;
}

// Sum of a[i] * b[i] in double. Four running sums keep the adders busy; each product of
// two floats is exact in double, so only the order of the additions differs.
double dotProduct (const float* a, const float* b, int count) noexcept
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;

    for (; i + 4 <= count; i += 4)
    {
        s0 += static_cast<double> (a[i]) * b[i];
        s1 += static_cast<double> (a[i + 1]) * b[i + 1];
        s2 += static_cast<double> (a[i + 2]) * b[i + 2];
        s3 += static_cast<double> (a[i + 3]) * b[i + 3];
    }

    for (; i < count; ++i)
        s0 += static_cast<double> (a[i]) * b[i];

    return (s0 + s1) + (s2 + s3);
}

double square (float value) noexcept
{
    return static_cast<double> (value) * value;
}

// How often (in lags) the exit request is polled: cheap, and well under a millisecond.
constexpr int exitPollInterval = 32;

// The first key maximum below tauMin that reaches the threshold, 0 when there is none.
template <typename ValueAt, typename IsLocalMaximum>
int keyMaximumBelowRange (const ValueAt& valueAt, const IsLocalMaximum& isLocalMaximum, int tauMin, double threshold)
{
    int tau = 2;
    while (tau < tauMin && valueAt (tau) >= 0.0)
        ++tau;

    for (; tau < tauMin; ++tau)
        if (isLocalMaximum (tau) && valueAt (tau) >= threshold)
            return tau;

    return 0;
}
} // namespace

PitchEstimator::LagRange PitchEstimator::lagRangeFor (double sampleRate, int windowLength) noexcept
{
    LagRange range;

    const auto shortest = std::floor (sampleRate / highestPitchHz);
    range.tauMin = shortest < 2.0 ? 2 : static_cast<int> (std::min (shortest, static_cast<double> (windowLength - 2)));

    const auto longest = std::ceil (sampleRate / lowestPitchHz);
    if (static_cast<double> (range.tauMin + 2) > longest)
        range.tauMax = range.tauMin + 2;
    else
        range.tauMax = static_cast<int> (std::min (static_cast<double> (windowLength - 2), longest));

    return range;
}

PitchEstimator::Estimate PitchEstimator::estimate (const float* window,
                                                   int length,
                                                   double sampleRate,
                                                   std::vector<float>& centred,
                                                   std::vector<double>& nsdf,
                                                   const juce::Thread* owner)
{
    const int n = length;

    if (n < 1 || ! (sampleRate > 0.0))
        return noPitch (0.0);

    if (static_cast<int> (centred.size()) < n || static_cast<int> (nsdf.size()) < n)
    {
        const auto workLength = static_cast<size_t> (std::max (n, minimumWorkLength));
        centred.assign (workLength, 0.0f);
        nsdf.assign (workLength, 0.0);
    }

    double sum = 0.0;
    double sumOfSquares = 0.0;

    for (int i = 0; i < n; ++i)
    {
        sum += window[i];
        sumOfSquares += square (window[i]);
    }

    if (std::sqrt (sumOfSquares / n) < silenceGateRms)
        return noPitch (0.0);

    const double mean = sum / n;

    for (int i = 0; i < n; ++i)
        centred[static_cast<size_t> (i)] = static_cast<float> (window[i] - mean);

    const auto [tauMin, tauMax] = lagRangeFor (sampleRate, n);

    if (tauMax <= tauMin)
        return noPitch (0.0);

    // A lag of n or more has no terms and so an NSDF of 0; the buffer holds lags below
    // its size only.
    const float* x = centred.data();
    const int storedLags = static_cast<int> (nsdf.size());
    const int firstLag = 1;
    const int lastStoredLag = std::min (tauMax, storedLags - 1);

    // m(tau) = sum over i < n - tau of x[i]^2 + x[i + tau]^2, carried from lag to lag by
    // dropping the two squares that leave the overlap.
    double m = 0.0;
    for (int i = 0; i < n - firstLag; ++i)
        m += square (x[i]) + square (x[i + firstLag]);

    for (int tau = firstLag; tau <= lastStoredLag; ++tau)
    {
        if (owner != nullptr && tau % exitPollInterval == 0 && owner->threadShouldExit())
        {
            Estimate abandoned;
            abandoned.abandoned = true;
            return abandoned;
        }

        const int overlap = n - tau;
        const double acf = overlap > 0 ? dotProduct (x, x + tau, overlap) : 0.0;
        nsdf[static_cast<size_t> (tau)] = m > 0.0 ? 2.0 * acf / m : 0.0;

        if (overlap > 0)
            m -= square (x[overlap - 1]) + square (x[tau]);
    }

    const auto valueAt = [&] (int tau) { return tau < storedLags ? nsdf[static_cast<size_t> (tau)] : 0.0; };
    const auto isLocalMaximum = [&] (int tau)
    {
        const double value = valueAt (tau);
        return value > valueAt (tau - 1) && value >= valueAt (tau + 1);
    };

    double highest = 0.0;
    for (int tau = tauMin; tau < tauMax; ++tau)
        if (isLocalMaximum (tau))
            highest = std::max (highest, valueAt (tau));

    if (highest <= 0.0)
        return noPitch (0.0);

    const double threshold = std::max (keyMaximumRatio * highest, keyMaximumFloor);

    int chosen = -1;
    for (int tau = tauMin; tau < tauMax; ++tau)
    {
        if (isLocalMaximum (tau) && valueAt (tau) >= threshold)
        {
            chosen = tau;
            break;
        }
    }

    if (chosen < 0)
        return noPitch (0.0);

    // A tone above the range repeats within fewer than tauMin lags, and its second or
    // third period would be taken for a note an octave or more too low. Such a tone
    // shows as a key maximum below tauMin, past the NSDF's first fall below zero (which
    // leaves out the peak around lag 0), that reaches the threshold.
    if (const int shorter = keyMaximumBelowRange (valueAt, isLocalMaximum, tauMin, threshold); shorter > 0)
        return noPitch (valueAt (shorter));

    const double clarity = valueAt (chosen);
    if (clarity < minimumClarity)
        return noPitch (clarity);

    double period = chosen;
    if (chosen + 1 < storedLags)
    {
        const double y0 = valueAt (chosen - 1);
        const double y1 = clarity;
        const double y2 = valueAt (chosen + 1);
        const double d = y0 - 2.0 * y1 + y2;

        if (std::abs (d) >= parabolaFlatnessLimit)
            period = chosen + 0.5 * (y0 - y2) / d;
    }

    if (period <= 0.0)
        return noPitch (clarity);

    const double frequency = sampleRate / period;
    if (! std::isfinite (frequency) || frequency < lowestAcceptedHz || frequency > highestAcceptedHz)
        return noPitch (clarity);

    Estimate estimate;
    estimate.hasPitch = true;
    estimate.frequencyHz = frequency;
    estimate.clarity = clarity;
    return estimate;
}

} // namespace Karvo::Tuner
