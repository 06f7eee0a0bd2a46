// Presets with the real plug-in: a preset saved from one instance whose slots were loaded
// through the window's controller, and loaded into a fresh one, reproduces its sound and
// the controller's records of the slots; the plug-in window's menu follows the preset
// session of a restored project, trusting only paths of real preset files.

#include "tests/loader/ImpulseResponseFiles.h"
#include "tests/plugin/PluginTestFixture.h"

#include "library/LocalLibrary.h"
#include "plugin/StateXmlReader.h"
#include "plugin/editor/PluginEditor.h"
#include "presets/PresetDialogs.h"
#include "presets/PresetFileFormat.h"
#include "rig/ParameterIds.h"
#include "service/Controller.h"

namespace presetstest
{

using namespace plugintest;

namespace
{

namespace ids = Karvo::Pelorin::ParameterIds;
using Karvo::Pelorin::Tone3000::LoadedAssetSelections;
using Karvo::Pelorin::Tone3000::LoadedAssetSlot;
using Karvo::Pelorin::Tone3000::LoadedSlotSelection;
using Karvo::Pelorin::Tone3000::Model;
using Karvo::Pelorin::Tone3000::buildLocalPack;
using Karvo::Pelorin::Tone3000::localTargetForSlot;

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

    // A prepared processor whose playing rig holds the amp model delayModel (0) and `cab`.
    void startWithAmpAndCab (const juce::MemoryBlock& cab)
    {
        prepare();
        ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (0)));
        ASSERT_TRUE (processor->getCabImpulseAccess().loadImpulseResponseData (cab, "cab", {}).success);
        ASSERT_TRUE (pumpUntil ([&] { return isIdle() && activeRig().getCabImpulseAccess().hasImpulseResponse() && activeRig().isFullyLoaded(); }));
    }

    // The slots were loaded without the browser: a preset's records must name them, or the
    // open window's browser node would make the restore keep neither.
    juce::ValueTree savedStateNamingBothSlots()
    {
        auto state = savedState();
        EXPECT_TRUE (state.getChildWithName ("CabImpulseLoader").isValid());
        state.removeChild (state.getChildWithName ("Tone3000Browser"), nullptr);
        state.appendChild (juce::ValueTree ("Tone3000Browser")
                               .setProperty ("currentNamFileName", "amp.nam", nullptr)
                               .setProperty ("currentIrFileName", "cab.wav", nullptr),
                           nullptr);
        return state;
    }

    juce::StringArray warnings;
};

// One slot's asset for the round trip: a model (".nam") or an impulse response (".wav")
// whose delay makes each slot's part of the sound its own, loaded either as a single file
// or as the selection of a local pack folder (which then holds one more model).
struct SlotAsset
{
    LoadedAssetSlot slot;
    const char* fileName;
    int delay;
    bool fromPack;

    bool isImpulse() const { return juce::String (fileName).endsWithIgnoreCase (".wav"); }
    juce::MemoryBlock bytes() const { return isImpulse() ? impulseWav (delay) : delayModel (delay); }
};

struct RoundTripCase
{
    const char* name;
    std::array<SlotAsset, 3> assets;
};

// The pedal and cab slots each take a model in one row and an impulse response in the other.
const RoundTripCase roundTripCases[] {
    { "pedalModelAmpFromAPackCabImpulse",
      { { { LoadedAssetSlot::pedal, "Drive.nam", 5, false },
          { LoadedAssetSlot::amp, "Crunch.nam", 11, true },
          { LoadedAssetSlot::cab, "Room.wav", 7, false } } } },
    { "pedalImpulseAmpCabModel",
      { { { LoadedAssetSlot::pedal, "Body.wav", 3, false },
          { LoadedAssetSlot::amp, "Clean.nam", 9, false },
          { LoadedAssetSlot::cab, "Box.nam", 4, true } } } },
};

// The controller's last report of what the slots hold.
struct SelectionWatcher : Karvo::Pelorin::Tone3000::Controller::LoadedAssetListener
{
    void onLoadedAssetChanged (const LoadedAssetSelections& selections) override { latest = selections; }
    LoadedAssetSelections latest;
};

