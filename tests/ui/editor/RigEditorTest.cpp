// The rig editor inside the plug-in window, on a real processor: state refresh (the amp's
// irBypass follow-up among it), the tiles' drop handlers and artwork, the pack selector,
// the tuner transition and its muting, keyboard navigation, preferences and popovers, the
// preset arrows over real preset files, the footer, the window's zoom and size rules,
// snapshots for a person to look at, automation under the real-time guard, and repeated
// opening and closing.

#include "RepaintProbe.h"
#include "RigEditorFixture.h"

#include "display/HostDisplay.h"
#include "plugin/editor/PluginEditor.h"
#include "plugin/editor/StandaloneAudioSettings.h"
#include "presets/PresetDialogs.h"
#include "presets/PresetFileFormat.h"
#include "realtime/RealtimeGuard.h"
#include "rig/ParameterIds.h"
#include "service/Controller.h"
#include "ui/AppearanceManager.h"
#include "ui/ProcessFlags.h"
#include "ui/editor/EditorLayout.h"
#include "ui/Theme.h"
#include "ui/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace uitest
{

using namespace plugintest;

namespace
{

namespace Settings = Karvo::Pelorin::SettingsStore;
namespace ids = Karvo::Pelorin::ParameterIds;
using Karvo::Pelorin::AmpEditorComponent;
using Karvo::Pelorin::LoadedModelPackSelector;
using Karvo::Pelorin::NamModelDropper;

struct DisplayEnvironment : ::testing::Environment
{
    void SetUp() override { hosttest::prepareHostDisplay(); }
    void TearDown() override { hosttest::closeHostDisplay(); }
};

const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment (new DisplayEnvironment);

TEST_F (RigEditor, openingWithAssetsLoadedWritesNoParameter)
{
    Settings::writeValue ("postEq", "resetOnLoad", juce::Array<juce::var> { "pedal", "amp", "cab" });
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (2)));
    setParameter (ids::postEqLow, 4.0f);
    setParameter (ids::irBypass, 1.0f);
    GestureRecorder gestures;
    processor->addListener (&gestures);

    open();
    ASSERT_TRUE (messagepump::pumpUntilSettled());
    EXPECT_FLOAT_EQ (parameterValue (ids::postEqLow), 4.0f);
    EXPECT_FLOAT_EQ (parameterValue (ids::irBypass), 1.0f);
    EXPECT_TRUE (gestures.begins.empty());
    processor->removeListener (&gestures);
}

TEST_F (RigEditor, aNewLoadResetsTheEqOnlyForItsFlagWithThreeGestures)
{
    Settings::writeValue ("postEq", "resetOnLoad", juce::Array<juce::var> { "amp" });
    open();
    EXPECT_TRUE (editor().getEqResetBehavior().resetOnAmpLoad);
    EXPECT_FALSE (editor().getEqResetBehavior().resetOnPedalLoad);

    for (const auto* id : { &ids::postEqLow, &ids::postEqMid, &ids::postEqHigh })
        setParameter (*id, 3.0f);

    GestureRecorder gestures;
    processor->addListener (&gestures);

    // A pedal load leaves the EQ.
    ASSERT_TRUE (loadDirectly (Rig::pedal, delayModel (1)));
    ASSERT_TRUE (messagepump::pumpUntilSettled());
    EXPECT_FLOAT_EQ (parameterValue (ids::postEqMid), 3.0f);

    // An amp load resets all three bands, one gesture each.
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (1)));
    ASSERT_TRUE (pumpUntil ([&] { return parameterValue (ids::postEqHigh) == 0.0f; }));

    for (const auto* id : { &ids::postEqLow, &ids::postEqMid, &ids::postEqHigh })
    {
        SCOPED_TRACE (*id);
        EXPECT_FLOAT_EQ (parameterValue (*id), processor->getParameters().getParameter (*id)->convertFrom0to1 (
                                                    processor->getParameters().getParameter (*id)->getDefaultValue()));
        EXPECT_EQ (gestures.begins[parameterIndex (*id)], 1);
        EXPECT_EQ (gestures.ends[parameterIndex (*id)], 1);
    }

    // A latency change alone never touches a parameter; a cleared slot resets nothing.
    setParameter (ids::postEqLow, 2.0f);
    editor().latencyChanged (adapter (Rig::amp), 12);
    adapter (Rig::amp).clearModel();
    ASSERT_TRUE (messagepump::pumpUntilSettled());
    EXPECT_FLOAT_EQ (parameterValue (ids::postEqLow), 2.0f);
    processor->removeListener (&gestures);
}

