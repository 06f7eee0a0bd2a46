/*
 * Loads models whose sample rate differs from the host's and checks the complete chain of down
 * conversion, network, loudness gain, DC blocker and up conversion. loadAt builds an object that
 * is ready to play, play sends a signal through it in random blocks, and runModelOffline repeats
 * the model's share of the work for convertOffline to use as reference. Other tests use
 * identity-like models, so that latency and level come from the converters and not from a network.
 * The last test runs several architectures under the allocation counters.
 */
#include "FreeCounter.h"
#include "models/LoaderTestModels.h"
#include "OfflineConversion.h"

#include "engine/ModelFactory.h"
#include "loader/Engine.h"
#include "loader/ModelLoader.h"
#include "models/Catalogue.h"
#include "realtime/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
using Karvo::NeuralAmpLoader::Engine;
using Karvo::NeuralAmpLoader::ResamplingNamDSP;
using nlohmann::json;

constexpr double pi = 3.14159265358979323846;

// The host rate and block size travel in the Engine, so the result can be played without a
// separate prepare. A block played later must not be larger than blockSize. Callers check the
// pointer before they use it.
std::unique_ptr<ResamplingNamDSP> loadAt (const json& model, double hostRate, int blockSize, double size = -1.0)
{
    Engine engine;
    engine.hostSampleRate = hostRate;
    engine.hostBlockSize = blockSize;
    return Karvo::NeuralAmpLoader::loadResamplingNamDSP (engine, loadertest::bytesOf (model), {}, size);
}

// Takes the model by value, so the catalogue's entry stays unchanged. The weights remain the same
// and just the declared rate is replaced.
json atRate (json model, double rate)
{
    model["sample_rate"] = rate;
    return model;
}

std::vector<int> randomBlocks (int maxBlock, int total, unsigned seed)
{
    std::mt19937 random (seed);
    std::vector<int> sizes;
    for (int done = 0; done < total;)
    {
        const int pick = static_cast<int> (random() % 6);
        // One pick in six gives a single sample and one gives the full block; the rest are random
        // from 1 to maxBlock.
        int size = pick == 0 ? 1 : pick == 1 ? maxBlock : 1 + static_cast<int> (random() % static_cast<unsigned> (maxBlock));
        size = std::min (size, total - done);
        sizes.push_back (size);
        done += size;
    }
    return sizes;
}

std::vector<double> testSignal (int length, double rate)
{
    std::mt19937 random (42);
    std::uniform_real_distribution<double> noise (-0.1, 0.1);
    std::vector<double> signal (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        signal[static_cast<size_t> (i)] = 0.3 * std::sin (2.0 * pi * 220.0 * i / rate) + noise (random);
    return signal;
}

// Channel 0 of the host signal through the object, in the given blocks; channel 1 silent.
std::vector<double> play (ResamplingNamDSP& dsp, const std::vector<double>& signal, const std::vector<int>& blocks)
{
    std::vector<double> output;
    juce::AudioBuffer<double> block (2, *std::max_element (blocks.begin(), blocks.end()));
    size_t position = 0;
    for (const int size : blocks)
    {
        block.setSize (2, size, false, false, true);
        // setSize leaves old samples in place, so without this the second channel would carry data
        // from earlier blocks.
        block.clear();
        block.copyFrom (0, 0, signal.data() + position, size);
        dsp.processHostBlock (block);
        output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + size);
        position += static_cast<size_t> (size);
    }
    return output;
}

// The played model's part of the chain, on a whole inner-rate signal: a fresh network
// from the same file, the loudness gain and the DC blocker.
void runModelOffline (const json& model, const ResamplingNamDSP& dsp, std::vector<double>& signal)
{
    const int length = static_cast<int> (signal.size());
    // A network of its own, so that no history from the played object can leak into the reference.
    auto network = nam::create_dsp_from_json (model);
    // The whole signal goes through in one call, so its length is also the largest block the
    // network must be ready for.
    network->reset (dsp.getHostSampleRate(), length);
    std::vector<double> output (signal.size());
    double* in[] = { signal.data() };
    double* out[] = { output.data() };
    network->process (in, out, length);

    // The pole of a one-pole high-pass at 0.25 Hz, computed for the model's rate because the
    // filter runs before the up conversion. At 48000 Hz r is about 0.999967.
    const double r = std::exp (-2.0 * pi * 0.25 / dsp.modelSampleRate);
    // Starting from the first sample avoids a step: a network that puts out a constant 0.2 gives a
    // difference of 0, and the filter output stays at 0.
    double previousInput = output.empty() ? 0.0 : output[0] * dsp.loudnessGain;
    double previousOutput = 0.0;
    for (size_t i = 0; i < output.size(); ++i)
    {
        const double x = output[i] * dsp.loudnessGain;
        // The factor (r + 1) / 2 brings the gain to exactly 1 at the Nyquist frequency, while the
        // difference of inputs makes it 0 for a constant.
        const double y = (r + 1.0) * 0.5 * (x - previousInput) + r * previousOutput;
        previousInput = x;
        // The feedback decays towards zero without reaching it, so values below 1e-30 are cut off
        // before they become denormal.
        previousOutput = std::abs (y) < 1e-30 ? 0.0 : y;
        signal[i] = previousOutput;
    }
}

