// The model slot engine's latency: the model latency it reports, the applied latency that
// the dry signal is delayed by, and the delay line that does it.

#include "EngineTestSupport.h"

#include "loader/SlotLatency.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace loadertest;

// A buffer of `channels` channels with a unit impulse at sample 0 of each, run through
// the engine's dry delay.
juce::AudioBuffer<double> delayedImpulse (Engine& engine, int channels, int length)
{
    juce::AudioBuffer<double> buffer (channels, length);
    buffer.clear();

    for (int channel = 0; channel < channels; ++channel)
        buffer.setSample (channel, 0, 1.0);

    // The delay works in place on this buffer, so `length` must exceed the expected delay;
    // otherwise the impulse falls off the end and impulsePosition reports it as gone.
    engine.processLatencyDelay (buffer);
    return buffer;
}

// Where the impulse of `channel` ended up; -1 when it is gone or smeared.
int impulsePosition (const juce::AudioBuffer<double>& buffer, int channel)
{
    int position = -1;

    // A delay of whole samples moves the 1.0 unchanged, so exact comparison is enough. A
    // fractional delay would split it between two neighbours, and such values, like a second 1.0,
    // reach the else branch and give -1.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double sample = buffer.getSample (channel, i);

        if (sample == 1.0 && position < 0)
            position = i;
        else if (sample != 0.0)
            return -1;
    }

    return position;
}

TEST (EngineLatencyTest, TheModelLatencyIsScaledToTheHostRateAndFallsBackToTheCalibration)
{
    struct Case
    {
        const char* what;
        double hostRate, modelRate;
        int measured;
        juce::var manual;
        int recommended, safetyFactor;
        int expected;
    };
    // Scaling multiplies by hostRate / modelRate: 10 * 44100 / 48000 = 9.19 gives 9, and 7 * 0.5 =
    // 3.5 gives 4. A measured 0 still counts as measured, while -1 leads to the calibration. There
    // a manual value goes first (120 * 2 = 240); without one, the safety factor minus the
    // recommendation is used: 2 - (-4) = 6, which at 44100 Hz is 5.51 and rounds to 6 again. A
    // negative outcome, such as 0 - 3 or a manual -5, is reported as -1.
    const Case cases[] {
        { "measured, scaled", 44100.0, 48000.0, 10, {}, 0, 0, 9 },
        { "rates within 1e-6", 48000.0000005, 48000.0, 10, {}, 0, 0, 10 },
        { "half rounds to even below", 24000.0, 48000.0, 5, {}, 0, 0, 2 },
        { "half rounds to even above", 24000.0, 48000.0, 7, {}, 0, 0, 4 },
        { "measured 0", 44100.0, 48000.0, 0, {}, 7, 7, 0 },
        { "positive recommendation", 48000.0, 48000.0, -1, {}, 3, 0, -1 },
        { "safety minus recommendation", 44100.0, 48000.0, -1, {}, -4, 2, 6 },
        { "safety minus recommendation, halved", 24000.0, 48000.0, -1, {}, -4, 2, 3 },
        { "negative safety factor", 48000.0, 48000.0, -1, {}, 0, -3, 3 },
        { "manual value", 96000.0, 48000.0, -1, 120, 3, 0, 240 },
        { "negative manual value", 48000.0, 48000.0, -1, -5, 0, 0, -1 },
        { "unprepared: model samples", 0.0, 48000.0, 10, {}, 0, 0, 10 },
    };

    for (const auto& c : cases)
    {
        Engine engine;

        // A host rate of 0 leaves the engine unprepared. There is then no rate to scale to, and
        // the 10 model samples come back as they are.
        if (c.hostRate > 0.0)
            engine.prepareToPlay (c.hostRate, 256);

        auto model = buildFor (engine, modelBytes (c.modelRate));
        ASSERT_NE (model, nullptr) << c.what;
        // These fields must be set before the install, since acceptLoadedModel takes the model and
        // leaves this pointer null.
        model->measuredLatencySamples = c.measured;
        model->latencyCalibration.manual = c.manual;
        model->latencyCalibration.recommended = c.recommended;
        model->latencyCalibration.safety_factor = c.safetyFactor;
        engine.acceptLoadedModel (modelBytes (c.modelRate), c.what, model, -1.0);

        EXPECT_EQ (engine.getLatencySamples(), c.expected) << c.what;
    }

    EXPECT_EQ (Engine().getLatencySamples(), -1) << "without a model";
}