TEST_F (RigEditor, aNewAmpLoadSetsIrBypassFromItsKindAndWritesNothingWhenItIsAlreadyRight)
{
    // The amp's post-EQ reset runs in the same notification, just before the follow-up:
    // a reset band is the evidence that the editor has handled the load.
    Settings::writeValue ("postEq", "resetOnLoad", juce::Array<juce::var> { "amp" });
    open();
    auto& controller = window->getController();
    const int irBypass = parameterIndex (ids::irBypass);
    GestureRecorder gestures;
    processor->addListener (&gestures);

    // Amp files through the controller, which records the amp-and-cab kind from the gear
    // word of the file's metadata; each has its own delay, so each is a new load.
    int delay = 1;
    const auto eqWasReset = [&] { return parameterValue (ids::postEqLow) == 0.0f; };
    const auto loadAmp = [&] (const char* gearType, const std::function<bool()>& handled) {
        auto model = loadertest::identityLikeModel (sampleRate, delay++);
        model["metadata"]["gear_type"] = gearType;
        const auto bytes = loadertest::bytesOf (model);
        const auto file = settingsFolder.getChildFile (juce::String (gearType) + juce::String (delay) + ".nam");
        file.replaceWithData (bytes.getData(), bytes.getSize());
        setParameter (ids::postEqLow, 3.0f);
        gestures.clear();
        controller.loadFileIntoAmpSlot (file);
        ASSERT_TRUE (pumpUntil ([&] { return modelIn (activeRig(), Rig::amp) == bytes && handled(); }));
        ASSERT_TRUE (messagepump::pumpUntilSettled());
    };

    struct Step
    {
        const char* gearType;
        float irBypassAfter;
        int gestures; // begin and end each, and value writes
    };

    const Step steps[] {
        { "amp_cab", 1.0f, 1 }, // a combo brings its own cab: switched on
        { "amp_cab", 1.0f, 0 }, // already on: not written
        { "amp", 0.0f, 1 },     // a plain amp wants the cab slot: switched off
        { "amp", 0.0f, 0 },     // already off: not written
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.gearType) + " -> " + juce::String (step.irBypassAfter));
        loadAmp (step.gearType, eqWasReset);
        EXPECT_FLOAT_EQ (parameterValue (ids::irBypass), step.irBypassAfter);
        EXPECT_EQ (gestures.begins[irBypass], step.gestures);
        EXPECT_EQ (gestures.ends[irBypass], step.gestures);
        EXPECT_EQ (gestures.changes[irBypass], step.gestures);
    }

    // Without the amp's reset flag the follow-up runs all the same.
    editor().eqResetBehaviorChanged ({});
    loadAmp ("amp_cab", [&] { return parameterValue (ids::irBypass) == 1.0f; });
    EXPECT_EQ (gestures.begins[irBypass], 1);
    EXPECT_EQ (gestures.ends[irBypass], 1);
    EXPECT_FLOAT_EQ (parameterValue (ids::postEqLow), 3.0f);

    processor->removeListener (&gestures);
}

TEST_F (RigEditor, theGateKnobReadsAndTakesItsWords)
{
    EXPECT_EQ (AmpEditorComponent::gateValueToText (-64.0), "Off");
    EXPECT_EQ (AmpEditorComponent::gateValueToText (0.0), "Closed");
    EXPECT_EQ (AmpEditorComponent::gateValueToText (-30.25), "-30.2 dB");
    EXPECT_DOUBLE_EQ (AmpEditorComponent::gateTextToValue (" off"), -64.0);
    EXPECT_DOUBLE_EQ (AmpEditorComponent::gateTextToValue ("CLOSED"), 0.0);
    EXPECT_DOUBLE_EQ (AmpEditorComponent::gateTextToValue ("-80"), -64.0);
    EXPECT_DOUBLE_EQ (AmpEditorComponent::gateTextToValue ("-12.5"), -12.5);
}

TEST_F (RigEditor, tilesAcceptOneFileOfTheirKindOrAFolderAndDimWhileBypassed)
{
    auto& rig = open();
    const auto nam = settingsFolder.getChildFile ("Lead.nam");
    nam.replaceWithData (delayModel (1).getData(), delayModel (1).getSize());
    const auto wav = settingsFolder.getChildFile ("Room.wav");
    wav.replaceWithData (impulseWav().getData(), impulseWav().getSize());
    const auto text = settingsFolder.getChildFile ("notes.txt");
    text.replaceWithText ("x");

    struct Case { NamModelDropper* tile; juce::StringArray files; bool accepted; };
    const Case cases[] = {
        { rig.ampTile.get(), { nam.getFullPathName() }, true },
        { rig.ampTile.get(), { wav.getFullPathName() }, false },
        { rig.pedalTile.get(), { wav.getFullPathName() }, true },
        { rig.cabTile.get(), { text.getFullPathName() }, false },
        { rig.cabTile.get(), { nam.getFullPathName(), wav.getFullPathName() }, false },
        { rig.pedalTile.get(), { settingsFolder.getFullPathName() }, true },
        { rig.ampTile.get(), { settingsFolder.getChildFile ("missing.nam").getFullPathName() }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (","));
        EXPECT_EQ (c.tile->isInterestedInFileDrag (c.files), c.accepted);
        c.tile->fileDragEnter (c.files, 5, 5);
        EXPECT_EQ (c.tile->isDragHovering(), c.accepted);
        c.tile->fileDragExit (c.files);
        EXPECT_FALSE (c.tile->isDragHovering());
    }

    // Empty, the tile shows its placeholder and no clear button.
    EXPECT_FALSE (rig.ampTile->isLoaded());
    EXPECT_FALSE (rig.ampTile->clearButton.isVisible());

    // A dropped model loads through the controller; clearing empties the slot.
    rig.ampTile->filesDropped ({ nam.getFullPathName() }, 5, 5);
    ASSERT_TRUE (pumpUntil ([&] { return adapter (Rig::amp).hasModel() && ! adapter (Rig::amp).isLoading(); }));
    ASSERT_TRUE (pumpUntil ([&] { return rig.ampTile->isLoaded(); }));
    EXPECT_TRUE (rig.ampTile->clearButton.isVisible());
    rig.ampTile->clearButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! adapter (Rig::amp).hasModel(); }));

    // The bypass parameter reaches the tile through the poll.
    setParameter (ids::namBypass, 1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return rig.ampTile->isBypassed(); }));
    EXPECT_TRUE (rig.ampPower.getToggleState());
    setParameter (ids::namBypass, 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.ampTile->isBypassed(); }));
}

