// What strict plug-in validators put a plug-in through: repeated preparation at changing
// rates and block sizes, every parameter swept while processing, the state saved and
// restored while the audio thread runs, and silence, denormals and full-scale noise.

#include "BackgroundAudio.h"
#include "HostSignals.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace hosttest
{
namespace
{

// A rig that processes in every slot kind: a colouring amp model, a pedal model at
// another rate (resampled at most host rates) and a short cab model.
juce::ValueTree fullRig()
{
    return makePluginState ({}, { colouringModel (ampSlot), delayModel (pedalSlot, 44100.0, 4), delayModel (cabSlot, 48000.0, 2) });
}

TEST (HostValidation, SurvivesRepeatedPreparationAtChangingRatesAndBlockSizes)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    restorePluginState (*instance, fullRig());

    struct Setup
    {
        double rate;
        int blockSize;
        Precision precision;
    };

    const Setup setups[] = {
        { 44100.0, 64, Precision::singlePrecision },   { 96000.0, 4096, Precision::doublePrecision },
        { 48000.0, 1, Precision::singlePrecision },    { 22050.0, 512, Precision::doublePrecision },
        { 192000.0, 128, Precision::singlePrecision }, { 88200.0, 33, Precision::doublePrecision },
        { 44100.0, 4096, Precision::singlePrecision }, { 48000.0, 480, Precision::doublePrecision },
    };

    for (int round = 0; round < 2; ++round)
    {
        for (const auto& setup : setups)
        {
            SCOPED_TRACE (juce::String (setup.rate) + " Hz, blocks of " + juce::String (setup.blockSize));
            prepare (*instance, setup.rate, setup.blockSize, setup.precision);

            // A host may prepare twice without releasing in between.
            if (round == 1)
                prepare (*instance, setup.rate, setup.blockSize, setup.precision);

            // Long enough to come out behind the latency: at 22050 Hz the three resampled
            // slots together delay the sound by more than 60 ms.
            const auto output = render (*instance, noise ((size_t) (0.2 * setup.rate), 0.3), setup.blockSize);
            EXPECT_TRUE (allFinite (output));
            EXPECT_GT (peakMagnitude (output), 1.0e-3) << "the rig still plays";
            instance->releaseResources();
        }
    }
}

// Host automation between blocks, every parameter from 0 to 1 in small steps and back to
// its default, with every slot playing.
TEST (HostValidation, EveryParameterSweptWhileProcessingGivesFiniteOutput)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    restorePluginState (*instance, fullRig());
    prepare (*instance, 48000.0, 64);

    const auto input = noise (64 * 40, 0.5);

    for (auto* parameter : instance->getParameters())
    {
        SCOPED_TRACE (parameter->getName (128));
        std::vector<double> output;

        for (int step = 0; step <= 40; ++step)
        {
            parameter->setValueNotifyingHost ((float) step / 40.0f);
            const auto block = render (*instance, std::vector<double> (input.begin() + (step % 40) * 64, input.begin() + (step % 40 + 1) * 64), 64);
            output.insert (output.end(), block.begin(), block.end());
        }

        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        const auto settled = render (*instance, input, 64);

        EXPECT_TRUE (allFinite (output));
        EXPECT_TRUE (allFinite (settled));
    }

    // Every parameter at its top and then at its bottom at once.
    for (float corner : { 1.0f, 0.0f })
    {
        for (auto* parameter : instance->getParameters())
            parameter->setValueNotifyingHost (corner);

        EXPECT_TRUE (allFinite (render (*instance, noise (9600, 1.0), 64))) << "every parameter at " << corner;
    }
}

// A host saving its project and the user switching presets while the audio thread runs:
// every block stays finite, and the last restore is what the plug-in ends up holding.
TEST (HostValidation, StateSavedAndRestoredWhileProcessing)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    prepare (*instance, 48000.0, 128);

    const auto first = makePluginState ({ { "out", -3.0f } }, { colouringModel (ampSlot) });
    const auto second = makePluginState ({ { "out", 2.0f }, { "postEqMid", 40.0f } },
                                         { delayModel (ampSlot, 44100.0, 8), delayModel (cabSlot, 48000.0, 1) });
    {
        BackgroundAudio audio (*instance, 128);

        for (int round = 0; round < 12; ++round)
        {
            restorePluginState (*instance, round % 2 == 0 ? first : second);
            audio.waitForBlocks (round % 3 == 0 ? 1 : 20); // sometimes right into the transition
            EXPECT_TRUE (savedPluginState (*instance).hasType ("PluginState"));
        }

        restorePluginState (*instance, second);
        EXPECT_TRUE (pumpUntil ([&] {
            const auto saved = savedPluginState (*instance);
            return modelNameIn (saved, ampSlot) == "Delay 8 at 44100" && modelNameIn (saved, cabSlot) == "Delay 1 at 48000";
        }, 10000)) << savedPluginState (*instance).toXmlString();

        audio.waitForBlocks (50);
        EXPECT_EQ (audio.nonFiniteSamples(), 0u);
    }

    const auto saved = savedPluginState (*instance);
    EXPECT_NEAR (parameterIn (saved, "out"), 2.0, 1.0e-4);
    EXPECT_NEAR (parameterIn (saved, "postEqMid"), 40.0, 1.0e-4);
}

class HostSignalsAtTheEdges : public testing::TestWithParam<Precision>
{
protected:
    std::unique_ptr<Instance> preparedRig()
    {
        auto instance = createInstance();
        if (instance != nullptr)
        {
            restorePluginState (*instance, fullRig());
            prepare (*instance, 48000.0, 256, GetParam());
        }
        return instance;
    }
};

TEST_P (HostSignalsAtTheEdges, SilenceStaysQuietAndClean)
{
    auto instance = preparedRig();
    ASSERT_NE (instance, nullptr);

    const auto output = render (*instance, std::vector<double> (96000, 0.0), 256);
    EXPECT_TRUE (allFinite (output));
    EXPECT_EQ (countSubnormals (output, GetParam()), 0u);
    EXPECT_LT (peakMagnitude (output, 72000), 1.0e-3) << "a model's offset is blocked within a second";
}

TEST_P (HostSignalsAtTheEdges, DenormalInputLeavesNoDenormalsInTheOutput)
{
    auto instance = preparedRig();
    ASSERT_NE (instance, nullptr);

    const auto output = render (*instance, denormals (48000, GetParam()), 256);
    EXPECT_TRUE (allFinite (output));
    EXPECT_EQ (countSubnormals (output, GetParam()), 0u);
}

TEST_P (HostSignalsAtTheEdges, FullScaleNoiseStaysFiniteAndBounded)
{
    auto instance = preparedRig();
    ASSERT_NE (instance, nullptr);

    const auto output = render (*instance, noise (48000, 1.0, 5), 256);
    EXPECT_TRUE (allFinite (output));
    EXPECT_LT (peakMagnitude (output), 100.0);

    // The same with every gain at +24 dB.
    for (const char* name : { "Input Gain", "Amp Out", "Pedal Out", "Cab Out", "Output Gain" })
        if (auto* parameter = findParameter (*instance, name))
            parameter->setValueNotifyingHost (1.0f);

    EXPECT_TRUE (allFinite (render (*instance, noise (48000, 1.0, 6), 256)));
}

INSTANTIATE_TEST_SUITE_P (Precisions, HostSignalsAtTheEdges,
                          testing::Values (Precision::singlePrecision, Precision::doublePrecision),
                          [] (const testing::TestParamInfo<Precision>& info) {
                              return std::string (info.param == Precision::doublePrecision ? "Double" : "Single");
                          });

} // namespace
} // namespace hosttest