// Returns the first sample at 1 % of the peak or above, 0 for a silent signal and -1 for an empty
// one.
int onePercentOnset (const std::vector<double>& signal)
{
    double peak = 0.0;
    for (const double value : signal)
        peak = std::max (peak, std::abs (value));
    for (size_t i = 0; i < signal.size(); ++i)
        if (std::abs (signal[i]) >= 0.01 * peak)
            return static_cast<int> (i);
    return -1;
}

struct Setting
{
    double modelRate;
    double hostRate;
};

std::string settingName (const testing::TestParamInfo<Setting>& info)
{
    return "model" + std::to_string (static_cast<int> (info.param.modelRate)) + "_host"
           + std::to_string (static_cast<int> (info.param.hostRate));
}

class ResamplingModelTest : public testing::TestWithParam<Setting>
{
protected:
    double modelRate() const { return GetParam().modelRate; }
    double hostRate() const { return GetParam().hostRate; }
};

TEST_P (ResamplingModelTest, everyBlockSequenceMatchesTheOfflineChain)
{
    const int length = static_cast<int> (hostRate() * 0.75);
    const std::vector<double> input = testSignal (length, hostRate());

    for (const char* name : { "wavenet_three_arrays", "a2_3ch" })
        for (const int maxBlock : { 1, 64, 480, 2048 })
        {
            SCOPED_TRACE (std::string (name) + ", max block " + std::to_string (maxBlock));
            const json model = atRate (testmodels::catalogueEntry (name).model, modelRate());
            auto dsp = loadAt (model, hostRate(), maxBlock);
            ASSERT_NE (dsp, nullptr);
            // Without conversion the comparison below would prove nothing about the converters.
            ASSERT_TRUE (dsp->isResampling());

            const std::vector<double> output = play (*dsp, input, randomBlocks (maxBlock, length, 3));
            // The loudness gain and model rate are taken from the played object, whereas the
            // network is created again from the same JSON.
            const std::vector<double> expected =
                loadertest::convertOffline (input, *dsp, [&] (std::vector<double>& x) { runModelOffline (model, *dsp, x); });
            ASSERT_GE (expected.size(), output.size());

            double peak = 0.0;
            double largestDifference = 0.0;
            for (size_t i = 0; i < output.size(); ++i)
            {
                peak = std::max (peak, std::abs (expected[i]));
                largestDifference = std::max (largestDifference, std::abs (output[i] - expected[i]));
            }
            // The next bound is relative to the peak, so it means little if the expected signal is
            // close to silence.
            EXPECT_GT (peak, 0.01);
            // 1e-5 of the peak is -100 dB.
            EXPECT_LT (largestDifference, 1e-5 * peak);
        }
}

// Compares by magnitude, so a negative peak counts too; of equal peaks the first one wins.
size_t peakIndex (const std::vector<double>& signal)
{
    return static_cast<size_t> (std::max_element (signal.begin(), signal.end(),
                                                  [] (double a, double b) { return std::abs (a) < std::abs (b); })
                                - signal.begin());
}

TEST_P (ResamplingModelTest, anImpulseEmergesAfterTheConverterAndModelLatencies)
{
    std::vector<double> impulse (8192, 0.0);
    impulse[0] = 0.5;

    auto direct = loadAt (loadertest::identityLikeModel (modelRate()), hostRate(), 256);
    ASSERT_NE (direct, nullptr);
    EXPECT_EQ (direct->measuredLatencySamples, 0);
    const std::vector<double> undelayed = play (*direct, impulse, randomBlocks (256, 8192, 5));
    // This covers the converters' delay but not the model's own, which is why the delayed model
    // below must report the same number.
    const int latency = direct->getLatencySamples();
    EXPECT_EQ (onePercentOnset (undelayed), latency);

    // The response has died away (below 1e-3 of the impulse) within the filters' spread.
    const auto spreadEnd = static_cast<size_t> (latency + 512.0 * std::max (1.0, hostRate() / modelRate()));
    for (size_t i = spreadEnd; i < undelayed.size(); ++i)
        ASSERT_LT (std::abs (undelayed[i]), 5e-4) << i;

    // A model that delays by 10 of its samples moves the response by 10 model samples in
    // host time. That shift falls between host samples, so the 1 % onset (which can land on
    // a small ripple ahead of the main rise) moves within two samples of it; the peak
    // moves with it to within a sample.
    auto delayed = loadAt (loadertest::identityLikeModel (modelRate(), 10), hostRate(), 256);
    ASSERT_NE (delayed, nullptr);
    EXPECT_EQ (delayed->measuredLatencySamples, 10);
    EXPECT_EQ (delayed->getLatencySamples(), latency);
    const std::vector<double> output = play (*delayed, impulse, randomBlocks (256, 8192, 6));
    // Ten samples at 44100 Hz are about 10.88 at 48000 and 21.77 at 96000; ten at 48000 Hz are
    // about 9.19 at 44100.
    const double shift = 10.0 * hostRate() / modelRate();
    // The onset is bounded from below only; the peak check that follows limits the shift on both
    // sides.
    EXPECT_GE (onePercentOnset (output), latency + shift - 2.0);
    EXPECT_NEAR (static_cast<double> (peakIndex (output)) - static_cast<double> (peakIndex (undelayed)), shift, 1.0);
}