TEST_F (RigEditor, tileArtworkLoadsOffTheMessageThreadAndTheLatestWins)
{
    juce::File current;
    NamModelDropper tile (adapter (Rig::amp), nullptr, {}, [&] { return current; }, {}, {},
                          { "Amp", "Select", "Drop", "Clear", ".nam", 3 });

    current = writeImage ("a.png", 10, 10, juce::Colours::red);
    tile.refreshCurrentFile();
    ASSERT_TRUE (pumpUntil ([&] { return tile.getArtwork().isValid(); }));
    EXPECT_EQ (tile.getArtwork().getWidth(), 10);

    // Two quick changes: only the second one's image is kept.
    current = writeImage ("b.png", 20, 20, juce::Colours::green);
    tile.refreshCurrentFile();
    current = writeImage ("c.png", 30, 30, juce::Colours::blue);
    tile.refreshCurrentFile();
    ASSERT_TRUE (pumpUntil ([&] { return ! tile.isArtworkLoading(); }));
    ASSERT_TRUE (messagepump::pumpUntilSettled()); // the first change's decoding arrives too
    ASSERT_TRUE (tile.getArtwork().isValid());
    EXPECT_EQ (tile.getArtwork().getWidth(), 30);

    // The same path with a new modification time loads again; a non-image gives none.
    const auto generation = tile.getArtworkGeneration();
    writeImage ("c.png", 40, 40, juce::Colours::blue);
    current.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    tile.refreshCurrentFile();
    EXPECT_GT (tile.getArtworkGeneration(), generation);
    ASSERT_TRUE (pumpUntil ([&] { return tile.getArtwork().isValid() && tile.getArtwork().getWidth() == 40; }));

    current = settingsFolder.getChildFile ("no-image.png");
    current.replaceWithText ("not an image");
    tile.refreshCurrentFile();
    ASSERT_TRUE (pumpUntil ([&] { return ! tile.isArtworkLoading(); }));
    EXPECT_FALSE (tile.getArtwork().isValid());
}

TEST_F (RigEditor, packSelectorArrowsPopupSizesAndClosing)
{
    using Karvo::Pelorin::Tone3000::LoadedModelPackSelection;
    using Karvo::Pelorin::Tone3000::Model;
    using Karvo::Pelorin::Tone3000::ModelDownloadState;

    const auto pack = [] (int count, int selected, ModelDownloadState state = ModelDownloadState::downloaded)
    {
        LoadedModelPackSelection s;
        s.hasPack = true;
        s.isTone3000Pack = false;
        s.selectedIndex = selected;

        for (int i = 0; i < count; ++i)
        {
            Model m;
            m.id = i + 1;
            m.name = "Model " + juce::String (i + 1);
            m.downloadState = state;
            s.models.add (m);
        }

        return s;
    };

    juce::Component parent;
    parent.setSize (400, 200);
    LoadedModelPackSelector selector;
    parent.addAndMakeVisible (selector);
    selector.setBounds (10, 10, 300, 26);

    selector.setSelection (pack (1, 0));
    EXPECT_TRUE (selector.isVisible());
    EXPECT_FALSE (selector.nextArrow.isVisible()) << "one available model, selected: no arrows";
    selector.setSelection (pack (2, 0));
    EXPECT_TRUE (selector.previousArrow.isVisible());
    EXPECT_TRUE (selector.nextArrow.isVisible());
    EXPECT_EQ (selector.getLabelArea().getWidth(), 300 - 43);
    selector.setSelection (pack (3, -1, ModelDownloadState::downloading));
    EXPECT_FALSE (selector.nextArrow.isVisible()) << "a model downloading without a file cannot be chosen";

    EXPECT_EQ (LoadedModelPackSelector::popupHeightFor (0), 37);
    EXPECT_EQ (LoadedModelPackSelector::popupHeightFor (3), 109);
    EXPECT_EQ (LoadedModelPackSelector::popupHeightFor (9), 289);

    // An open list follows a new selection; losing the pack closes it.
    parent.addToDesktop (0);
    parent.setVisible (true);
    selector.setSelection (pack (3, 1));
    int steps = 0;
    selector.onStep = [&] (int delta) { steps += delta; };
    selector.previousArrow.triggerClick();
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    EXPECT_EQ (steps, -1);
    selector.showModelListPopup();
    ASSERT_TRUE (pumpUntil ([&] { return selector.getPopup() != nullptr; }));
    selector.setSelection (pack (4, 2));
    auto noPack = pack (0, -1);
    noPack.hasPack = false;
    selector.setSelection (noPack);
    EXPECT_FALSE (selector.isVisible());
    EXPECT_TRUE (pumpUntil ([&] { return ! selector.isPopupOpen(); }));
}

TEST_F (RigEditor, theTunerMutesOnlyWithAutoMuteAndHandsTheFocusBack)
{
    auto& rig = open (true);
    auto& rigA = processor->getRig (0);

    // Auto-mute off (the default): opening does not mute.
    EXPECT_FALSE (rig.getTunerAutoMute());
    rig.setTunerOpen (true);
    EXPECT_FALSE (rigA.isOutputMuted());
    ASSERT_TRUE (pumpUntil ([&] { return rig.getTunerProgress() >= 1.0 && rig.tunerPanel.isVisible(); }));
    EXPECT_TRUE (processor->getTuner().isActive());
    EXPECT_FALSE (rig.ampTile->isVisible()) << "the middle is covered";

    // Turning auto-mute on while open mutes at once and is saved.
    rig.tunerAutoMuteChanged (true);
    EXPECT_TRUE (rigA.isOutputMuted());
    EXPECT_TRUE (Settings::readTunerAutoMute());

    // Escape closes it; the output unmutes and the focus returns to the tuning fork.
    EXPECT_TRUE (rig.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (rigA.isOutputMuted());
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.isTunerShown(); }));
    EXPECT_FALSE (processor->getTuner().isActive());
    EXPECT_TRUE (rig.tunerButton->hasKeyboardFocus (false));
    EXPECT_TRUE (rig.ampTile->isVisible());

    // With auto-mute on, opening mutes; closing the window unmutes.
    rig.setTunerOpen (true);
    EXPECT_TRUE (rigA.isOutputMuted());
    window.reset();
    EXPECT_FALSE (rigA.isOutputMuted());
}