TEST (EngineLatencyTest, RoundingHalvesGoesToTheEvenNeighbour)
{
    using Karvo::NeuralAmpLoader::roundHalfToEven;
    // Rounding halves away from zero would give 1, 3 and -3 for 0.5, 2.5 and -2.5. The last two
    // checks show that values just beside a tie round as usual.
    EXPECT_EQ (roundHalfToEven (0.5), 0.0);
    EXPECT_EQ (roundHalfToEven (1.5), 2.0);
    EXPECT_EQ (roundHalfToEven (2.5), 2.0);
    EXPECT_EQ (roundHalfToEven (-2.5), -2.0);
    EXPECT_EQ (roundHalfToEven (2.4999), 2.0);
    EXPECT_EQ (roundHalfToEven (2.5001), 3.0);
}

TEST (EngineLatencyTest, TheAppliedLatencyIsTheConverterLatencyPlusTheOffsetNeverBelowZero)
{
    StateLog log;
    Engine engine;
    log.attach (engine);
    engine.prepareToPlay (48000.0, 256);

    auto model = buildFor (engine, modelBytes (44100.0));
    // Read before the install, which empties `model`. It has to be above zero, or the sums below
    // could not show that the converter's part is added.
    const int converterLatency = model->getLatencySamples();
    ASSERT_GT (converterLatency, 0);
    engine.acceptLoadedModel (modelBytes (44100.0), "converted", model, -1.0);

    EXPECT_EQ (engine.resamplerLatencySamples.load(), converterLatency);
    EXPECT_EQ (log.latencyArguments(), (std::vector<bool> { false, true, false })) << "the install moved the latency";

    for (const int offset : { 0, 5, -converterLatency, -100000 })
    {
        // The offset takes effect through updateLatencyCompensation, which derives the applied,
        // reported and target values from it. With a converter latency L the four offsets give L,
        // L + 5, 0 and, instead of a negative delay, 0 again.
        engine.pdcOffsetSamples = offset;
        engine.updateLatencyCompensation();

        const int expected = std::max (0, offset + converterLatency);
        EXPECT_EQ (engine.appliedLatencySamples.load(), expected) << offset;
        EXPECT_EQ (engine.reportedLatencySamples.load(), expected) << offset;
        EXPECT_EQ (engine.delayTargetSamples.load(), expected) << offset;
    }

    // The same latency again: the install reports no change.
    engine.pdcOffsetSamples = 0;
    // Brings the applied latency back to the converter's alone, the value the next install arrives
    // at. Clearing the log after this leaves just that install's notifications.
    engine.updateLatencyCompensation();
    log.clear();
    auto sameRate = buildFor (engine, modelBytes (44100.0));
    engine.acceptLoadedModel (modelBytes (44100.0), "converted again", sameRate, -1.0);
    EXPECT_EQ (log.latencyArguments(), (std::vector<bool> { false, false, false }));
}

TEST (EngineLatencyTest, TheDryDelayMovesAnImpulseOnTheFirstTwoChannelsByTheLimitedTarget)
{
    struct Case
    {
        const char* what;
        int offset;
        int channels;
        int expectedDelay;
    };
    // Without a model the delay line holds 50000 samples, so the offset of 60000 is limited to
    // that.
    const Case cases[] {
        { "stereo", 10, 2, 10 },
        { "three channels", 10, 3, 10 },
        { "mono", 7, 1, 7 },
        { "no offset", 0, 2, 0 },
        { "above the maximum", 60000, 2, 50000 },
    };

    for (const auto& c : cases)
    {
        Engine engine;
        // Set before preparing, so the ramp has no distance to travel. Set afterwards, the delay
        // would glide towards the target while the impulse passes and smear it.
        engine.pdcOffsetSamples = c.offset;
        engine.prepareToPlay (48000.0, 256); // the delay ramp starts at the applied latency

        const auto out = delayedImpulse (engine, c.channels, c.expectedDelay + 300);

        EXPECT_EQ (impulsePosition (out, 0), c.expectedDelay) << c.what;

        if (c.channels > 1)
        {
            EXPECT_EQ (impulsePosition (out, 1), c.expectedDelay) << c.what;
        }

        if (c.channels > 2)
        {
            EXPECT_EQ (impulsePosition (out, 2), 0) << c.what << ": the third channel is not delayed";
        }
    }
}