const LoadedSlotSelection& selectionOf (const LoadedAssetSelections& selections, LoadedAssetSlot slot)
{
    return slot == LoadedAssetSlot::pedal ? selections.pedal : slot == LoadedAssetSlot::amp ? selections.amp : selections.cab;
}

Rig::ModelSlot modelSlotOf (LoadedAssetSlot slot)
{
    return slot == LoadedAssetSlot::pedal ? Rig::pedal : slot == LoadedAssetSlot::amp ? Rig::amp : Rig::cab;
}

// What the playing rig's slot holds: the model's bytes, or the impulse response's.
juce::MemoryBlock playedBytes (PluginProcessor& processor, const SlotAsset& asset)
{
    if (asset.isImpulse())
    {
        auto& access = asset.slot == LoadedAssetSlot::pedal ? processor.getPedalImpulseAccess() : processor.getCabImpulseAccess();
        return access.getCurrentImpulseResponse().bytes;
    }

    return juce::MemoryBlock (processor.getModelAccess (modelSlotOf (asset.slot)).getCurrentModel().data);
}

// The loader node a slot's asset is saved in, and the one of the other kind that must be gone.
std::pair<const char*, const char*> loaderNodesOf (const SlotAsset& asset)
{
    switch (asset.slot)
    {
        case LoadedAssetSlot::pedal:
            return asset.isImpulse() ? std::pair { "PedalImpulseLoader", "extdsp_PedalNeuralAmpLoader" }
                                     : std::pair { "extdsp_PedalNeuralAmpLoader", "PedalImpulseLoader" };
        case LoadedAssetSlot::cab:
            return asset.isImpulse() ? std::pair { "CabImpulseLoader", "extdsp_CabNeuralAmpLoader" }
                                     : std::pair { "extdsp_CabNeuralAmpLoader", "CabImpulseLoader" };
        case LoadedAssetSlot::amp:
        default:
            return { "extdsp_NeuralAmpLoader", "" };
    }
}

const char* recordPrefixOf (LoadedAssetSlot slot)
{
    return slot == LoadedAssetSlot::pedal ? "currentPedal" : slot == LoadedAssetSlot::amp ? "currentNam" : "currentIr";
}