TEST_F (RigEditor, tabStartsNavigationAndEscapeClosesInOrder)
{
    auto& rig = open (true);

    // Tab with Alt or Command is never taken.
    EXPECT_FALSE (window->keyPressed (key (juce::KeyPress::tabKey, juce::ModifierKeys::commandModifier)));
    EXPECT_FALSE (window->keyPressed (key (juce::KeyPress::tabKey, juce::ModifierKeys::altModifier)));
    EXPECT_FALSE (Karvo::Pelorin::keyboardNavigationActive);

    // Plain Tab with the focus on the window begins at the first entry of the order.
    window->grabKeyboardFocus();
    const auto order = rig.collectFocusOrder();
    ASSERT_FALSE (order.isEmpty());
    EXPECT_TRUE (window->keyPressed (key (juce::KeyPress::tabKey)));
    EXPECT_TRUE (Karvo::Pelorin::keyboardNavigationActive);
    EXPECT_TRUE (order.getFirst()->hasKeyboardFocus (false));

    // The named groups in their order: header, pedal, amp, cab, the global row, the footer.
    const auto at = [&] (juce::Component* c) { return order.indexOf (c); };
    EXPECT_LT (at (&rig.presetMenu), at (&rig.previousPresetArrow));
    EXPECT_LT (at (&rig.previousPresetArrow), at (&rig.nextPresetArrow));
    EXPECT_LT (at (rig.tunerButton.get()), at (&rig.pedalOutKnob));
    EXPECT_LT (at (&rig.pedalMixKnob), at (&rig.pedalPower));
    EXPECT_LT (at (&rig.pedalPower), at (&rig.ampOutKnob));
    EXPECT_LT (at (&rig.ampPower), at (&rig.cabOutKnob));
    EXPECT_LT (at (&rig.cabPower), at (&rig.gateKnob));
    EXPECT_LT (at (&rig.gateKnob), at (&rig.inputKnob));
    EXPECT_LT (at (&rig.eqLowKnob), at (&rig.eqMidKnob));
    EXPECT_LT (at (&rig.eqMidKnob), at (&rig.eqHighKnob));
    EXPECT_LT (at (&rig.mixKnob), at (&rig.outputKnob));
    EXPECT_LT (at (&rig.rigPower), at (&rig.autoLoadSwitch));
    EXPECT_LT (at (&rig.autoLoadSwitch), at (&rig.zoomLabel));
    EXPECT_EQ (at (&rig.audioSetupButton), -1) << "hidden in the plug-in";

    // A mouse press ends navigation; Return on a keyboard button does nothing until Tab.
    const auto press = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &rig, &rig,
                                         juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    rig.mouseDown (press);
    EXPECT_FALSE (Karvo::Pelorin::keyboardNavigationActive);
    EXPECT_FALSE (rig.autoLoadSwitch.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_FALSE (rig.autoLoadSwitch.keyPressed (key (juce::KeyPress::spaceKey)));

    // Escape: the EQ-reset popover first, then the delay popover, then the tuner; then nothing.
    rig.setTunerOpen (true);
    rig.openPdcPopover (AmpEditorComponent::PdcOffsetSlot::cab);
    EXPECT_FALSE (rig.isPdcPopoverOpen()) << "the tuner closes popovers and none opens over it";
    rig.setTunerOpen (false);
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.isTunerShown(); }));
    rig.openPdcPopover (AmpEditorComponent::PdcOffsetSlot::cab);
    EXPECT_TRUE (rig.isPdcPopoverOpen());
    rig.toggleEqResetPopover();
    EXPECT_TRUE (rig.isEqResetPopoverOpen());
    EXPECT_FALSE (rig.isPdcPopoverOpen()) << "opening the EQ-reset popover closes the delay popover";
    EXPECT_TRUE (rig.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (rig.isEqResetPopoverOpen());
    rig.openPdcPopover (AmpEditorComponent::PdcOffsetSlot::pedal);
    rig.setTunerOpen (true);
    EXPECT_FALSE (rig.isPdcPopoverOpen());
    EXPECT_TRUE (rig.keyPressed (key (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.isTunerShown(); }));
    EXPECT_FALSE (rig.keyPressed (key (juce::KeyPress::escapeKey)));
}

