// Audio through the hosted plug-in: the bus layouts it accepts and refuses, and
// processing at the common rates with blocks of 1 to 4096 frames in single and double
// precision.

#include "HostSignals.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace hosttest
{
namespace
{

using Layout = juce::AudioProcessor::BusesLayout;

Layout layoutOf (juce::AudioChannelSet input, juce::AudioChannelSet output)
{
    Layout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

TEST (HostLayouts, MonoInMonoOutIsTheOnlyLayoutAVst3HostGets)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getBusesLayout(), monoLayout()) << "the default layout";
    EXPECT_EQ (instance->getTotalNumInputChannels(), 1);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 1);
    EXPECT_TRUE (instance->checkBusesLayoutSupported (monoLayout()));

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const std::pair<const char*, Layout> refused[] = {
        { "stereo in, stereo out", layoutOf (stereo, stereo) },
        { "mono in, stereo out (only the standalone application plays in stereo)", layoutOf (mono, stereo) },
        { "stereo in, mono out", layoutOf (stereo, mono) },
    };

    for (const auto& [description, layout] : refused)
    {
        SCOPED_TRACE (description);
        EXPECT_FALSE (instance->checkBusesLayoutSupported (layout));
        EXPECT_FALSE (instance->setBusesLayout (layout));
        EXPECT_EQ (instance->getBusesLayout(), monoLayout()) << "a refused layout leaves the plug-in as it was";
    }
}

// A VST3 host may switch buses off whatever the plug-in accepts; JUCE's client then runs
// the processor in its own layout with silence on the switched-off input.
TEST (HostLayouts, ASwitchedOffInputIsHeardAsSilence)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->setBusesLayout (layoutOf (juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono())));
    prepare (*instance, 48000.0, 512);

    const auto output = render (*instance, sine (48000.0, 440.0, 0.2), 512);
    EXPECT_TRUE (allFinite (output));
    EXPECT_EQ (peakMagnitude (output), 0.0);
}

TEST (HostLayouts, ReportsTheHostFacingProperties)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Pelorin");
    EXPECT_TRUE (instance->supportsDoublePrecisionProcessing());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());

    const auto description = instance->getPluginDescription();
    EXPECT_EQ (description.manufacturerName, "Korvel");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Fx|Fx|Guitar");
    EXPECT_FALSE (description.isInstrument);
}

struct RateAndPrecision
{
    double sampleRate;
    Precision precision;
};

std::string nameOf (const testing::TestParamInfo<RateAndPrecision>& info)
{
    return std::to_string ((int) info.param.sampleRate)
           + (info.param.precision == Precision::doublePrecision ? "_double" : "_single");
}

class HostProcessing : public testing::TestWithParam<RateAndPrecision>
{
protected:
    std::unique_ptr<Instance> preparedInstance (const std::vector<SlotModel>& models = {})
    {
        auto instance = createInstance (GetParam().sampleRate, maximumBlock);
        if (instance == nullptr)
            return nullptr;

        if (! models.empty())
            restorePluginState (*instance, makePluginState ({}, models));

        prepare (*instance, GetParam().sampleRate, maximumBlock, GetParam().precision);
        return instance;
    }

    static constexpr int maximumBlock = 4096;
};

// Sizes a host may use in one session, from single frames to the largest block.
const std::vector<int> mixedBlockSizes { 1, 4096, 7, 64, 511, 2, 1024, 333, 4096, 3, 128, 4095, 1 };

// With no model loaded and every parameter at its default the rig is transparent: the
// host gets its signal back, up to the two 2 Hz DC blockers' phase shift at 1 kHz.
TEST_P (HostProcessing, AnEmptyRigReturnsTheSignalAtEveryBlockSize)
{
    const double rate = GetParam().sampleRate;
    const auto input = sine (rate, 1000.0, 0.5);

    for (const auto& blocks : { std::vector<int> { 1 }, std::vector<int> { 64 }, std::vector<int> { 4096 }, mixedBlockSizes })
    {
        SCOPED_TRACE ("first block size " + std::to_string (blocks.front()) + ", " + std::to_string (blocks.size()) + " sizes");
        auto instance = preparedInstance();
        ASSERT_NE (instance, nullptr);

        const auto output = render (*instance, input, blocks);
        ASSERT_EQ (output.size(), input.size());
        EXPECT_TRUE (allFinite (output));
        EXPECT_LT (maxDifference (output, input, (size_t) (0.1 * rate)), 5.0e-3);
        instance->releaseResources();
    }
}

// A model that colours the sound, at the model's own rate or resampled around it: the
// output does not depend on how the host cuts the signal into blocks.
TEST_P (HostProcessing, AModelSoundsTheSameWhateverTheBlockSizes)
{
    const auto input = noise ((size_t) (0.4 * GetParam().sampleRate), 0.3);
    auto steady = preparedInstance ({ colouringModel (ampSlot) });
    auto mixed = preparedInstance ({ colouringModel (ampSlot) });
    ASSERT_NE (steady, nullptr);
    ASSERT_NE (mixed, nullptr);

    const auto reference = render (*steady, input, 4096);
    const auto output = render (*mixed, input, mixedBlockSizes);

    EXPECT_TRUE (allFinite (output));
    EXPECT_GT (peakMagnitude (reference), 1.0e-3) << "the model makes sound";
    EXPECT_GT (maxDifference (reference, input), 1.0e-2) << "the model changes the sound";
    EXPECT_LT (maxDifference (output, reference), 1.0e-5);
}

INSTANTIATE_TEST_SUITE_P (RatesAndPrecisions, HostProcessing,
                          testing::Values (RateAndPrecision { 44100.0, Precision::singlePrecision },
                                           RateAndPrecision { 48000.0, Precision::singlePrecision },
                                           RateAndPrecision { 96000.0, Precision::singlePrecision },
                                           RateAndPrecision { 44100.0, Precision::doublePrecision },
                                           RateAndPrecision { 48000.0, Precision::doublePrecision },
                                           RateAndPrecision { 96000.0, Precision::doublePrecision }),
                          nameOf);

// The plug-in works in double precision inside; single and double precision hosts hear
// the same thing, up to the float conversion at the edges.
TEST (HostPrecision, SingleAndDoublePrecisionSoundAlike)
{
    const auto input = noise (24000, 0.3);
    std::vector<double> outputs[2];

    for (int index = 0; index < 2; ++index)
    {
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        restorePluginState (*instance, makePluginState ({}, { colouringModel (ampSlot) }));
        prepare (*instance, 48000.0, 512, index == 0 ? Precision::singlePrecision : Precision::doublePrecision);
        EXPECT_EQ (instance->getProcessingPrecision(), index == 0 ? Precision::singlePrecision : Precision::doublePrecision);
        outputs[index] = render (*instance, input, 512);
    }

    EXPECT_GT (peakMagnitude (outputs[1]), 1.0e-3);
    EXPECT_LT (maxDifference (outputs[0], outputs[1]), 1.0e-4);
}

} // namespace
} // namespace hosttest
