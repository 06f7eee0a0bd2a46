// The plug-in state through the host: what a save holds, and a second instance restored
// from it that sounds exactly like the first.

#include "HostSignals.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace hosttest
{
namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// Host-side changes of a few parameters (normalised values).
void changeParameters (Instance& instance)
{
    const std::pair<const char*, float> changes[] = {
        { "Input Gain", 0.6f }, { "Output Gain", 0.4f }, { "Post EQ Low", 0.8f },
        { "Post EQ High", 0.3f }, { "Mix", 0.85f }, { "Gate", 0.1f },
    };

    for (const auto& [name, value] : changes)
        if (auto* parameter = findParameter (instance, name))
            parameter->setValueNotifyingHost (value);
}

TEST (HostState, ASaveHoldsParametersAssetsTunerAndPresetSessionInOrder)
{
    auto instance = createInstance (rate, blockSize);
    ASSERT_NE (instance, nullptr);
    const juce::String presetPath ("/home/player/Pelorin/Presets/Crunch.pelorin");
    restorePluginState (*instance, makePluginState ({}, { colouringModel (ampSlot), delayModel (cabSlot, rate, 3) }, 442.0, presetPath));
    prepare (*instance, rate, blockSize);
    changeParameters (*instance);
    render (*instance, noise (4800, 0.2), blockSize); // the host hands parameter changes over with audio

    const auto saved = savedPluginState (*instance);
    ASSERT_TRUE (saved.hasType ("PluginState")) << saved.toXmlString();

    juce::StringArray children;
    for (const auto& child : saved)
        children.add (child.getType().toString());
    EXPECT_EQ (children.joinIntoString (","),
               "Parameters,extdsp_NeuralAmpLoader,extdsp_CabNeuralAmpLoader,KarvoTuner,PelorinPresetSession");

    EXPECT_EQ (saved.getChildWithName ("Parameters").getNumChildren(), 19);
    EXPECT_NEAR (parameterIn (saved, "in"), -24.0 + 0.6 * 48.0, 0.01);
    EXPECT_NEAR (parameterIn (saved, "postEqLow"), 60.0, 0.01);
    EXPECT_NEAR (parameterIn (saved, "mix"), 85.0, 0.01);
    EXPECT_EQ (modelNameIn (saved, ampSlot), "A2 8 channels");
    EXPECT_EQ (modelNameIn (saved, cabSlot), "Delay 3 at 48000");
    EXPECT_DOUBLE_EQ ((double) saved.getChildWithName ("KarvoTuner").getProperty ("a4ReferenceHz"), 442.0);
    const auto session = saved.getChildWithName ("PelorinPresetSession");
    EXPECT_EQ (session.getProperty ("loadedPresetFilePath").toString(), presetPath);
    EXPECT_TRUE ((bool) session.getProperty ("loadedPresetWasModified"));
}

// A project saved while audio runs and reopened in a second instance: from the same
// starting point both produce the same output, sample for sample.
TEST (HostState, ASecondInstanceRestoredFromASaveSoundsTheSame)
{
    auto original = createInstance (rate, blockSize);
    ASSERT_NE (original, nullptr);
    restorePluginState (*original, makePluginState ({}, { colouringModel (ampSlot), delayModel (pedalSlot, rate, 5) }));
    prepare (*original, rate, blockSize);
    changeParameters (*original);
    render (*original, noise (24000, 0.3, 7), blockSize);

    juce::MemoryBlock project;
    original->getStateInformation (project);

    auto reopened = createInstance (rate, blockSize);
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (project.getData(), (int) project.getSize());
    prepare (*reopened, rate, blockSize);

    // The host restarts the original's audio, so both start from rest; it runs its message
    // loop meanwhile, where it hears of the reopened project's latency.
    original->releaseResources();
    prepare (*original, rate, blockSize);
    EXPECT_TRUE (pumpUntil ([&] { return reopened->getLatencySamples() == original->getLatencySamples(); }))
        << "reopened " << reopened->getLatencySamples() << ", original " << original->getLatencySamples();

    const auto input = noise (48000, 0.3, 11);
    const auto first = render (*original, input, blockSize);
    const auto second = render (*reopened, input, blockSize);

    EXPECT_GT (peakMagnitude (first), 1.0e-3);
    EXPECT_EQ (maxDifference (first, second), 0.0);
    EXPECT_EQ (savedPluginState (*reopened).toXmlString(), savedPluginState (*original).toXmlString());
}

// Data that is no plug-in state changes nothing.
TEST (HostState, DamagedDataChangesNothing)
{
    auto instance = createInstance (rate, blockSize);
    ASSERT_NE (instance, nullptr);
    restorePluginState (*instance, makePluginState ({ { "out", 6.0f } }, { colouringModel (ampSlot) }));
    const auto before = savedPluginState (*instance).toXmlString();

    const char garbage[] = "not a plug-in state at all";
    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (garbage, sizeof (garbage)).toBase64Encoding());
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (host, damaged);
    instance->setStateInformation (damaged.getData(), (int) damaged.getSize());

    EXPECT_EQ (savedPluginState (*instance).toXmlString(), before);
}

} // namespace
} // namespace hosttest