TEST_F (RigEditor, preferencesAreWrittenAndPopoversOpenFromTheirPlaces)
{
    auto& rig = open (true);

    // The EQ-reset popover opens from its button, hanging 4 px below it with the right
    // edges aligned; a second click closes it.
    rig.eqResetSettingsButton->triggerClick();
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    EXPECT_TRUE (rig.isEqResetPopoverOpen());
    EXPECT_TRUE (rig.eqResetSettingsButton->getToggleState());
    const auto button = rig.eqResetSettingsButton->getBounds();
    const auto popover = rig.eqResetBehaviorPopover->getBounds();
    EXPECT_EQ (popover.getY(), button.getBottom() + 4);
    EXPECT_EQ (popover.getRight(), button.getRight());
    EXPECT_EQ (popover.getWidth(), 218);
    EXPECT_EQ (popover.getHeight(), 166);
    EXPECT_TRUE (rig.getLocalBounds().reduced (8).contains (popover));
    rig.eqResetBehaviorChanged ({});
    EXPECT_EQ (Settings::getSection (Settings::load(), "postEq").getProperty ("resetOnLoad", {}).size(), 0);
    EXPECT_TRUE (Settings::getSection (Settings::load(), "postEq").getProperty ("resetOnLoad", {}).isArray());
    rig.eqResetBehaviorChanged ({ true, false, true });
    EXPECT_EQ (juce::JSON::toString (Settings::getSection (Settings::load(), "postEq").getProperty ("resetOnLoad", {}), true),
               "[\"pedal\", \"cab\"]");
    rig.eqResetSettingsButton->triggerClick();
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    EXPECT_FALSE (rig.isEqResetPopoverOpen());

    // A delay-compensation popover opens from a press on its slot tile's caption band.
    const auto opener = rig.pdcOpenerArea (AmpEditorComponent::PdcOffsetSlot::amp);
    ASSERT_FALSE (opener.isEmpty());
    const auto at = opener.getCentre().toFloat() - rig.ampTile->getPosition().toFloat();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, rig.ampTile.get(),
                                  rig.ampTile.get(), juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    rig.mouseDown (press);
    EXPECT_TRUE (rig.isPdcPopoverOpen());
    EXPECT_TRUE (rig.pdcPopovers[1]->isVisible());
    EXPECT_TRUE (rig.getLocalBounds().reduced (8).contains (rig.pdcPopovers[1]->getBounds()));
    rig.pdcDismissOverlay->onDismiss();
    EXPECT_FALSE (rig.isPdcPopoverOpen());

    // Auto load: saved and told to the browser.
    rig.autoLoadSwitch.triggerClick();
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    EXPECT_FALSE (rig.getAutoLoadFirstModelOnClick());
    EXPECT_FALSE (Settings::readAutoLoadFirstModelOnClick());
    ASSERT_NE (rig.toneBrowser, nullptr);
    EXPECT_FALSE (rig.toneBrowser->autoLoadFirstModelOnClick);

    // The appearance already chosen writes nothing; another is saved.
    Settings::getSettingsFile().deleteFile();
    rig.appearanceChosen (Karvo::Pelorin::AppearanceManager::getInstance()->getPreference());
    EXPECT_FALSE (Settings::getSettingsFile().existsAsFile());
    rig.appearanceChosen (Karvo::Pelorin::AppearancePreference::light);
    EXPECT_EQ (Settings::readAppearanceMode(), Karvo::Pelorin::AppearancePreference::light);
    EXPECT_FALSE (Karvo::Pelorin::darkAppearanceActive);

    // With no presets both arrows stay at index 0 (and load nothing).
    rig.loadNextPreset();
    rig.loadPreviousPreset();
    EXPECT_EQ (rig.presetMenu.getCurrentPresetIndex(), 0);
}

TEST_F (RigEditor, aPresetAppliedKeepsTheBrowserViewTheControllerHoldsNow)
{
    auto& rig = open();
    auto& controller = window->getController();
    // The category the user just chose, before the controller published it.
    ASSERT_TRUE (controller.setBrowserCategory (Karvo::Pelorin::Tone3000::BrowserCategory::amp));

    juce::MemoryBlock preset;
    rig.presetMenu.getStateForPreset (preset);
    ASSERT_GT (preset.getSize(), 0u);
    rig.presetMenu.setStateFromPreset (preset.getData(), preset.getSize());
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (controller.getViewState().category, Karvo::Pelorin::Tone3000::BrowserCategory::amp);
}

TEST_F (RigEditor, thePresetArrowsStepThroughTheListAndWrapAtBothEnds)
{
    // Three real preset files, told apart by their output gain.
    const auto folder = Karvo::Pelorin::PelorinPresetMenu::getPresetFolder();
    folder.createDirectory();
    const std::pair<const char*, float> presets[] { { "Alpha", -1.0f }, { "Bravo", -2.0f }, { "Charlie", -3.0f } };
    for (const auto& [name, out] : presets)
    {
        setParameter (ids::out, out);
        ASSERT_TRUE (BrixPresetMenu::PresetFileFormat::writePresetTree (folder.getChildFile (juce::String (name) + ".pelorinpreset"),
                                                                         savedState()));
    }
    setParameter (ids::out, 0.0f);

    // Any dialog would mean the arrows did not find the list.
    struct DialogRecorder
    {
        DialogRecorder()
        {
            BrixPresetMenu::PresetDialogs::setQuestionHookForTesting ([this] (const auto& q, auto) { titles.add (q.title); });
            BrixPresetMenu::PresetDialogs::setFileHookForTesting ([this] (const auto& r, auto) { titles.add (r.title); });
            BrixPresetMenu::PresetDialogs::setWarningHookForTesting ([this] (const juce::String& t, const auto&, auto*) { titles.add (t); });
        }

        ~DialogRecorder()
        {
            BrixPresetMenu::PresetDialogs::setQuestionHookForTesting ({});
            BrixPresetMenu::PresetDialogs::setFileHookForTesting ({});
            BrixPresetMenu::PresetDialogs::setWarningHookForTesting ({});
        }

        juce::StringArray titles;
    } dialogs;

    auto& rig = open (true);
    ASSERT_EQ (rig.presetMenu.getNumPresets(), 3);

    struct Step
    {
        bool next;
        const char* preset;
        float out;
    };

    // With no preset loaded the list stands at its first entry.
    const Step steps[] {
        { false, "Charlie", -3.0f }, // previous from the first: the last
        { true, "Alpha", -1.0f },    // next from the last: the first
        { true, "Bravo", -2.0f },
        { true, "Charlie", -3.0f },
        { false, "Bravo", -2.0f },
        { false, "Alpha", -1.0f },
        { false, "Charlie", -3.0f },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.next ? "next to " : "previous to ") + step.preset);
        (step.next ? rig.nextPresetArrow : rig.previousPresetArrow).triggerClick();
        const auto expected = folder.getChildFile (juce::String (step.preset) + ".pelorinpreset");
        ASSERT_TRUE (pumpUntil ([&] { return rig.presetMenu.getCurrentPresetFile() == expected && parameterValue (ids::out) == step.out; }));
        EXPECT_EQ (rig.presetMenu.getDisplayedPresetName(), step.preset);
    }

    EXPECT_TRUE (dialogs.titles.isEmpty()) << dialogs.titles.joinIntoString (", ");
}

