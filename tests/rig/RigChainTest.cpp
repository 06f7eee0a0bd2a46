// The rig's signal chain, one stage at a time: gate, input gain and meter, the pedal, amp
// and cab slots with models and impulse responses at their gains and mixes, the post-EQ,
// output gain, power switch, mute ramp, the ramps that must not zipper and the gains that
// jump by design.

#include "RigTestFixture.h"

#include "rig/ParameterIds.h"

namespace
{

using namespace rigtest;
namespace ids = Karvo::Pelorin::ParameterIds;

constexpr double fs = 48000.0;

class RigChainTest : public RigTest
{
protected:
    // The steady-state gain of the whole chain for a sine.
    double chainGain (double frequency = 1000.0, int length = 24000)
    {
        rig->refreshFromParameters();
        const auto input = sine (frequency, fs, length, 0.25);
        const auto output = render (input);
        return rms (output, length / 2, length) / rms (input, length / 2, length);
    }

    // The largest sample-to-sample step of the output while `change` happens half way
    // through a 1 kHz sine, relative to the largest step of the sine itself at the
    // larger of the two gains.
    double zipperRatio (const std::function<void()>& change, double largerGain, int length = 9600)
    {
        rig->refreshFromParameters();
        // A quarter period in, so that the change falls on a peak of the sine.
        const auto input = sine (1000.0, fs, length, 0.25, 12);
        std::vector<double> output;
        const auto firstHalf = render (std::vector<double> (input.begin(), input.begin() + length / 2));
        change();
        const auto secondHalf = render (std::vector<double> (input.begin() + length / 2, input.end()));
        output.insert (output.end(), firstHalf.begin(), firstHalf.end());
        output.insert (output.end(), secondHalf.begin(), secondHalf.end());
        return largestStep (output, 64, length) / (largerGain * largestStep (input, 0, length));
    }
};

TEST_F (RigChainTest, ABlockLongerThanThePreparedSizeComesBackUnchanged)
{
    prepare (512, fs);
    host.set (ids::in, 12.0f);
    juce::AudioBuffer<double> block (1, 1024);

    for (int n = 0; n < 1024; ++n)
        block.setSample (0, n, std::sin (n * 0.01));

    const auto copy = block;
    rig->processBlock (block, true);

    for (int n = 0; n < 1024; ++n)
        ASSERT_EQ (block.getSample (0, n), copy.getSample (0, n));

    EXPECT_EQ (rig->getInputMeter().takeSnapshot().peak0, 0.0f);

    // Unprepared, every block is too long.
    rig->releaseResources();
    juce::AudioBuffer<double> small (1, 16);
    small.clear();
    small.setSample (0, 3, 0.5);
    rig->processBlock (small, true);
    EXPECT_EQ (small.getSample (0, 3), 0.5);
}

TEST_F (RigChainTest, GateAtTheTopMutesEverythingAfterItAndAtTheBottomPassesAll)
{
    prepare();
    EXPECT_NEAR (chainGain(), 1.0, 1e-9);

    host.set (ids::gate, 0.0f);
    EXPECT_EQ (chainGain(), 0.0);

    // At -40 dB a sine of peak 0.25 passes, one of peak 0.003 (below the close level) is shut.
    host.set (ids::gate, -40.0f);
    EXPECT_NEAR (chainGain(), 1.0, 1e-9);
    rig->refreshFromParameters();
    const auto quiet = render (sine (1000.0, fs, 9600, 0.003));
    EXPECT_LT (rms (quiet, 4800, 9600), 1e-6);
}

TEST_F (RigChainTest, InputGainScalesAndTheMeterReadsAfterIt)
{
    prepare();
    host.set (ids::in, 6.0f);
    EXPECT_NEAR (chainGain(), std::pow (10.0, 6.0 / 20.0), 1e-6);

    rig->getInputMeter().takeSnapshot();
    render (sine (1000.0, fs, 4800, 0.25));
    const auto reading = rig->getInputMeter().takeSnapshot();
    EXPECT_NEAR (reading.peak0, 0.25 * std::pow (10.0, 6.0 / 20.0), 1e-3);
    EXPECT_EQ (reading.numChannels, 1);

    // Two channels: the meter reports both.
    juce::AudioBuffer<double> stereo (2, 64);
    stereo.clear();
    stereo.setSample (0, 1, 0.1);
    stereo.setSample (1, 2, 0.2);
    rig->processBlock (stereo, true);
    const auto both = rig->getInputMeter().takeSnapshot();
    EXPECT_EQ (both.numChannels, 2);
    EXPECT_NEAR (both.peak1, 0.2 * std::pow (10.0, 6.0 / 20.0), 1e-6);
}

struct SlotGainCase
{
    const char* description;
    bool pedalModel, pedalResponse, ampModel, cabModel, cabResponse;
    float pedalGain, pedalMix, namGain, irGain;
    double expectedGain;
};

TEST_F (RigChainTest, SlotsPlayAtTheirGainsAndMixes)
{
    const double g6 = std::pow (10.0, 6.0 / 20.0);
    const double m12 = std::pow (10.0, -12.0 / 20.0);
    const SlotGainCase cases[] = {
        { "pedal model at +6 dB", true, false, false, false, false, 6.0f, 100.0f, 0.0f, 0.0f, g6 },
        { "pedal model, mix 50, +6 dB on the wet part only", true, false, false, false, false, 6.0f, 50.0f, 0.0f, 0.0f, 0.5 + 0.5 * g6 },
        { "pedal response at 0 dB plays at -12 dB", false, true, false, false, false, 0.0f, 100.0f, 0.0f, 0.0f, m12 },
        { "pedal response, mix 50, +6 dB", false, true, false, false, false, 6.0f, 50.0f, 0.0f, 0.0f, 0.5 + 0.5 * m12 * g6 },
        { "amp model at -6 dB", false, false, true, false, false, 0.0f, 100.0f, -6.0f, 0.0f, 1.0 / g6 },
        { "cab model at 0 dB plays at 0 dB", false, false, false, true, false, 0.0f, 100.0f, 0.0f, 0.0f, 1.0 },
        { "cab response at 0 dB plays at -12 dB", false, false, false, false, true, 0.0f, 100.0f, 0.0f, 0.0f, m12 },
        { "cab model takes the slot from a cab response", false, false, false, true, true, 0.0f, 100.0f, 0.0f, 6.0f, g6 },
        { "pedal model takes the slot from a pedal response", true, true, false, false, false, 6.0f, 100.0f, 0.0f, 0.0f, g6 },
        { "all three, gains add", true, false, true, false, true, 6.0f, 100.0f, -6.0f, 12.0f, 1.0 },
    };

    for (const auto& c : cases)
    {
        rig = std::make_unique<Rig> (host.parameters);

        if (c.pedalModel)
        {
            ASSERT_TRUE (loadModel (Rig::pedal, identityModel()));
        }
        if (c.ampModel)
        {
            ASSERT_TRUE (loadModel (Rig::amp, identityModel()));
        }
        if (c.cabModel)
        {
            ASSERT_TRUE (loadModel (Rig::cab, identityModel()));
        }
        if (c.pedalResponse)
        {
            ASSERT_TRUE (rig->getPedalImpulseAccess().loadImpulseResponseData (unitImpulseResponse(), "pedal", {}).success);
        }
        if (c.cabResponse)
        {
            ASSERT_TRUE (rig->getCabImpulseAccess().loadImpulseResponseData (unitImpulseResponse(), "cab", {}).success);
        }

        host.set (ids::pedalGain, c.pedalGain);
        host.set (ids::pedalMix, c.pedalMix);
        host.set (ids::namGain, c.namGain);
        host.set (ids::irGain, c.irGain);
        prepare();
        settle();

        EXPECT_NEAR (chainGain(), c.expectedGain, 2e-3) << c.description;
    }

    for (const auto& id : { ids::pedalGain, ids::namGain, ids::irGain })
        host.set (id, 0.0f);
    host.set (ids::pedalMix, 100.0f);
}

TEST_F (RigChainTest, PostEqShapesTheRigOutput)
{
    prepare();
    host.set (ids::postEqMid, 100.0f);
    EXPECT_NEAR (rigtest::decibels (chainGain (650.0)), 4.0, 0.03);
    host.set (ids::postEqMid, 0.0f);
    host.set (ids::postEqHigh, 100.0f);
    EXPECT_NEAR (rigtest::decibels (chainGain (100.0)), -1.0, 0.05);
    host.set (ids::postEqHigh, 0.0f);
    host.set (ids::postEqLow, -100.0f);
    EXPECT_NEAR (rigtest::decibels (chainGain (5000.0)), 0.0, 0.05);
    host.set (ids::postEqLow, 0.0f);
}

TEST_F (RigChainTest, GainsAndMixesRampWithoutZipperSteps)
{
    ASSERT_TRUE (loadModel (Rig::pedal, identityModel()));
    ASSERT_TRUE (loadModel (Rig::amp, identityModel()));
    prepare();
    settle();

    // A jump of 12 dB would make one step about 3 times the sine's own largest step. The
    // mixes are moved with the pedal at +12 dB, so that wet and dry differ.
    struct Case
    {
        juce::String id;
        float from, to;
        float pedalGain;
        double largerGain;
    };

    // The bypasses cross-fade too: with the pedal at +12 dB the bypassed signal differs.
    const double g12 = std::pow (10.0, 12.0 / 20.0);
    const Case cases[] = {
        { ids::in, 0.0f, 12.0f, 0.0f, g12 },
        { ids::out, 12.0f, 0.0f, 0.0f, g12 },
        { ids::pedalGain, 0.0f, 12.0f, 0.0f, g12 },
        { ids::namGain, 12.0f, 0.0f, 0.0f, g12 },
        { ids::pedalMix, 100.0f, 0.0f, 12.0f, g12 },
        { ids::mix, 100.0f, 0.0f, 12.0f, g12 },
        { ids::pedalBypass, 0.0f, 1.0f, 12.0f, g12 },
        { ids::power, 0.0f, 1.0f, 12.0f, g12 },
        { ids::postEqMid, 0.0f, 100.0f, 0.0f, 1.6 },
    };

    for (const auto& c : cases)
    {
        host.set (ids::pedalGain, c.pedalGain);
        host.set (c.id, c.from);
        const double ratio = zipperRatio ([&] { host.set (c.id, c.to); }, c.largerGain);
        EXPECT_LT (ratio, 1.05) << c.id;
        host.set (c.id, c.id == ids::pedalMix || c.id == ids::mix ? 100.0f : 0.0f);
        host.set (ids::pedalGain, 0.0f);
    }

    // Muting ramps as well.
    const double muteRatio = zipperRatio ([&] { rig->setOutputMuted (true); }, 1.0);
    EXPECT_LT (muteRatio, 1.05);
    rig->setOutputMuted (false);
}

TEST_F (RigChainTest, ImpulseResponseGainsJumpByDesign)
{
    ASSERT_TRUE (rig->getCabImpulseAccess().loadImpulseResponseData (unitImpulseResponse(), "cab", {}).success);
    prepare();

    // The response's gain is applied without a ramp: a 12 dB jump shows as one large step.
    host.set (ids::irGain, 0.0f);
    const double ratio = zipperRatio ([&] { host.set (ids::irGain, 12.0f); }, std::pow (10.0, -12.0 / 20.0) * std::pow (10.0, 12.0 / 20.0));
    EXPECT_GT (ratio, 1.5);
    host.set (ids::irGain, 0.0f);
}

TEST_F (RigChainTest, PowerPassesTheAlignedDryInputAndKeepsTheMeterAndMute)
{
    ASSERT_TRUE (loadModel (Rig::amp, identityModel (48000.0, 30)));
    prepare();
    settle (200);
    host.set (ids::namGain, 6.0f);
    rig->refreshFromParameters();
    ASSERT_EQ (rig->getLatencySamples(), 30);

    host.set (ids::power, 1.0f);
    render (std::vector<double> (1920, 0.0)); // 40 ms: the 20 ms power fade is over
    rig->getInputMeter().takeSnapshot();

    std::vector<double> input (512, 0.0);
    input[10] = 0.5;
    const auto output = render (input);
    EXPECT_EQ (peakIndex (output), 40);
    EXPECT_DOUBLE_EQ (output[40], 0.5); // the dry input, not the amp at +6 dB
    EXPECT_NEAR (rig->getInputMeter().takeSnapshot().peak0, 0.5f, 1e-6);

    // Muting ramps to silence over 20 ms, also while the rig is off.
    rig->setOutputMuted (true);
    const auto muted = render (sine (1000.0, fs, 2880, 0.25));
    EXPECT_GT (largestStep (muted, 0, 200), 0.0);
    EXPECT_EQ (rms (muted, 960, 2880), 0.0);
    EXPECT_LT (largestStep (muted, 0, 2880), 1.01 * largestStep (sine (1000.0, fs, 2880, 0.25), 0, 2880));
    rig->setOutputMuted (false);
    host.set (ids::power, 0.0f);
    host.set (ids::namGain, 0.0f);
}

TEST_F (RigChainTest, TwoChannelBuffersGateAndFilterBothButSlotsUseChannelZero)
{
    ASSERT_TRUE (loadModel (Rig::amp, identityModel()));
    prepare();
    host.set (ids::gate, -40.0f);
    host.set (ids::postEqMid, 100.0f);
    host.set (ids::namGain, 6.0f);
    rig->refreshFromParameters();

    // Channel 0 alone would be gated (0.001 is below the close level); channel 1 keeps
    // the gate open for both.
    const auto left = sine (650.0, fs, 24000, 0.001);
    const auto right = sine (650.0, fs, 24000, 0.25);
    std::vector<double> outLeft, outRight;
    juce::AudioBuffer<double> stereo (2, 64);

    for (int start = 0; start < 24000; start += 64)
    {
        for (int n = 0; n < 64; ++n)
        {
            stereo.setSample (0, n, left[(size_t) (start + n)]);
            stereo.setSample (1, n, right[(size_t) (start + n)]);
        }

        rig->processBlock (stereo, true);

        for (int n = 0; n < 64; ++n)
        {
            outLeft.push_back (stereo.getSample (0, n));
            outRight.push_back (stereo.getSample (1, n));
        }
    }

    // The post-EQ's +4 dB at 650 Hz on both; the amp's +6 dB on channel 0 only.
    EXPECT_NEAR (decibels (rms (outRight, 12000, 24000) / rms (right, 12000, 24000)), 4.0, 0.05);
    EXPECT_NEAR (decibels (rms (outLeft, 12000, 24000) / rms (left, 12000, 24000)), 10.0, 0.05);

    host.set (ids::gate, -64.0f);
    host.set (ids::postEqMid, 0.0f);
    host.set (ids::namGain, 0.0f);
}

} // namespace