TEST (EngineLatencyTest, ANegativeTargetSteersToNoDelayAndEmptyBuffersAreLeftAlone)
{
    Engine engine;
    engine.prepareToPlay (48000.0, 256);
    // Writes the target directly, past updateLatencyCompensation, which would have raised it to 0
    // already. This way the limit inside processLatencyDelay is the one tested.
    engine.delayTargetSamples = -5;

    EXPECT_EQ (impulsePosition (delayedImpulse (engine, 2, 64), 0), 0);
    EXPECT_EQ (engine.delayRamp.getTargetValue(), 0.0);

    // No samples or no channels: there is nothing to compare, the calls just have to return.
    juce::AudioBuffer<double> empty (2, 0);
    engine.processLatencyDelay (empty);
    juce::AudioBuffer<double> noChannels (0, 16);
    engine.processLatencyDelay (noChannels);
}

TEST (EngineLatencyTest, AChangedTargetIsReachedByALinearRampOverTwentyMilliseconds)
{
    Engine engine;
    engine.prepareToPlay (48000.0, 256);
    constexpr int rampLength = 960;

    // Linear interpolation is exact on a linear signal: out[i] = in[i] - delay(i).
    juce::AudioBuffer<double> history (2, 64);
    // Samples 0 to 63 pass at zero delay and fill the line, so the next block, which continues the
    // count at 64, can look back up to 20 samples from its start.
    for (int i = 0; i < 64; ++i)
        history.setSample (0, i, i);
    engine.processLatencyDelay (history);

    engine.pdcOffsetSamples = 20;
    engine.updateLatencyCompensation();

    juce::AudioBuffer<double> ramp (2, 2 * rampLength);
    for (int i = 0; i < ramp.getNumSamples(); ++i)
        ramp.setSample (0, i, 64 + i);
    engine.processLatencyDelay (ramp);

    for (const int i : { 0, 239, 479, 958, 959, 1500 })
    {
        // The ramp advances before each sample is read: sample 0 is delayed by 20 / 960 = 0.021,
        // sample 479 by exactly 10 and sample 959 by the full 20.
        const double expectedDelay = i < rampLength ? 20.0 * (i + 1) / rampLength : 20.0;
        EXPECT_NEAR (64 + i - ramp.getSample (0, i), expectedDelay, 1e-9) << "sample " << i;
    }
}

TEST (EngineLatencyTest, AModelAtALowRateGrowsTheDelayLineForTheNextBlock)
{
    Engine engine;
    engine.prepareToPlay (48000.0, 256);
    auto model = buildFor (engine, modelBytes (22050.0));
    const int converterLatency = model->getLatencySamples();

    engine.acceptLoadedModel (modelBytes (22050.0), "low rate", model, -1.0);

    // 50000 * 48000 / 22050 = 108843.5, rounded to 108844, plus the converter's own latency.
    const int grown = juce::roundToInt (50000.0 * 48000.0 / 22050.0) + converterLatency;
    EXPECT_EQ (engine.getLatencyDelayCapacity(), grown);

    // A delay beyond the old 50000 samples now fits.
    engine.pdcOffsetSamples = 100000 - converterLatency;
    engine.updateLatencyCompensation();
    // Also jumps the delay ramp to its new target; otherwise the impulse would meet a moving delay
    // and be smeared.
    engine.setMixAndGainImmediately (100.0, 0.0);

    EXPECT_EQ (impulsePosition (delayedImpulse (engine, 2, 100100), 1), 100000);
}

} // namespace