TEST_F (RigEditor, theFooterShowsModeLoadAndStatusAndOneClickTogglesTheRate)
{
    prepare();
    auto& rig = open (true);
    EXPECT_EQ (rig.getModeText(), "Waiting for model");
    rig.refreshFooterDynamicContent();
    EXPECT_TRUE (rig.getFooterCpuText().endsWith ("%"));
    EXPECT_FALSE (rig.getFooterServiceStatusText().isEmpty());

    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (1)));
    ASSERT_TRUE (pumpUntil ([&] { return adapter (Rig::amp).getModelSampleRate() > 0.0; }));
    EXPECT_EQ (rig.getModeText(), "Native 48.0 kHz");

    // The mouse-down and mouse-up of one click toggle the rate text once.
    const auto status = rig.currentFooterLayout().statusArea;
    const auto at = status.getCentre().toFloat();
    const auto downTime = juce::Time::getCurrentTime();
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &rig, &rig,
                                  juce::Time::getCurrentTime(), at, downTime, 1, false);
    rig.mouseDown (click);
    rig.mouseUp (click);
    EXPECT_TRUE (rig.getFooterRequestRateText().isNotEmpty());
}

TEST_F (RigEditor, theWindowNeverSelectsThePhonePages)
{
    using Karvo::Pelorin::PhoneDestination;
    auto& rig = open();
    Karvo::Pelorin::PhoneNavigationBar* bar = nullptr;

    for (auto* child : window->getChildren())
        if (auto* found = dynamic_cast<Karvo::Pelorin::PhoneNavigationBar*> (child))
            bar = found;

    ASSERT_NE (bar, nullptr);

    const auto expectDesktop = [&]
    {
        EXPECT_FALSE (rig.isPhoneLayoutActive());
        EXPECT_FALSE (rig.arePhoneComponentsMounted());
        EXPECT_FALSE (rig.rigViewport.isVisible());
        EXPECT_FALSE (rig.settingsViewport.isVisible());
        EXPECT_FALSE (bar->isVisible());
        EXPECT_EQ (rig.ampTile->getParentComponent(), &rig);
        EXPECT_EQ (rig.appearanceSwitch->getParentComponent(), &rig);
        EXPECT_TRUE (rig.ampTile->isVisible());
        EXPECT_TRUE (rig.appearanceSwitch->isVisible());
        EXPECT_EQ (rig.autoLoadSwitch.getButtonText(), "Auto Load");
    };

    // However narrow or tall the window is made, it keeps the desktop arrangement.
    for (const auto size : { juce::Point<int> (390, 844), juce::Point<int> (844, 390), juce::Point<int> (1050, 411), juce::Point<int> (1400, 900) })
    {
        SCOPED_TRACE (size.toString());
        window->setSize (size.x, size.y);
        expectDesktop();
    }

    // The navigation's destinations pick a page that never comes into view.
    bar->getButton (PhoneDestination::Settings).triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.getPhonePage() == AmpEditorComponent::settingsPage; }));
    EXPECT_TRUE (bar->getButton (PhoneDestination::Settings).getToggleState());
    expectDesktop();
    bar->getButton (PhoneDestination::Tuner).triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.isTunerOpen(); }));
    bar->getButton (PhoneDestination::Rig).triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.isTunerOpen() && rig.getPhonePage() == AmpEditorComponent::rigPage; }));
    pumpUntil ([&] { return ! rig.isTunerShown(); });

    // A rig editor found in its phone arrangement is brought back with its controls.
    rig.setPhoneLayoutActive (true);
    rig.resized();
    ASSERT_TRUE (rig.arePhoneComponentsMounted());
    EXPECT_NE (rig.ampTile->getParentComponent(), &rig);
    window->resized();
    expectDesktop();
}

TEST_F (RigEditor, theWindowsZoomIsClampedToTheDisplayAndSmallChangesWriteNothing)
{
    open();
    window->setDisplayAreaForTesting ([] { return juce::Rectangle<int> (0, 0, 2400, 1500); });
    window->startSizeTracking();

    // 1160 x 715 fits 2400 x 1500 up to 2400 / 1160.
    window->zoomChanged (3.0);
    EXPECT_NEAR (window->getZoom(), 2400.0 / 1160.0, 0.001);
    EXPECT_NEAR (Settings::readEditorZoom(), window->getZoom(), 1e-9);

    // A change under 0.001 writes nothing.
    Settings::writeEditorZoom (1.7);
    window->zoomChanged (window->getZoom() + 0.0004);
    EXPECT_DOUBLE_EQ (Settings::readEditorZoom(), 1.7);

    // A zoom already beyond a smaller display is held rather than shrunk.
    window->setDisplayAreaForTesting ([] { return juce::Rectangle<int> (0, 0, 1200, 800); });
    const double held = window->getZoom();
    window->zoomChanged (held + 0.5);
    EXPECT_DOUBLE_EQ (window->getZoom(), held);
    window->zoomChanged (0.2);
    EXPECT_DOUBLE_EQ (window->getZoom(), 0.5);
}

// Stands in for the standalone application's window: a title bar and the muted-input bar
// above the editor and a border around it, following the editor's size as JUCE's does.
struct StandaloneFrame : juce::Component
{
    static constexpr int border = 4, bars = 26 + 30;

    explicit StandaloneFrame (juce::Component& editor) : content (editor)
    {
        addAndMakeVisible (editor);
        editor.setTopLeftPosition (border, border + bars);
        childBoundsChanged (&editor);
    }

