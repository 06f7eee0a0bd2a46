#include "ConversionTiming.h"

#include "LowerLatencySoxrResampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Karvo
{
namespace
{

// Host samples fed one by one: several times the longest gap seen between soxr's output
// runs (about 1300 samples, for 192 kHz -> 44.1 kHz), and long enough for the whole
// impulse response; a few milliseconds of work.
constexpr int probeLength = 8192;

// Extra room on the measured bounds: soxr's phase accumulator may round a ratio it
// cannot hold exactly, which could shift its pattern by a sample over a long run.
constexpr int safetySamples = 1;

// Silence per unit of a converter stage's share of the ratio, in the lead-in: soxr's 16 KiB
// FIFO threshold (4096 four-byte samples) plus up to 4096 samples of filter history, twice over.
constexpr double fifoGrowthRoom = 16384.0;

// Room for what one input sample can release; multi-stage conversions emit in runs.
constexpr int perSampleCapacity = 4096;

// Running extremes of n * ratio - (output count after n inputs), the shortfall of a
// converter's output behind its nominal rate.
struct ShortfallRange
{
    double lowest = 0.0;
    double highest = 0.0;

    void include (double value)
    {
        lowest = std::min (lowest, value);
        highest = std::max (highest, value);
    }

    // Most samples one call of `inputLength` can yield at this ratio.
    int maxOutputFor (int inputLength, double ratio) const
    {
        return static_cast<int> (std::floor (inputLength * ratio + (highest - lowest))) + 1 + safetySamples;
    }
};

int firstOnePercentIndex (const std::vector<double>& response)
{
    double peak = 0.0;
    for (const double value : response)
        peak = std::max (peak, std::abs (value));
    if (peak <= 0.0)
        return 0;
    const double threshold = 0.01 * peak;
    for (size_t i = 0; i < response.size(); ++i)
        if (std::abs (response[i]) >= threshold)
            return static_cast<int> (i);
    return 0;
}

} // namespace

int ConversionTiming::leadInFor (double hostSampleRate, double innerSampleRate, int maxBlockSize)
{
    // soxr grows one of its internal FIFOs (with realloc) whenever the FIFO's allocation is
    // smaller than 16 KiB plus what it holds plus the block arriving, and never shrinks it.
    // One block of silence pushes through every stage an amount that, scaled by the
    // stage's share of the conversion ratio, exceeds all of that for the largest block the
    // converter will see; playing then never allocates. That block is also far longer
    // than soxr's look-ahead, so the converters start in their steady state.
    const double upRatio = innerSampleRate / hostSampleRate;
    const double hostBlock = std::max (1, maxBlockSize);
    const double innerBlock = hostBlock * upRatio;
    const double upNeed = 2.0 * hostBlock + fifoGrowthRoom / std::min (1.0, upRatio);
    const double downNeed = 2.0 * innerBlock + fifoGrowthRoom / std::min (1.0, 1.0 / upRatio);
    return static_cast<int> (std::ceil (std::max (upNeed, downNeed)));
}

ConversionTiming ConversionTiming::measure (double hostSampleRate, double innerSampleRate, int maxBlockSize)
{
    const int blockSize = std::max (1, maxBlockSize);
    const double upRatio = innerSampleRate / hostSampleRate;
    const double downRatio = hostSampleRate / innerSampleRate;

    ConversionTiming timing;
    timing.leadInSamples = leadInFor (hostSampleRate, innerSampleRate, blockSize);

    LowerLatencySoxrResampler up (hostSampleRate, innerSampleRate, perSampleCapacity);
    LowerLatencySoxrResampler down (innerSampleRate, hostSampleRate, perSampleCapacity);
    up.pushSilence (timing.leadInSamples);
    down.pushSilence (timing.leadInSamples);

    ShortfallRange upShortfall;
    ShortfallRange downShortfall;
    long long upProduced = 0;
    long long downConsumed = 0;
    long long downProduced = 0;
    long long largestFifoShortfall = 0;
    std::vector<double> response;
    response.reserve (static_cast<size_t> (probeLength * 2));

    for (int n = 1; n <= probeLength; ++n)
    {
        const double hostSample = n == 1 ? 1.0 : 0.0;
        double* innerSamples = nullptr;
        const int innerCount = up.process (&hostSample, 1, innerSamples);
        upProduced += innerCount;
        upShortfall.include (n * upRatio - static_cast<double> (upProduced));

        for (int i = 0; i < innerCount; ++i)
        {
            double* hostSamples = nullptr;
            const int hostCount = down.process (innerSamples + i, 1, hostSamples);
            ++downConsumed;
            downProduced += hostCount;
            downShortfall.include (static_cast<double> (downConsumed) * downRatio - static_cast<double> (downProduced));
            response.insert (response.end(), hostSamples, hostSamples + hostCount);
        }
        // After n host samples the FIFO has received downProduced samples and given out n.
        largestFifoShortfall = std::max (largestFifoShortfall, static_cast<long long> (n) - downProduced);
    }

    timing.maxInnerBlockSize = upShortfall.maxOutputFor (blockSize, upRatio);
    timing.maxDownOutput = downShortfall.maxOutputFor (timing.maxInnerBlockSize, downRatio);
    timing.fifoPrefill = static_cast<int> (largestFifoShortfall) + safetySamples;
    timing.onsetSamples = firstOnePercentIndex (response);
    timing.latencySamples = timing.fifoPrefill + timing.onsetSamples;
    return timing;
}

} // namespace Karvo
