// Presets with the real plug-in: a preset saved from one instance and loaded into a fresh
// one reproduces its sound, and the plug-in window's menu follows the preset session of a
// restored project, trusting only paths of real preset files.

#include "../plugin/PluginTestFixture.h"

#include "plugin/editor/PluginEditor.h"
#include "presets/PresetDialogs.h"
#include "presets/PresetFileFormat.h"
#include "rig/ParameterIds.h"

namespace plugintest
{
namespace
{

namespace ids = Karvo::Pelorin::ParameterIds;

class PresetRoundTrip : public PluginTest
{
protected:
    PresetRoundTrip()
    {
        BrixPresetMenu::PresetDialogs::setWarningHookForTesting ([this] (const juce::String& t, const juce::String&, juce::Component*) {
            warnings.add (t);
        });
    }

    ~PresetRoundTrip() override { BrixPresetMenu::PresetDialogs::setWarningHookForTesting ({}); }

    static Karvo::Pelorin::PelorinPresetMenu& menuOf (juce::AudioProcessorEditor& editor)
    {
        return dynamic_cast<PluginEditor&> (editor).getPresetMenu();
    }

    juce::File presetFolder() const { return settingsFolder.getChildFile ("Presets"); }

    juce::StringArray warnings;
};

TEST_F (PresetRoundTrip, aPresetLoadedIntoAFreshInstanceReproducesTheSound)
{
    // Instance A: every slot loaded through the access adapters, some knobs turned.
    prepare();
    ASSERT_TRUE (loadDirectly (Rig::pedal, delayModel (5)));
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (11)));
    ASSERT_TRUE (processor->getCabImpulseAccess().loadImpulseResponseData (impulseWav (7), "cab.wav", {}).success);
    ASSERT_TRUE (settle());
    setParameter (ids::out, -4.0f);
    setParameter (ids::postEqLow, 3.0f);
    setParameter (ids::pedalMix, 60.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editorA (processor->createEditorIfNeeded());
    const auto file = presetFolder().getChildFile ("Round Trip");
    ASSERT_TRUE (menuOf (*editorA).writePresetFile (file));
    const auto saved = file.getSiblingFile ("Round Trip.pelorinpreset");
    ASSERT_TRUE (saved.existsAsFile());
    ASSERT_TRUE (settle());

    // What the file holds: the state without the session nodes.
    const auto tree = BrixPresetMenu::PresetFileFormat::readPresetTree (saved);
    EXPECT_TRUE (tree.hasType ("PluginState"));
    EXPECT_FALSE (tree.getChildWithName ("KarvoTuner").isValid());
    EXPECT_FALSE (tree.getChildWithName ("PelorinPresetSession").isValid());
    EXPECT_TRUE (tree.getChildWithName ("extdsp_PedalNeuralAmpLoader").isValid());
    EXPECT_TRUE (tree.getChildWithName ("CabImpulseLoader").isValid());

    // Instance B, fresh, with its window open: the preset through its menu.
    auto other = std::make_unique<PluginProcessor> (executortest::ordinaryThreads (1));
    other->prepareToPlay (sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editorB (other->createEditorIfNeeded());
    bool loaded = false;
    menuOf (*editorB).processLoadCurrentStateFromPreset (saved, true, [&] (bool ok, juce::File) { loaded = ok; });
    ASSERT_TRUE (loaded);
    EXPECT_EQ (menuOf (*editorB).getDisplayedPresetName(), "Round Trip");
    auto& rigB = other->getRig (other->getActiveRigIndex());
    ASSERT_TRUE (pumpUntil ([&] { return rigB.isFullyLoaded() && ! other->isTransitionActive(); }));
    EXPECT_FLOAT_EQ (other->getParameters().getRawParameterValue (ids::out)->load(), -4.0f);

    // Once loads, the 20 ms ramps and the 2 Hz DC blockers have settled (A has played
    // before), both play the same.
    const auto warmUp = noiseSignal (96000, 0.3, 7);
    renderThrough (*processor, warmUp, blockSize);
    renderThrough (*other, warmUp, blockSize);
    pumpFor (20);
    const auto input = noiseSignal (9600, 0.3, 11);
    const auto outA = renderThrough (*processor, input, blockSize);
    const auto outB = renderThrough (*other, input, blockSize);

    double largestDifference = 0.0, largestChange = 0.0;
    for (size_t n = 0; n < input.size(); ++n)
    {
        largestDifference = std::max (largestDifference, std::abs (outA[n] - outB[n]));
        largestChange = std::max (largestChange, std::abs (outA[n] - input[n]));
    }

    EXPECT_LT (largestDifference, 1.0e-5);
    EXPECT_GT (largestChange, 0.05) << "the rig changes the sound, so equal outputs mean equal rigs";

    editorB.reset();
    other->releaseResources();
    other.reset();
    editorA.reset();
    pumpFor (5);
}

TEST_F (PresetRoundTrip, theWindowsMenuFollowsARestoredProjectAndTrustsOnlyPresetFiles)
{
    presetFolder().createDirectory();
    const auto real = presetFolder().getChildFile ("Real.pelorinpreset");
    ASSERT_TRUE (BrixPresetMenu::PresetFileFormat::writePresetTree (real, juce::ValueTree ("PluginState")));
    const auto fake = presetFolder().getChildFile ("Fake.pelorinpreset");
    fake.replaceWithText ("not a preset at all");

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto& menu = menuOf (*editor);
    EXPECT_EQ (menu.getParentComponent(), editor.get());
    EXPECT_EQ (menu.getY(), PluginEditor::presetMenuTop);

    // For a person to look at: the window with its menu at the top.
    const auto snapshots = juce::File (PELORIN_PRESET_SNAPSHOT_DIR);
    snapshots.createDirectory();
    const auto window = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (window, *snapshots.getChildFile ("plugin-window.png").createOutputStream()));

    const auto restoreWithSession = [&] (const juce::File& recorded, bool modified) {
        auto state = savedState();
        state.removeChild (state.getChildWithName ("PelorinPresetSession"), nullptr);
        state.appendChild (juce::ValueTree ("PelorinPresetSession")
                               .setProperty ("loadedPresetFilePath", recorded.getFullPathName(), nullptr)
                               .setProperty ("loadedPresetWasModified", modified, nullptr),
                           nullptr);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        pumpFor (5);
    };

    restoreWithSession (real, true);
    EXPECT_EQ (menu.getCurrentPresetFile(), real);
    EXPECT_EQ (menu.getDisplayedPresetName(), "Real*");

    restoreWithSession (fake, true);
    EXPECT_EQ (menu.getCurrentPresetFile(), juce::File());
    EXPECT_EQ (menu.getDisplayedPresetName(), "PRESETS");
    auto& session = processor->getPresetSessionState();
    EXPECT_TRUE (session.loadedPresetFilePath.isEmpty());
    EXPECT_FALSE (session.loadedPresetWasModified);

    editor.reset();
    pumpFor (5);
}

} // namespace
} // namespace plugintest