    ~StandaloneFrame() override { removeAllChildren(); }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child == &content)
            setSize (content.getWidth() + 2 * border, content.getHeight() + 2 * border + bars);
    }

    juce::Component& content;
};

TEST_F (RigEditor, aStandaloneWindowsZoomLeavesRoomForItsFrameAndKeepsItOnTheDisplay)
{
    juce::AudioDeviceManager devices;
    Karvo::Pelorin::StandaloneAudioSettings::setDeviceManagerForTesting (&devices);
    const juce::Rectangle<int> display (0, 0, 1600, 1000);
    auto& rig = open();
    window->setDisplayAreaForTesting ([display] { return display; });

    {
        // Opened below the display's middle, as a stored position can leave it.
        StandaloneFrame frame (*window);
        frame.setTopLeftPosition (220, 400);
        frame.addToDesktop (0);
        frame.setVisible (true);
        // Shown, the browser asks for its session once, 300 ms later.
        ASSERT_TRUE (pumpUntil ([&] { return rig.toneBrowser->isSessionRefreshRequested(); }));
        window->startSizeTracking();
        EXPECT_TRUE (display.contains (frame.getBounds())) << frame.getBounds().toString();

        // ZOOM 200 % on a 1600 x 1000 display: the largest zoom at which title bar, editor
        // and footer all fit, and the window moved back on.
        window->zoomChanged (2.0);
        EXPECT_NEAR (window->getZoom(), (1000.0 - 64.0) / 715.0, 0.001);
        EXPECT_LE (frame.getHeight(), 1000);
        EXPECT_TRUE (display.contains (frame.getBounds())) << frame.getBounds().toString();

        // Moved off again, the next zoom brings it back.
        frame.setTopLeftPosition (700, 300);
        window->zoomChanged (1.0);
        window->zoomChanged (1.2);
        EXPECT_TRUE (display.contains (frame.getBounds())) << frame.getBounds().toString();
        frame.removeFromDesktop();
    }

    // A host's window is the host's: no frame is taken off and nothing is moved.
    Karvo::Pelorin::StandaloneAudioSettings::setDeviceManagerForTesting (nullptr);
    window->zoomChanged (1.0);
    StandaloneFrame host (*window);
    host.setTopLeftPosition (700, 300);
    host.addToDesktop (0);
    window->zoomChanged (2.0);
    EXPECT_NEAR (window->getZoom(), 1600.0 / 1160.0, 0.001);
    EXPECT_EQ (host.getPosition(), juce::Point<int> (700, 300));
    host.removeFromDesktop();
}

TEST_F (RigEditor, sizesAreSavedOnlyWhileTheBrowserIsOutAndStill)
{
    auto& rig = open();
    window->setDisplayAreaForTesting ([] { return juce::Rectangle<int> (0, 0, 4000, 3000); });
    window->startSizeTracking();
    ASSERT_TRUE (rig.isBrowserExpanded());

    // Dragged smaller than the limits with the browser out: laid out at 1050 x 672.
    window->setSize (1000, 500);
    EXPECT_EQ (rig.getWidth(), 1050);
    EXPECT_EQ (rig.getHeight(), 672);
    window->setSize (1300, 800);
    auto section = Settings::getSection (Settings::load(), "editor");
    EXPECT_EQ ((int) section.getProperty ("width", 0), 1300);
    EXPECT_EQ ((int) section.getProperty ("height", 0), 800);

    // Collapsing: the callback's third argument says it folds away; limits 411..2800 meanwhile.
    rig.toggleBrowserExpansion();
    EXPECT_TRUE (window->isBrowserCollapsing());
    EXPECT_EQ (window->getConstrainer()->getMinimumHeight(), 411);
    EXPECT_EQ (window->getConstrainer()->getMaximumHeight(), 2800);

    while (rig.isBrowserAnimating())
        rig.stepAnimation();

    EXPECT_FALSE (window->isBrowserCollapsing());
    EXPECT_EQ (window->getHeight(), 411);
    EXPECT_EQ (window->getConstrainer()->getMaximumHeight(), 411);
    section = Settings::getSection (Settings::load(), "editor");
    EXPECT_EQ ((int) section.getProperty ("height", 0), 800) << "the animation's sizes are not saved";

    // Collapsed, the logical height is 411 whatever the window; nothing is saved.
    window->setSize (1400, 900);
    EXPECT_EQ (rig.getHeight(), 411);
    EXPECT_EQ ((int) Settings::getSection (Settings::load(), "editor").getProperty ("width", 0), 1300);

    // Expanding again returns to the remembered height.
    rig.toggleBrowserExpansion();

    while (rig.isBrowserAnimating())
        rig.stepAnimation();

    EXPECT_EQ (window->getHeight(), 800);
}

TEST_F (RigEditor, anIdleWindowRepaintsNothingInEitherLayout)
{
    // Nothing loaded, no sound, nothing changing: once the opening has settled the window
    // stays still with the browser out and with it folded away.
    prepare();
    auto& rig = open();
    repaintprobe::RepaintProbe probe (*window);

    for (const bool expanded : { true, false })
    {
        SCOPED_TRACE (expanded);

        if (rig.isBrowserExpanded() != expanded)
        {
            rig.toggleBrowserExpansion();
            ASSERT_TRUE (pumpUntil ([&] { return ! rig.isBrowserAnimating(); }));
        }

        ASSERT_TRUE (probe.settle (300)) << "the window never came to rest";
        // Every periodic timer of the window (the footer's refresh, at 250 ms, the slowest)
        // has had two more turns, and what they asked for is painted.
        ASSERT_TRUE (messagepump::pumpUntilTimerFired (250, 2));
        ASSERT_TRUE (probe.waitUntilRepaintsPainted());
        EXPECT_EQ (probe.getPasses(), 0) << "repainted " << probe.getPaintedBounds().toString();
    }
}