TEST_P (ResamplingModelTest, anIdentityModelKeepsASinesLevelBelowNinetyPercentOfTheLowerNyquist)
{
    const double lowerNyquist = 0.5 * std::min (modelRate(), hostRate());
    const int length = static_cast<int> (hostRate() * 0.5);
    for (const double fraction : { 0.01, 0.1, 0.5, 0.75, 0.9 })
    {
        const double frequency = fraction * lowerNyquist;
        auto dsp = loadAt (loadertest::identityLikeModel (modelRate()), hostRate(), 512);
        ASSERT_NE (dsp, nullptr);
        std::vector<double> sine (static_cast<size_t> (length));
        for (int i = 0; i < length; ++i)
            sine[static_cast<size_t> (i)] = 0.5 * std::sin (2.0 * pi * frequency * i / hostRate());
        const std::vector<double> output = play (*dsp, sine, randomBlocks (512, length, 8));

        // The first 4096 samples after the latency are skipped, so that the onset of the sine does
        // not count towards its level.
        const auto settled = static_cast<size_t> (dsp->getLatencySamples() + 4096);
        double inputEnergy = 0.0;
        double outputEnergy = 0.0;
        for (size_t i = settled; i < static_cast<size_t> (length); ++i)
        {
            inputEnergy += sine[i] * sine[i];
            outputEnergy += output[i] * output[i];
        }
        // A ratio of energies takes 10 * log10 where amplitudes take 20. Both sums run over the
        // same samples, so no division by their number is needed.
        EXPECT_NEAR (10.0 * std::log10 (outputEnergy / inputEnergy), 0.0, 0.1) << frequency << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ResamplingModelTest,
                          testing::Values (Setting { 44100.0, 48000.0 }, Setting { 44100.0, 96000.0 },
                                           Setting { 48000.0, 44100.0 }),
                          settingName);

// Every architecture, played through the converter at a rate that is not its own.
TEST (ResamplingModelRealtimeTest, processHostBlockAllocatesAndFreesNothing)
{
    struct Case
    {
        const char* name;
        double size;
    };
    // Only the slimmable and the container model get a size between 0 and 1. The others pass -1.0,
    // which is also the default of loadAt.
    for (const Case c : { Case { "wavenet_classic", -1.0 }, Case { "a2_8ch", -1.0 }, Case { "slimmable_wavenet", 0.5 },
                          Case { "container_two_wavenets", 0.2 }, Case { "lstm_2x6", -1.0 }, Case { "convnet_batchnorm", -1.0 } })
    {
        SCOPED_TRACE (c.name);
        // The model keeps the rate it comes with, since atRate is not applied here.
        auto dsp = loadAt (testmodels::catalogueEntry (c.name).model, 44100.0, 1024, c.size);
        ASSERT_NE (dsp, nullptr);
        const std::vector<double> input = testSignal (44100, 44100.0);
        juce::AudioBuffer<double> block (2, 1024);
        size_t position = 0;
        // The list of blocks is built once before the first pass and freed after the last, outside
        // the counters' reach.
        for (const int size : randomBlocks (1024, 44100, 13))
        {
            block.setSize (2, size, false, false, true);
            block.copyFrom (0, 0, input.data() + position, size);
            block.copyFrom (1, 0, input.data() + position, size);
            // Created after the buffer is filled, so that only processHostBlock is watched, and
            // renewed for each block so that a failure names the block that caused it.
            const loadertest::FreeCounter frees;
            const realtime::RealtimeGuard guard;
            dsp->processHostBlock (block);
            ASSERT_TRUE (guard.violations().none()) << "block of " << size << " at " << position;
            ASSERT_EQ (frees.releases(), 0u) << "block of " << size << " at " << position;
            position += static_cast<size_t> (size);
        }
    }
}

} // namespace
