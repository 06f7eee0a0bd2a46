/*
 * Plays signals through a Resampler in many block sizes and checks the result against the offline
 * conversion, the reported latency, the sine level and the allocation counters. blockSizes cuts a
 * length into blocks, play feeds them one after another to a prepared object and collects the
 * output, and the small measuring functions judge it. HalvingResampler stands between the two
 * conversions, so the left channel shows that process ran and the right one shows the converters
 * by themselves. Each object must be prepared before play, and its latency and prefill are read
 * after prepare.
 */
#include "FreeCounter.h"
#include "OfflineConversion.h"

#include "loader/Resampler.h"
#include "realtime/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Where a converted impulse has decayed below 1e-3 of full scale, counted from its onset.
constexpr int filterSpread = 512;

// Halves channel 0 and leaves channel 1 alone, so a test sees both that process ran and
// what the converters alone do.
class HalvingResampler : public Karvo::Resampler
{
public:
    using Resampler::Resampler;

    void process (juce::AudioBuffer<double>& buffer, int numSamples) noexcept override
    {
        // Kept so that tests can compare the largest block handed to process with
        // getMaxInnerBlockSize, the size a derived class may rely on.
        largestBlock = std::max (largestBlock, numSamples);
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (0), 0.5, numSamples);
    }

    int largestBlock = 0;
};

// Both channels need at least as many samples as the block sizes given to play add up to, because
// play copies from each without checking its length.
struct Stereo
{
    std::vector<double> left;
    std::vector<double> right;
};

// Block sizes up to maxBlock, adding up to totalSamples: random ones that keep hitting the
// edges (1, maxBlock, maxBlock - 1), mixed with runs of one size, as hosts with a fixed
// block size or a varying one produce them.
std::vector<int> blockSizes (int maxBlock, int totalSamples, unsigned seed)
{
    // The sequence of mt19937 is fixed by the C++ standard, and the sizes come from plain
    // remainders, so a seed gives the same blocks with every standard library.
    std::mt19937 random (seed);
    const auto anySize = [&] { return 1 + static_cast<int> (random() % static_cast<unsigned> (maxBlock)); };
    std::vector<int> sizes;
    for (int total = 0; total < totalSamples;)
    {
        int size = 1;
        int repeats = 1;
        // Four draws in ten go to the special cases and the other six to a random size. A case 3
        // draw repeats its size 1 to 64 times.
        switch (random() % 10)
        {
            case 0: size = 1; break;
            case 1: size = maxBlock; break;
            // With maxBlock 1 this would be a block of 0 samples, which would never move total
            // forward, so it is raised to 1.
            case 2: size = std::max (1, maxBlock - 1); break;
            case 3: size = anySize(); repeats = 1 + static_cast<int> (random() % 64); break;
            default: size = anySize(); break;
        }
        for (int r = 0; r < repeats && total < totalSamples; ++r)
        {
            // The last block is cut to fit: with 290 of 300 samples done, a size of 37 becomes 10.
            // The sizes therefore add up to exactly totalSamples, and play ends at the end of its
            // input.
            sizes.push_back (std::min (size, totalSamples - total));
            total += sizes.back();
        }
    }
    return sizes;
}

std::vector<double> noise (int length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> uniform (-0.5, 0.5);
    std::vector<double> signal (static_cast<size_t> (length));
    for (double& value : signal)
        value = uniform (random);
    return signal;
}