TEST_F (RigEditor, aRepaintOfPartOfTheEditorDrawsWhatTheWholePaintDraws)
{
    // The painter leaves out what the repainted region does not meet: in each region it
    // must still draw the pixels of a whole paint (panel shadows and edges among them), in
    // both themes.
    auto& rig = open();

    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (dark);
        Karvo::Pelorin::darkAppearanceActive = dark;
        const auto bounds = rig.getLocalBounds();
        juce::Image whole (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (whole);
            rig.paint (g);
        }

        const auto strip = Karvo::Pelorin::editorFooterStrip (rig.getWidth(), rig.getHeight());
        const auto size = Karvo::Pelorin::editorLayoutContentSize (rig.getWidth(), rig.getHeight());
        const auto layout = Karvo::Pelorin::computeEditorLayout (size.x, size.y, false, 1.0);
        const juce::Rectangle<int> regions[] = {
            layout.inputMeterStrip, layout.outputMeterStrip, rig.currentFooterLayout().cpuArea, strip,
            layout.rigPanel.expanded (24).withHeight (30), layout.rigPanel.expanded (24).withWidth (20),
            layout.rigPanel.expanded (20).withHeight (12), layout.rigPanel.expanded (20).withTrimmedTop (40).withWidth (12),
            juce::Rectangle<int> (layout.inputMeterStrip.getRight(), layout.rigPanel.getCentreY(), 8, 8),
            layout.postEqArea.withHeight (16), layout.knobRowArea.withTop (layout.knobRowArea.getBottom() - 6),
            layout.browserArea.withHeight (20),
        };

        for (const auto& wanted : regions)
        {
            const auto region = wanted.getIntersection (bounds);
            SCOPED_TRACE (region.toString());
            ASSERT_FALSE (region.isEmpty());
            juce::Image part (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
            {
                juce::Graphics g (part);
                g.reduceClipRegion (region);
                rig.paint (g);
            }

            // JUCE's renderer may round a pixel at the clip's edge one step differently.
            int differing = 0;
            const juce::Image::BitmapData a (whole, juce::Image::BitmapData::readOnly), b (part, juce::Image::BitmapData::readOnly);

            for (int y = region.getY(); y < region.getBottom(); ++y)
                for (int x = region.getX(); x < region.getRight(); ++x)
                {
                    const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
                    const int step = std::max ({ std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                                 std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
                    differing += step > 2 ? 1 : 0;
                }

            EXPECT_EQ (differing, 0);
        }
    }
}

TEST_F (RigEditor, snapshotsOfTheWholeWindow)
{
    prepare();
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (1)));
    auto& rig = open (true);
    pumpFor (100);

    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (dark);
        Karvo::Pelorin::AppearanceManager::getInstance()->setDarkMode (dark, true);
        const juce::String theme = dark ? "dark" : "bright";
        pumpFor (30);
        writeEditorSnapshot (*window, "window_expanded_" + theme);

        rig.setTunerOpen (true);
        ASSERT_TRUE (pumpUntil ([&] { return rig.tunerPanel.isVisible(); }));
        writeEditorSnapshot (*window, "window_tuner_" + theme);
        rig.setTunerOpen (false);
        ASSERT_TRUE (pumpUntil ([&] { return ! rig.isTunerShown(); }));

        rig.toggleBrowserExpansion();

        while (rig.isBrowserAnimating())
            rig.stepAnimation();

        pumpFor (30);
        writeEditorSnapshot (*window, "window_collapsed_" + theme);
        rig.toggleBrowserExpansion();

        while (rig.isBrowserAnimating())
            rig.stepAnimation();
    }
}

TEST_F (RigEditor, automationOfEveryParameterCallsNothingOnTheAudioThread)
{
    prepare();

    // The host's audio thread automates every parameter, once without and once with the window.
    const auto automate = [&]
    {
        realtime::Violations total;
        std::atomic<bool> done { false };
        std::thread audio ([&] {
            auto& parameters = processor->getParameters().processor.getParameters();

            for (int round = 0; round < 20; ++round)
                for (auto* parameter : parameters)
                {
                    realtime::RealtimeGuard guard;
                    parameter->setValueNotifyingHost ((round % 2 == 0) ? 0.75f : 0.25f);
                    const auto v = guard.violations();
                    total.allocations += v.allocations;
                    total.locks += v.locks;
                    total.fileOpens += v.fileOpens;
                }

            done = true;
        });

        while (! done)
            pumpFor (5);

        audio.join();
        return total;
    };

    const auto closed = automate();
    auto& rig = open (true);
    ASSERT_TRUE (messagepump::pumpUntilSettled()); // what the opening posted or delayed has run
    const auto withWindow = automate();

    // JUCE's parameters take their own listener lock; the window adds nothing to that, and
    // nothing allocates or opens a file.
    EXPECT_EQ (withWindow.allocations, 0u);
    EXPECT_EQ (withWindow.fileOpens, 0u);
    EXPECT_EQ (withWindow.locks, closed.locks);

    // The controls follow through the poll.
    ASSERT_TRUE (pumpUntil ([&] {
        auto* p = processor->getParameters().getParameter (ids::out);
        return std::abs (rig.outputKnob.getValue() - p->convertFrom0to1 (p->getValue())) < 1e-6;
    }));
}

TEST_F (RigEditor, openingAndClosingAHundredTimesLeavesNothingBehind)
{
    for (int n = 0; n < 100; ++n)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        pumpFor (1);
        editor.reset();
        EXPECT_FALSE (processor->isEditorOpen());
    }

    ASSERT_TRUE (messagepump::pumpUntilSettled());
    EXPECT_EQ (Karvo::Pelorin::Theme::getSharedResourceUseCount(), 0);
}

} // namespace
} // namespace uitest