class PresetRoundTripThroughController : public PresetRoundTrip, public ::testing::WithParamInterface<RoundTripCase>
{
protected:
    // Writes the asset's file (and, for a pack, the pack's other model) under the scratch folder.
    juce::File writeAsset (const SlotAsset& asset) const
    {
        auto folder = settingsFolder.getChildFile ("Assets");
        if (asset.fromPack)
        {
            folder = folder.getChildFile (juce::String (asset.fileName).upToLastOccurrenceOf (".", false, false) + " Pack");
            folder.createDirectory();
            folder.getChildFile ("A Spare.nam").replaceWithData (delayModel (2).getData(), delayModel (2).getSize());
        }

        folder.createDirectory();
        const auto file = folder.getChildFile (asset.fileName);
        const auto bytes = asset.bytes();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
};

TEST_P (PresetRoundTripThroughController, aPresetLoadedIntoAFreshInstanceReproducesTheSound)
{
    const auto& assets = GetParam().assets;

    // Instance A, with its window open: every slot loaded through the window's controller,
    // each load waited for as the controller reports it and then in the playing rig.
    prepare();
    std::unique_ptr<juce::AudioProcessorEditor> editorA (processor->createEditorIfNeeded());
    auto& controllerA = dynamic_cast<PluginEditor&> (*editorA).getController();
    SelectionWatcher watcherA;
    controllerA.addLoadedAssetListener (&watcherA);

    for (const auto& asset : assets)
    {
        SCOPED_TRACE (asset.fileName);
        const auto file = writeAsset (asset);
        const auto packFolder = asset.fromPack ? file.getParentDirectory() : juce::File();
        const auto packModels = asset.fromPack ? buildLocalPack (packFolder, localTargetForSlot (asset.slot)) : juce::Array<Model>();
        controllerA.loadLocalFileIntoSlot (asset.slot, file, packFolder, packModels);

        ASSERT_TRUE (pumpUntil ([&] { return selectionOf (watcherA.latest, asset.slot).summary.fileName == file.getFileName(); }, 20000));
        ASSERT_TRUE (settle());
        ASSERT_TRUE (playedBytes (*processor, asset) == asset.bytes()) << "the rig plays what the controller loaded";
        const auto& pack = selectionOf (watcherA.latest, asset.slot).pack;
        EXPECT_EQ (pack.hasPack, asset.fromPack);
        if (asset.fromPack)
        {
            EXPECT_EQ (pack.models.size(), 2);
            EXPECT_EQ (pack.selectedIndex, 1) << "the pack's spare model sorts first";
        }
    }

    setParameter (ids::out, -4.0f);
    setParameter (ids::postEqLow, 3.0f);
    setParameter (ids::pedalMix, 60.0f);

    // Saved through A's menu.
    const auto file = presetFolder().getChildFile ("Round Trip");
    ASSERT_TRUE (menuOf (*editorA).writePresetFile (file));
    const auto saved = file.getSiblingFile ("Round Trip.pelorinpreset");
    ASSERT_TRUE (saved.existsAsFile());
    ASSERT_TRUE (settle());

    // What the file holds: each slot's loader node and the controller's record of it, no
    // browser view and no session nodes.
    const auto tree = BrixPresetMenu::PresetFileFormat::readPresetTree (saved);
    EXPECT_TRUE (tree.hasType ("PluginState"));
    EXPECT_FALSE (tree.getChildWithName ("KarvoTuner").isValid());
    EXPECT_FALSE (tree.getChildWithName ("PelorinPresetSession").isValid());
    const auto records = tree.getChildWithName ("Tone3000Browser");
    ASSERT_TRUE (records.isValid());
    EXPECT_FALSE (records.hasProperty ("selectedSource"));

    for (const auto& asset : assets)
    {
        SCOPED_TRACE (asset.fileName);
        const auto [kept, dropped] = loaderNodesOf (asset);
        EXPECT_TRUE (tree.getChildWithName (kept).isValid());
        if (*dropped != 0)
        {
            EXPECT_FALSE (tree.getChildWithName (dropped).isValid());
        }
        EXPECT_EQ (records[juce::Identifier (juce::String (recordPrefixOf (asset.slot)) + "FileName")].toString(), asset.fileName);
    }

    // Instance B, fresh, with its window open: the preset through its menu.
    auto other = std::make_unique<PluginProcessor> (plugintest::ordinaryThreads (1));
    other->prepareToPlay (sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editorB (other->createEditorIfNeeded());
    bool loaded = false;
    menuOf (*editorB).processLoadCurrentStateFromPreset (saved, true, [&] (bool ok, juce::File) { loaded = ok; });
    ASSERT_TRUE (loaded);
    EXPECT_EQ (menuOf (*editorB).getDisplayedPresetName(), "Round Trip");
    auto& rigB = other->getRig (other->getActiveRigIndex());
    ASSERT_TRUE (pumpUntil ([&] { return rigB.isFullyLoaded() && ! other->isTransitionActive(); }, 20000));
    EXPECT_FLOAT_EQ (other->getParameters().getRawParameterValue (ids::out)->load(), -4.0f);

    // B plays the same assets, and B's controller took over A's records of them.
    const auto selectionsB = dynamic_cast<PluginEditor&> (*editorB).getController().getLoadedAssetSelections();
    for (const auto& asset : assets)
    {
        SCOPED_TRACE (asset.fileName);
        EXPECT_TRUE (playedBytes (*other, asset) == asset.bytes());
        const auto& a = selectionOf (watcherA.latest, asset.slot);
        const auto& b = selectionOf (selectionsB, asset.slot);
        EXPECT_EQ (b.summary.fileName, a.summary.fileName);
        EXPECT_EQ (b.summary.displayName, a.summary.displayName);
        EXPECT_EQ (b.pack.hasPack, a.pack.hasPack);
        EXPECT_EQ (b.pack.selectedIndex, a.pack.selectedIndex);
        EXPECT_EQ (b.pack.models.size(), a.pack.models.size());
    }

    // Saved again from B, the records are A's, to the last key.
    const auto again = presetFolder().getChildFile ("Again");
    ASSERT_TRUE (menuOf (*editorB).writePresetFile (again));
    const auto recordsAgain = BrixPresetMenu::PresetFileFormat::readPresetTree (again.withFileExtension ("pelorinpreset"))
                                  .getChildWithName ("Tone3000Browser");
    EXPECT_TRUE (recordsAgain.isEquivalentTo (records)) << records.toXmlString() << recordsAgain.toXmlString();

    // Once loads, the 20 ms ramps and the 2 Hz DC blockers have settled (A has played
    // before), both play the same.
    const auto warmUp = noiseSignal (96000, 0.3, 7);
    renderThrough (*processor, warmUp, blockSize);
    renderThrough (*other, warmUp, blockSize);
    ASSERT_TRUE (messagepump::pumpUntilSettled (20));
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

    controllerA.removeLoadedAssetListener (&watcherA);
    editorB.reset();
    other->releaseResources();
    other.reset();
    editorA.reset();
    EXPECT_TRUE (messagepump::pumpUntilSettled (20));
}

INSTANTIATE_TEST_SUITE_P (SlotKinds, PresetRoundTripThroughController, ::testing::ValuesIn (roundTripCases),
                          [] (const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string (info.param.name); });

TEST_F (PresetRoundTrip, theWindowsMenuFollowsARestoredProjectAndTrustsOnlyPresetFiles)
{
    presetFolder().createDirectory();
    const auto real = presetFolder().getChildFile ("Real.pelorinpreset");
    ASSERT_TRUE (BrixPresetMenu::PresetFileFormat::writePresetTree (real, juce::ValueTree ("PluginState")));
    const auto fake = presetFolder().getChildFile ("Fake.pelorinpreset");
    fake.replaceWithText ("not a preset at all");

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto& menu = menuOf (*editor);
    // The menu sits in the rig editor's header.
    EXPECT_EQ (menu.getParentComponent(), &dynamic_cast<PluginEditor&> (*editor).getAmpEditor());
    EXPECT_TRUE (menu.isVisible());

    // For a person to look at: the window with its menu at the top.
    const auto snapshots = juce::File (juce::String::fromUTF8 (PELORIN_PRESET_SNAPSHOT_DIR));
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
        ASSERT_TRUE (messagepump::pumpUntilSettled (20));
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
    EXPECT_TRUE (messagepump::pumpUntilSettled (20));
}

TEST_F (PresetRoundTrip, aPresetHoldingValuesThatAreNotFiniteKeepsTheCurrentValueOrTheSoundBefore)
{
    const auto goodCab = impulseWav (3);
    ASSERT_NO_FATAL_FAILURE (startWithAmpAndCab (goodCab));
    runAudio();
    setParameter (ids::out, -5.0f);
    auto base = savedStateNamingBothSlots();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto& menu = menuOf (*editor);

    // An XML preset, where every value is text, written by someone else's hand.
    const auto loadPreset = [&] (const juce::String& name, const juce::ValueTree& tree) {
        const auto file = presetFolder().getChildFile (name + ".pelorinpreset");
        EXPECT_TRUE (file.replaceWithText (tree.toXmlString()));
        bool loaded = false;
        menu.processLoadCurrentStateFromPreset (file, true, [&] (bool ok, juce::File) { loaded = ok; });
        EXPECT_TRUE (loaded);
        EXPECT_TRUE (settle());
    };
    const auto withValue = [] (juce::ValueTree tree, const juce::String& id, const juce::var& value) {
        for (auto child : tree.getChildWithName ("Parameters"))
            if (child.getProperty ("id").toString() == id)
                child.setProperty ("value", value, nullptr);

        return tree;
    };

    // A parameter that is not a number keeps its value; the preset's others apply.
    loadPreset ("Not A Number", withValue (withValue (base.createCopy(), ids::out, "nan"), ids::in, "-2"));
    EXPECT_FLOAT_EQ (parameterValue (ids::out), -5.0f);
    EXPECT_FLOAT_EQ (parameterValue (ids::in), -2.0f);
    EXPECT_TRUE (alerts.empty());

    // A response that is not finite fails the load: the sound before plays on.
    for (const auto& row : loadertest::nonFiniteResponses())
    {
        SCOPED_TRACE (row.label);
        alerts.clear();
        auto tree = base.createCopy();
        tree.getChildWithName ("CabImpulseLoader").setProperty ("data", juce::var (row.bytes), nullptr);
        loadPreset ("Broken Cab", tree);
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0].title, "Sound Load Failed");
        EXPECT_TRUE (processor->getCabImpulseAccess().getCurrentImpulseResponse().bytes == goodCab);
    }