std::vector<double> sine (int length, double frequency, double sampleRate)
{
    std::vector<double> signal (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        signal[static_cast<size_t> (i)] = 0.5 * std::sin (2.0 * pi * frequency * i / sampleRate);
    return signal;
}

std::vector<double> impulseAt (int length, int position)
{
    std::vector<double> signal (static_cast<size_t> (length), 0.0);
    signal[static_cast<size_t> (position)] = 1.0;
    return signal;
}

Stereo play (Karvo::Resampler& resampler, const Stereo& input, const std::vector<int>& blocks)
{
    Stereo output;
    // Allocated once at the largest size. The list of blocks must not be empty, as the result of
    // max_element is dereferenced.
    juce::AudioBuffer<double> block (2, *std::max_element (blocks.begin(), blocks.end()));
    size_t position = 0;
    for (const int size : blocks)
    {
        // The last argument keeps the existing memory, so the buffer just changes its length. Old
        // contents are not preserved, which is fine because both channels are overwritten next.
        block.setSize (2, size, false, false, true);
        block.copyFrom (0, 0, input.left.data() + position, size);
        block.copyFrom (1, 0, input.right.data() + position, size);
        resampler.processHostBlock (block);
        output.left.insert (output.left.end(), block.getReadPointer (0), block.getReadPointer (0) + size);
        output.right.insert (output.right.end(), block.getReadPointer (1), block.getReadPointer (1) + size);
        position += static_cast<size_t> (size);
    }
    return output;
}

// Finds the first sample that reaches 1 % of the peak, counted from `from`: a peak of 0.8 gives a
// threshold of 0.008. The threshold follows the peak, so scaling a signal does not move its onset.
// A silent signal has a threshold of 0 and returns 0; -1 means there was nothing at or after
// `from`.
int onePercentOnset (const std::vector<double>& signal, size_t from = 0)
{
    double peak = 0.0;
    for (size_t i = from; i < signal.size(); ++i)
        peak = std::max (peak, std::abs (signal[i]));
    for (size_t i = from; i < signal.size(); ++i)
        if (std::abs (signal[i]) >= 0.01 * peak)
            return static_cast<int> (i - from);
    return -1;
}

// Compares just the part both signals have, so a caller that needs every sample checked must
// compare the lengths itself.
double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double largest = 0.0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

// Covers from up to but not including to. The range must hold at least one sample, or the mean
// divides by zero.
double rms (const std::vector<double>& signal, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += signal[i] * signal[i];
    return std::sqrt (sum / static_cast<double> (to - from));
}

struct RatePair
{
    double host;
    double inner;
};

// GoogleTest accepts only letters, digits and underscores in these names, so rates are rounded to
// whole hertz. The suffix keeps a fractional rate visible: 48000.000001 becomes
// host48000_inner48000_offset.
std::string rateName (const testing::TestParamInfo<RatePair>& info)
{
    const auto hz = [] (double rate) { return std::to_string (static_cast<long long> (std::llround (rate))); };
    return "host" + hz (info.param.host) + "_inner" + hz (info.param.inner)
           + (std::abs (info.param.inner - std::round (info.param.inner)) > 0 ? "_offset" : "");
}

TEST (ResamplerTest, equalRatesProcessTheHostBlockDirectly)
{
    // 5e-7 Hz apart still counts as equal.
    for (const double inner : { 48000.0, 48000.0 + 5e-7 })
    {
        HalvingResampler resampler (inner);
        resampler.prepare (512, 48000.0);
        EXPECT_FALSE (resampler.isResampling());
        EXPECT_EQ (resampler.getLatencySamples(), 0);
        EXPECT_EQ (resampler.getMaxInnerBlockSize(), 512);

        const Stereo input { noise (300, 2), noise (300, 3) };
        const Stereo output = play (resampler, input, { 300 });
        EXPECT_EQ (resampler.largestBlock, 300);
        // Exact equality is possible because no converter touches the samples: left is the input
        // times 0.5 and right is the input itself.
        for (size_t i = 0; i < 300; ++i)
        {
            ASSERT_EQ (output.left[i], 0.5 * input.left[i]);
            ASSERT_EQ (output.right[i], input.right[i]);
        }
    }
}

TEST (ResamplerTest, ratesOneMicrohertzApartAreConverted)
{
    // Together with the 5e-7 case above, this places the limit for equal rates above 5e-7 Hz and
    // at about 1e-6 Hz at most. Doubles near 48000 lie about 7e-12 apart, so the small offset
    // survives the addition.
    HalvingResampler resampler (48000.0 + 1e-6);
    resampler.prepare (512, 48000.0);
    EXPECT_TRUE (resampler.isResampling());
    EXPECT_GT (resampler.getLatencySamples(), 0);
}

TEST (ResamplerTest, aSecondPrepareRestartsTheDelay)
{
    HalvingResampler resampler (44100.0);
    const Stereo impulse { impulseAt (4096, 0), impulseAt (4096, 0) };
    resampler.prepare (128, 48000.0);
    const Stereo first = play (resampler, impulse, blockSizes (128, 4096, 1));
    // Leave something in flight, then prepare again with the same rates.
    play (resampler, { noise (1000, 4), noise (1000, 5) }, { 100, 128, 3 });
    resampler.prepare (128, 48000.0);
    // The seed differs from the first run, so the same impulse is cut into other blocks. Bit-equal
    // output therefore shows two things: nothing of the noise is left after prepare, and the block
    // sizes do not influence the samples.
    const Stereo second = play (resampler, impulse, blockSizes (128, 4096, 2));
    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
}

TEST (ResamplerTest, initialiseDropsBackToUnprepared)
{
    HalvingResampler resampler (44100.0);
    resampler.prepare (128, 48000.0);
    // The new inner rate is taken over at once, while the host rate and latency go back to 0 until
    // the next prepare.
    resampler.initialise (96000.0);
    EXPECT_EQ (resampler.getInnerSampleRate(), 96000.0);
    EXPECT_EQ (resampler.getHostSampleRate(), 0.0);
    EXPECT_EQ (resampler.getLatencySamples(), 0);
}

class ConvertingResamplerTest : public testing::TestWithParam<RatePair>
{
protected:
    double host() const { return GetParam().host; }
    double inner() const { return GetParam().inner; }
    // Both conversions can carry only what lies below the lower of the two Nyquist frequencies:
    // 22050 Hz for 48000 and 44100.
    double lowerNyquist() const { return 0.5 * std::min (host(), inner()); }
};

TEST_P (ConvertingResamplerTest, everySequenceOfBlocksMatchesTheOfflineConversion)
{
    const int length = static_cast<int> (host() * 1.5);
    const Stereo input { noise (length, 1), sine (length, 997.0, host()) };

    for (const int maxBlock : { 1, 37, 512, 4096 })
    {
        SCOPED_TRACE ("max block " + std::to_string (maxBlock));
        HalvingResampler resampler (inner());
        resampler.prepare (maxBlock, host());
        // maxBlock doubles as the seed, so each size gets its own sequence of blocks.
        const Stereo output = play (resampler, input, blockSizes (maxBlock, length, static_cast<unsigned> (maxBlock)));

        // The same halving as in process, applied at the same point between the two conversions.
        // The right channel gets an empty function because process leaves it alone.
        const auto expectedLeft = loadertest::convertOffline (input.left, resampler, [] (std::vector<double>& x) {
            for (double& value : x)
                value *= 0.5;
        });
        const auto expectedRight = loadertest::convertOffline (input.right, resampler, [] (std::vector<double>&) {});
        // largestDifference stops at the shorter signal, so this makes sure that every output
        // sample has a counterpart.
        ASSERT_GE (expectedLeft.size(), output.left.size());
        // Against a full scale of 0.5, 1e-7 is about -134 dB, which leaves room for rounding but
        // not for a lost or shifted sample.
        EXPECT_LT (largestDifference (output.left, expectedLeft), 1e-7);
        EXPECT_LT (largestDifference (output.right, expectedRight), 1e-7);
        EXPECT_LE (resampler.largestBlock, resampler.getMaxInnerBlockSize());
    }
}

// Half a minute of small random blocks for the common pairs: the FIFO never runs dry or over
// as soxr's output pattern repeats, so the output stays the offline conversion throughout.
TEST (ResamplerTest, halfAMinuteOfRandomBlocksStaysOnTheOfflineConversion)
{
    for (const RatePair pair : { RatePair { 48000.0, 44100.0 }, RatePair { 44100.0, 48000.0 }, RatePair { 96000.0, 48000.0 } })
    {
        SCOPED_TRACE (pair.host);
        const int length = static_cast<int> (pair.host * 30.0);
        const std::vector<double> input = noise (length, 21);
        HalvingResampler resampler (pair.inner);
        resampler.prepare (96, pair.host);
        const Stereo output = play (resampler, { input, input }, blockSizes (96, length, 22));
        // The right channel is compared, so the function in between has nothing to do. For a 48000
        // Hz host this covers 1440000 samples in blocks of at most 96.
        const auto expected = loadertest::convertOffline (input, resampler, [] (std::vector<double>&) {});
        EXPECT_LT (largestDifference (output.right, expected), 1e-7);
        // The end of the run still carries signal, so a late shortfall would show.
        EXPECT_GT (std::abs (output.right[static_cast<size_t> (length - 1)]) + std::abs (output.right[static_cast<size_t> (length - 2)]), 0.0);
    }
}

TEST_P (ConvertingResamplerTest, anImpulseEmergesAtTheReportedLatency)
{
    const int length = 8192;
    HalvingResampler resampler (inner());
    resampler.prepare (256, host());
    const int latency = resampler.getLatencySamples();
    const Stereo output = play (resampler, { impulseAt (length, 0), impulseAt (length, 0) }, blockSizes (256, length, 7));

    // The prefill of the FIFO comes out before any converted sample, so these zeros must be exact
    // and not merely small.
    for (int i = 0; i < resampler.getFifoPrefillSamples(); ++i)
        ASSERT_EQ (output.right[static_cast<size_t> (i)], 0.0) << i;
    EXPECT_EQ (onePercentOnset (output.right), latency);
    // Halving lowers the peak and the threshold alike, so the left channel must give the same
    // onset.
    EXPECT_EQ (onePercentOnset (output.left), latency);

    // The whole response lies within the converters' filter spread after the onset.
    const auto tailStart = static_cast<size_t> (latency + filterSpread);
    EXPECT_LT (*std::max_element (output.right.begin() + static_cast<std::ptrdiff_t> (tailStart), output.right.end(),
                                  [] (double a, double b) { return std::abs (a) < std::abs (b); }),
               1e-3);

    // Later impulses meet the inner rate's sample grid at other phases; the delay holds.
    for (const int position : { 1, 2, 3, 50, 147, 160, 1001, 2999 })
    {
        // A new object for each position keeps earlier impulses out of the measurement. For 48000
        // to 44100 Hz the two sample grids meet every 160 host samples, or 147 inner ones, so 160
        // repeats the phase of 0 while 1, 2 and 3 fall between inner samples.
        HalvingResampler again (inner());
        again.prepare (256, host());
        const auto impulse = impulseAt (length, position);
        const Stereo later = play (again, { impulse, impulse }, blockSizes (256, length, 9));
        // Counting starts at the impulse, so the expected value stays the plain latency wherever
        // the impulse sits.
        EXPECT_EQ (onePercentOnset (later.right, static_cast<size_t> (position)), latency) << "impulse at " << position;
    }
}

TEST_P (ConvertingResamplerTest, sinesBelowNinetyPercentOfTheLowerNyquistKeepTheirLevel)
{
    const int length = static_cast<int> (host() * 0.5);
    for (const double fraction : { 0.005, 0.05, 0.3, 0.6, 0.8, 0.9 })
    {
        const double frequency = fraction * lowerNyquist();
        HalvingResampler resampler (inner());
        resampler.prepare (512, host());
        const auto input = sine (length, frequency, host());
        const Stereo output = play (resampler, { input, input }, blockSizes (512, length, 3));
        // Leaves out the delay and the first 2048 samples after it, where the sine is still
        // building up. Input and output are measured over the same range, and the delay does not
        // matter for a steady level.
        const auto settled = static_cast<size_t> (resampler.getLatencySamples() + 2048);
        const double gainDb = 20.0 * std::log10 (rms (output.right, settled, static_cast<size_t> (length))
                                                 / rms (input, settled, static_cast<size_t> (length)));
        // 0.1 dB allows a level error of about 1.2 %.
        EXPECT_NEAR (gainDb, 0.0, 0.1) << frequency << " Hz";
    }
}

TEST_P (ConvertingResamplerTest, processHostBlockAllocatesNothing)
{
    const int length = static_cast<int> (host());
    const Stereo input { noise (length, 5), noise (length, 6) };
    // Worked out before the loop, since building the vector allocates.
    const std::vector<int> blocks = blockSizes (1024, length, 11);

    HalvingResampler resampler (inner());
    resampler.prepare (1024, host());
    juce::AudioBuffer<double> block (2, 1024);
    size_t position = 0;
    for (const int size : blocks)
    {
        block.setSize (2, size, false, false, true);
        block.copyFrom (0, 0, input.left.data() + position, size);
        block.copyFrom (1, 0, input.right.data() + position, size);
        // The two counters live for one block and are created after the copying, so they see just
        // processHostBlock. The loop is written out because play grows its output vectors as it
        // goes.
        const loadertest::FreeCounter frees;
        const realtime::RealtimeGuard guard;
        resampler.processHostBlock (block);
        ASSERT_TRUE (guard.violations().none()) << "block of " << size << " at " << position;
        ASSERT_EQ (frees.releases(), 0u) << "block of " << size << " at " << position;
        position += static_cast<size_t> (size);
    }
}

// The pairs go up and down, with whole and fractional ratios. The last differs by 1e-6 Hz, which
// still has to run through the converters.
INSTANTIATE_TEST_SUITE_P (RatePairs, ConvertingResamplerTest,
                          testing::Values (RatePair { 48000.0, 44100.0 }, RatePair { 96000.0, 44100.0 },
                                           RatePair { 44100.0, 48000.0 }, RatePair { 88200.0, 48000.0 },
                                           RatePair { 96000.0, 48000.0 }, RatePair { 48000.0, 96000.0 },
                                           RatePair { 192000.0, 44100.0 }, RatePair { 22050.0, 48000.0 },
                                           RatePair { 48000.0, 48000.000001 }),
                          rateName);

} // namespace