    const auto out = renderThrough (*processor, noiseSignal (4800, 0.3), blockSize);
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (double v) { return std::isfinite (v); }));
    EXPECT_GT (peakOf (out, 2400), 0.01); // through the cab response at -12 dB, "out" at -5 and "in" at -2

    editor.reset();
    EXPECT_TRUE (messagepump::pumpUntilSettled (20));
}

// A binary preset cut short (a sync tool rewriting it in place) used to load as a smaller
// preset, and one naming a property that a project's XML cannot hold loaded and left the
// project unable to restore. Both fail now; the sound and the project stay as they were.
TEST_F (PresetRoundTrip, aBinaryPresetCutShortOrNamingWhatAProjectCannotHoldFailsAndChangesNothing)
{
    const auto cab = impulseWav (3);
    ASSERT_NO_FATAL_FAILURE (startWithAmpAndCab (cab));

    // The preset's cab node comes last.
    auto base = savedStateNamingBothSlots();
    const auto cabNode = base.getChildWithName ("CabImpulseLoader");
    base.removeChild (cabNode, nullptr);
    base.appendChild (cabNode, nullptr);

    const auto stream = BrixPresetMenu::PresetFileFormat::streamDataOf (base);
    const auto cabBytes = BrixPresetMenu::PresetFileFormat::streamDataOf (cabNode).getSize();
    const auto withParameterNamed = [&] (const char* name) {
        auto tree = base.createCopy();
        tree.getChildWithName ("Parameters").setProperty (juce::Identifier (juce::String::fromUTF8 (name)), 1, nullptr);
        return BrixPresetMenu::PresetFileFormat::streamDataOf (tree);
    };

    const struct { const char* name; juce::MemoryBlock bytes; } presets[] = {
        { "Cut Before The Cab", juce::MemoryBlock (stream.getData(), stream.getSize() - cabBytes) },
        { "Name With A Space", withParameterNamed ("a b") },
        { "Name Not UTF-8", withParameterNamed ("\xED\xA0\x80") },
    };

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto& menu = menuOf (*editor);
    presetFolder().createDirectory();

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        const auto file = presetFolder().getChildFile (juce::String (preset.name) + ".pelorinpreset");
        ASSERT_TRUE (file.replaceWithData (preset.bytes.getData(), preset.bytes.getSize()));

        bool reported = true;
        menu.processLoadCurrentStateFromPreset (file, true, [&] (bool ok, juce::File) { reported = ok; });
        EXPECT_TRUE (settle());
        EXPECT_FALSE (reported);
        EXPECT_EQ (modelIn (activeRig(), Rig::amp), delayModel (0));
        EXPECT_TRUE (processor->getCabImpulseAccess().getCurrentImpulseResponse().bytes == cab);

        juce::MemoryBlock project;
        processor->getStateInformation (project);
        EXPECT_TRUE (Karvo::Pelorin::StateXmlReader::readBinaryState (project.getData(), (int) project.getSize()).isValid())
            << "the project saved next would not restore";
    }

    editor.reset();
    EXPECT_TRUE (messagepump::pumpUntilSettled (20));
}

} // namespace
} // namespace presetstest
