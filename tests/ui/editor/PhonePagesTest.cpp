// The rig editor built in its phone arrangement, on a real processor: the controls moved
// into the two scrolled pages and back, one page at a time and none under the tuner, the
// settings page's rows, the rig page's cards and global panel where the layout puts them,
// and snapshots of both pages in both themes for a person to look at.

#include "tests/plugin/EditorSnapshot.h"
#include "OwnedTimerClock.h"
#include "tests/plugin/PluginTestFixture.h"

#include "service/Controller.h"
#include "ui/AppearanceManager.h"
#include "ui/ProcessFlags.h"
#include "ui/editor/AmpEditorComponent.h"
#include "ui/editor/PhoneRigContent.h"
#include "ui/editor/PhoneRigLayout.h"
#include "ui/editor/PhoneSettingsContent.h"

#include <models/Catalogue.h>

#include <gtest/gtest.h>

namespace uitest
{

using namespace plugintest;

namespace
{

using Karvo::Pelorin::AmpEditorComponent;
using Karvo::Pelorin::PhoneGlobalPanelLayout;
using Rect = juce::Rectangle<int>;

// Recognised by JUCE base class, so a subclass counts too. Anything else, such as a plain
// container, gives false, and a touch on it may scroll the page.
bool takesItsOwnDrags (juce::Component& c)
{
    return dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
           || dynamic_cast<juce::Label*> (&c) != nullptr || dynamic_cast<juce::TextEditor*> (&c) != nullptr
           || dynamic_cast<juce::ComboBox*> (&c) != nullptr;
}

// Every control under `root` that must not scroll its page when touched, and whether it does not.
void expectDragsKeptOnControls (juce::Component& root, int& checked)
{
    // The walk goes depth first and also enters the controls themselves, so a label inside a
    // slider is counted and checked like the slider. The count adds up over calls, which lets the
    // caller prove that the walk found something.
    for (auto* child : root.getChildren())
    {
        if (takesItsOwnDrags (*child))
        {
            ++checked;
            // The flag tells a juce::Viewport to leave drags that begin on this component alone;
            // without it, turning a knob would move the page as well.
            EXPECT_TRUE (child->getViewportIgnoreDragFlag()) << child->getName();
        }

        expectDragsKeptOnControls (*child, checked);
    }
}

// Holds one editor and the controller it points to, both built on the processor of PluginTest.
// Tests get an editor from build(), and a second call replaces the first one.
class PhonePages : public PluginTest
{
protected:
    void SetUp() override
    {
        // Both flags are global to the process, so each test sets them to known values before it
        // builds an editor.
        Karvo::Pelorin::keyboardNavigationActive = false;
        Karvo::Pelorin::darkAppearanceActive = true;
    }

    void TearDown() override
    {
        // The editor goes first because it was given a raw pointer to the controller. The pump
        // then runs with both gone, and the appearance manager is deleted last.
        editor.reset();
        controller.reset();
        // The browser panel's visible refresh (300 ms) and the coalesced publications run out.
        EXPECT_TRUE (messagepump::pumpUntilTimerFired (300));
        // The result is null when no test code created the manager, and deleting null does
        // nothing. Asking for the ordinary instance here would create one just to destroy it.
        delete Karvo::Pelorin::AppearanceManager::getInstanceWithoutCreating();
        // Set again so that a bright theme from the snapshot test does not reach tests that use
        // another fixture.
        Karvo::Pelorin::keyboardNavigationActive = false;
        Karvo::Pelorin::darkAppearanceActive = true;
    }

    // A rig editor of the given size in its phone arrangement; `standalone` gives it the
    // audio-settings callback of a standalone build.
    AmpEditorComponent& build (int width, int height, bool standalone = false)
    {
        // The old editor must go before the old controller it points to. References returned by an
        // earlier call dangle from here on.
        editor.reset();
        controller.reset();

        // The amp slot has only a model, while the pedal and the cab have a model and an impulse.
        Karvo::Pelorin::Tone3000::Controller::SlotAccess access;
        access.pedalModel = &processor->getModelAccess (Rig::pedal);
        access.pedalImpulse = &processor->getPedalImpulseAccess();
        access.ampModel = &processor->getModelAccess (Rig::amp);
        access.cabModel = &processor->getModelAccess (Rig::cab);
        access.cabImpulse = &processor->getCabImpulseAccess();
        controller = std::make_unique<Karvo::Pelorin::Tone3000::Controller> (access, &processor->getBrowserSessionState());
        // The test clock is in place before the editor exists, so nothing the editor does with the
        // controller runs on another clock.
        controller->setClockForTesting (clock);

        // The values are passed by position, so a change to the order of the fields must be
        // repeated here. `standalone` decides three of them: the audio-settings callback, which
        // stays empty for a plug-in, and two flags. The meter sources return default snapshots, so
        // the meters show no signal of their own.
        editor = std::make_unique<AmpEditorComponent> (AmpEditorComponent::Dependencies {
            *processor, processor->getParameters(), processor->getModelAccess (Rig::pedal), processor->getPedalImpulseAccess(),
            processor->getModelAccess (Rig::amp), processor->getModelAccess (Rig::cab), processor->getCabImpulseAccess(),
            processor->getTuner(), controller.get(), processor->getBrowserSessionState(), processor->getPresetSessionState(), {},
            [] { return Karvo::Pelorin::LevelMeterSource::Snapshot(); }, [] { return Karvo::Pelorin::LevelMeterSource::Snapshot(); },
            [] { return 3.5f; }, standalone ? std::function<void()> ([this] { ++audioSettingsOpened; }) : std::function<void()>(),
            standalone, {}, {}, 1.0, {}, {}, {}, true, standalone });
        // Sizing comes after construction and triggers the layout; the pages have no useful bounds
        // before it.
        editor->setSize (width, height);
        return *editor;
    }

    // The list is built from the current editor on each call and its pointers last until the next
    // build(). Its order is fixed, which the mounting test relies on when it pairs recorded
    // visibilities with controls by index.
    std::vector<juce::Component*> rigControls() const
    {
        auto& e = *editor;
        return { e.ampTile.get(), &e.ampSpinner, &e.ampPackSelector, e.pedalTile.get(), &e.pedalSpinner, &e.pedalPackSelector,
                 e.cabTile.get(), &e.cabPackSelector, &e.inputMeter, &e.outputMeter, &e.inputKnob, &e.inputReadout, &e.gateKnob,
                 &e.gateReadout, &e.pedalOutKnob, &e.pedalOutReadout, &e.pedalMixKnob, &e.pedalMixReadout, &e.eqHighKnob,
                 &e.eqHighReadout, &e.eqLowKnob, &e.eqLowReadout, &e.eqMidKnob, &e.eqMidReadout, &e.ampOutKnob, &e.ampOutReadout,
                 &e.mixKnob, &e.mixReadout, &e.outputKnob, &e.outputReadout, &e.cabOutKnob, &e.cabOutReadout, &e.pedalPower,
                 &e.ampPower, &e.cabPower, &e.rigPower, &e.powerCaption, e.eqResetSettingsButton.get() };
    }

    // The size switch and the audio button are listed even when the page has no row for them: they
    // are still moved into the page, only hidden and without bounds.
    std::vector<juce::Component*> settingsControls() const
    {
        auto& e = *editor;
        return { e.appearanceSwitch.get(), &e.autoLoadSwitch, &e.modelSizeSwitch, &e.audioSetupButton };
    }

    // Declared before the controller and the editor, so that by C++ destruction order it is
    // released after them.
    std::shared_ptr<testclock::OwnedTimerClock> clock = std::make_shared<testclock::OwnedTimerClock>();
    std::unique_ptr<Karvo::Pelorin::Tone3000::Controller> controller;
    std::unique_ptr<AmpEditorComponent> editor;
    // Counts the calls of the callback that build() hands to a standalone editor.
    int audioSettingsOpened = 0;
};

TEST_F (PhonePages, mountingMovesTheControlsInAndBackKeepingTheirVisibility)
{
    auto& rig = build (390, 844);
    auto* rigPage = rig.getPhoneRigContent();
    auto* settingsPage = rig.getPhoneSettingsContent();
    // The pages are dereferenced below, so a missing one has to end the test here.
    ASSERT_NE (rigPage, nullptr);
    ASSERT_NE (settingsPage, nullptr);
    ASSERT_TRUE (rig.arePhoneComponentsMounted());

    for (auto* control : rigControls())
        EXPECT_EQ (control->getParentComponent(), rigPage) << control->getName();

    for (auto* control : settingsControls())
        EXPECT_EQ (control->getParentComponent(), settingsPage) << control->getName();

    int checked = 0;
    expectDragsKeptOnControls (*rigPage, checked);
    expectDragsKeptOnControls (*settingsPage, checked);
    // Guards against an empty walk: with no controls found, the checks inside it would pass
    // without testing anything.
    EXPECT_GT (checked, 30);

    // Mounting again moves nothing.
    const auto rigOrder = rigPage->getChildren();
    rig.setPhoneComponentsMounted (true);
    // The order is compared as well as the members, because taking a control out and adding it
    // again could change its place among its siblings.
    EXPECT_EQ (rigPage->getChildren(), rigOrder);

    // A mix of shown and hidden controls survives the move home and back.
    rig.pedalTile->setVisible (false);
    // Both pages get a hidden and a shown control, so a move that simply shows or hides everything
    // it touches cannot pass.
    rig.gateKnob.setVisible (true);
    rig.ampSpinner.setVisible (true);
    rig.modelSizeSwitch.setVisible (false);
    rig.appearanceSwitch->setVisible (true);
    std::vector<bool> shown;

    for (auto* control : rigControls())
        shown.push_back (control->isVisible());

    for (auto* control : settingsControls())
        shown.push_back (control->isVisible());

    // The index runs on from the rig controls into the settings controls, in the same order in
    // which `shown` was filled. Changing one of these loops means changing the other.
    const auto expectPlaced = [&] (juce::Component* rigParent, juce::Component* settingsParent)
    {
        size_t n = 0;

        for (auto* control : rigControls())
        {
            EXPECT_EQ (control->getParentComponent(), rigParent) << control->getName();
            EXPECT_EQ (control->isVisible(), shown[n++]) << control->getName();
        }

        for (auto* control : settingsControls())
        {
            EXPECT_EQ (control->getParentComponent(), settingsParent) << control->getName();
            EXPECT_EQ (control->isVisible(), shown[n++]) << control->getName();
        }
    };

    rig.setPhoneComponentsMounted (false);
    EXPECT_FALSE (rig.arePhoneComponentsMounted());
    expectPlaced (&rig, &rig);
    // Nothing but the moved controls lives in the rig page, so it must end up with no children.
    EXPECT_EQ (rigPage->getNumChildComponents(), 0);

    const int editorChildren = rig.getNumChildComponents();
    rig.setPhoneComponentsMounted (false);
    // A repeated unmount must not add or drop a child of the editor.
    EXPECT_EQ (rig.getNumChildComponents(), editorChildren);

    rig.setPhoneComponentsMounted (true);
    // The recording is from before the first move, so this covers the full round trip, not just
    // the last step.
    expectPlaced (rigPage, settingsPage);
}

TEST_F (PhonePages, eachPageShowsAloneAndNoneWhileTheTunerIsOpen)
{
    auto& rig = build (390, 844);
    ASSERT_NE (rig.toneBrowser, nullptr);

    struct Row
    {
        int page;
        bool rigShown, browserShown, settingsShown;
    };

    // Page 0 is the rig, 1 the browser and 2 the settings, and each row expects exactly one of the
    // three to be shown.
    for (const auto row : { Row { 0, true, false, false }, Row { 1, false, true, false }, Row { 2, false, false, true } })
    {
        SCOPED_TRACE (row.page);
        rig.showPhonePage (row.page);
        EXPECT_EQ (rig.rigViewport.isVisible(), row.rigShown);
        EXPECT_EQ (rig.toneBrowser->isVisible(), row.browserShown);
        EXPECT_EQ (rig.settingsViewport.isVisible(), row.settingsShown);
        // isVisible() reports a component's own flag, not that of its parents. Hiding the viewport
        // alone would therefore not satisfy this: the controls of a page that is not shown are
        // hidden and disabled themselves.
        EXPECT_EQ (rig.ampTile->isVisible(), row.rigShown);
        EXPECT_EQ (rig.ampTile->isEnabled(), row.rigShown);
        EXPECT_EQ (rig.rigPower.isVisible(), row.rigShown);
        EXPECT_EQ (rig.appearanceSwitch->isVisible(), row.settingsShown);

        // The desktop's header buttons and the browser's expansion have no place here.
        EXPECT_FALSE (rig.tunerButton->isVisible());
        EXPECT_FALSE (rig.settingsGear->isVisible());
        EXPECT_FALSE (rig.browserExpansionButton->isVisible());
        // The preset menu belongs to the header band, so it stays on all three pages.
        EXPECT_TRUE (rig.presetMenu.isVisible());
        EXPECT_TRUE (rig.autoLoadSwitch.getButtonText().isEmpty()) << "its settings row names it";
    }

    // The loop ended on the settings page, so the browser is hidden here yet still has its bounds:
    // the area under the header, 844 - 53 = 791 high.
    EXPECT_EQ (rig.toneBrowser->getBounds(), Rect (0, 53, 390, 791));

    for (const int page : { 0, 1, 2 })
    {
        SCOPED_TRACE (page);
        rig.showPhonePage (page);
        // The tuner takes over the page area from whichever page is open, and the header above it
        // is left alone.
        rig.setTunerOpen (true);
        EXPECT_FALSE (rig.rigViewport.isVisible());
        EXPECT_FALSE (rig.toneBrowser->isVisible());
        EXPECT_FALSE (rig.settingsViewport.isVisible());
        EXPECT_TRUE (rig.tunerPanel.isVisible());
        EXPECT_EQ (rig.tunerPanel.getBounds(), Rect (0, 53, 390, 791));

        rig.setTunerOpen (false);
        EXPECT_FALSE (rig.tunerPanel.isVisible());
        // Closing the tuner has to bring back the page chosen before it opened; no further
        // showPhonePage call helps it here.
        EXPECT_EQ (rig.rigViewport.isVisible(), page == 0);
        EXPECT_EQ (rig.toneBrowser->isVisible(), page == 1);
        EXPECT_EQ (rig.settingsViewport.isVisible(), page == 2);
    }
}

TEST_F (PhonePages, theSettingsPageCentresWhenTallAndScrollsWhenLow)
{
    auto& rig = build (390, 844);
    rig.showPhonePage (AmpEditorComponent::settingsPage);
    auto& page = *rig.getPhoneSettingsContent();
    // The block is lower than the viewport, so the content fills the viewport exactly and there is
    // nothing to scroll.
    EXPECT_EQ (page.getBounds(), Rect (0, 0, 390, 791));

    const auto layout = page.currentLayout();
    EXPECT_EQ (layout.appearanceHeader, Rect (16, (791 - 306) / 2, 358, 28));
    // The controls are centred in their 58-pixel rows: (58 - 36) / 2 = 11 for this switch and (58
    // - 44) / 2 = 7 for the next. The row ends at 374, which puts their right edges 2 and 4 pixels
    // inside it.
    EXPECT_EQ (rig.appearanceSwitch->getBounds(), Rect (240, layout.themeRow.getY() + 11, 132, 36));
    EXPECT_EQ (rig.autoLoadSwitch.getBounds(), Rect (306, layout.autoLoadRow.getY() + 7, 64, 44));

    // A plug-in without the audio callback and without a model that can run smaller has
    // neither the "Audio" section nor the "Model Mode" row.
    EXPECT_EQ (layout.audioSetupRow, Rect());
    EXPECT_EQ (layout.modelModeRow, Rect());
    // Both the bounds and the visibility are checked, since a control without a row must neither
    // keep an old position nor be shown.
    EXPECT_TRUE (rig.audioSetupButton.getBounds().isEmpty());
    EXPECT_FALSE (rig.audioSetupButton.isVisible());
    EXPECT_TRUE (rig.modelSizeSwitch.getBounds().isEmpty());
    EXPECT_FALSE (rig.modelSizeSwitch.isVisible());

    // A low page starts the block 16 pixels down and scrolls the rest into view.
    rig.setSize (390, 300);
    EXPECT_EQ (rig.settingsViewport.getBounds(), Rect (0, 53, 390, 247));
    // With 16 pixels above and below, the content is 338 high in a 247-pixel viewport, which
    // leaves 91 pixels to scroll.
    EXPECT_EQ (page.getHeight(), 16 + 306 + 16);
    EXPECT_EQ (page.currentLayout().appearanceHeader.getY(), 16);
    rig.settingsViewport.setViewPosition (0, 60);
    // A viewport limits the position to its content, so 60 is read back only because the content
    // really is that much higher.
    EXPECT_EQ (rig.settingsViewport.getViewPositionY(), 60);
}

TEST_F (PhonePages, aStandaloneGetsTheAudioRowAndALiteModelTheModelModeRow)
{
    prepare();
    auto& rig = build (390, 844, true);
    rig.showPhonePage (AmpEditorComponent::settingsPage);
    auto& page = *rig.getPhoneSettingsContent();
    auto layout = page.currentLayout();
    ASSERT_FALSE (layout.audioSetupRow.isEmpty());
    // The button ends at 237 + 132 = 369, 5 pixels inside the row's right edge at 374.
    EXPECT_EQ (rig.audioSetupButton.getBounds(), Rect (237, layout.audioSetupRow.getY() + 7, 132, 44));
    EXPECT_TRUE (rig.audioSetupButton.isVisible());
    rig.audioSetupButton.triggerClick();
    // triggerClick() only posts the click, so the callback runs once messages are pumped. The
    // count must be exactly 1.
    EXPECT_TRUE (pumpUntil ([&] { return audioSettingsOpened == 1; }));

    // A model that can run smaller brings the size switch into its own row.
    const auto slimmable = testmodels::catalogueEntry ("slimmable_wavenet").model.dump();
    adapter (Rig::amp).loadModelData (juce::MemoryBlock (slimmable.data(), slimmable.size()), "slim", Access::sizeFromLiteParameter);
    // The load is followed by messages before the editor knows of the model, so the layout is read
    // again only after this wait.
    ASSERT_TRUE (pumpUntil ([&] { return rig.isSizeSwitchAvailable(); }));
    layout = page.currentLayout();
    ASSERT_FALSE (layout.modelModeRow.isEmpty());
    EXPECT_EQ (rig.modelSizeSwitch.getBounds(), Rect (302, layout.modelModeRow.getY() + 7, 64, 44));
    EXPECT_TRUE (rig.modelSizeSwitch.isVisible());
    // The new row pushes the audio section down. Between the two rows lie the 18-pixel section
    // gap, the 28-pixel header and the 4 pixels under it.
    EXPECT_EQ (layout.audioSetupRow.getY(), layout.modelModeRow.getBottom() + 18 + 28 + 4);
}

TEST_F (PhonePages, aRigPageNarrowerThan320KeepsItsWidthAndScrollsSideways)
{
    auto& rig = build (300, 700);
    auto& page = *rig.getPhoneRigContent();
    EXPECT_EQ (rig.rigViewport.getWidth(), 300);
    // The content stays at its 320-pixel minimum, 20 more than the viewport shows.
    EXPECT_EQ (page.getWidth(), 320);
    EXPECT_EQ (rig.pedalTile->getBounds(), Rect (10, 8, 300, 156));
    rig.rigViewport.setViewPosition (20, 0);
    // 20 is the furthest position possible, 320 - 300, so this also shows that the right edge of
    // the page can be reached.
    EXPECT_EQ (rig.rigViewport.getViewPositionX(), 20);
}

TEST_F (PhonePages, narrowAndWidePagesPlaceEveryControlWhereTheLayoutSays)
{
    using Knob = PhoneGlobalPanelLayout::Knob;
    auto& rig = build (390, 844);

    // Compares the mounted controls with a layout computed separately by the caller, so it shows
    // that the page assigns each rectangle to the right control. The numbers of the layout itself
    // are pinned by the literals next to each call.
    const auto expectPlacedAsLaid = [&] (const Karvo::Pelorin::PhoneRigLayout& layout)
    {
        const auto& g = layout.global;
        // A control missing from this table is not checked: of the readouts, only those of the
        // pedal output and the main output stand for the rest. Note that the input knob takes the
        // slot named gain.
        const std::vector<std::pair<juce::Component*, Rect>> placements {
            { rig.pedalTile.get(), layout.pedal.tile }, { rig.ampTile.get(), layout.amp.tile }, { rig.cabTile.get(), layout.cab.tile },
            { &rig.pedalPackSelector, layout.pedal.packSelector }, { &rig.ampPackSelector, layout.amp.packSelector },
            { &rig.cabPackSelector, layout.cab.packSelector }, { &rig.pedalOutKnob, layout.pedal.firstKnob },
            { &rig.pedalOutReadout, layout.pedal.firstReadout }, { &rig.pedalMixKnob, layout.pedal.secondKnob },
            { &rig.ampOutKnob, layout.amp.firstKnob }, { &rig.cabOutKnob, layout.cab.firstKnob },
            { &rig.pedalPower, layout.pedal.bypassSwitch }, { &rig.ampPower, layout.amp.bypassSwitch },
            { &rig.cabPower, layout.cab.bypassSwitch }, { &rig.inputMeter, g.inputMeter }, { &rig.outputMeter, g.outputMeter },
            { &rig.gateKnob, g.knobs[Knob::gate] }, { &rig.inputKnob, g.knobs[Knob::gain] }, { &rig.eqLowKnob, g.knobs[Knob::eqLow] },
            { &rig.eqMidKnob, g.knobs[Knob::eqMid] }, { &rig.eqHighKnob, g.knobs[Knob::eqHigh] }, { &rig.mixKnob, g.knobs[Knob::mix] },
            { &rig.outputKnob, g.knobs[Knob::output] }, { &rig.outputReadout, g.readouts[Knob::output] },
            { &rig.rigPower, g.powerSwitch }, { &rig.powerCaption, g.powerCaption }, { rig.eqResetSettingsButton.get(), g.eqResetButton } };

        // Bounds are relative to the parent, which is the scrolled page, so they can be compared
        // with the layout whatever the scroll position.
        for (const auto& [control, area] : placements)
            EXPECT_EQ (control->getBounds(), area) << control->getName();

        // The global panel is an area the page reports, not one of the controls, hence the
        // separate comparison.
        EXPECT_EQ (rig.getPhoneRigContent()->getGlobalPanel(), g.panel);
    };

    // Portrait: cards stacked, the panel under them.
    EXPECT_EQ (rig.rigViewport.getBounds(), Rect (0, 53, 390, 791));
    EXPECT_EQ (rig.pedalTile->getBounds(), Rect (10, 8, 370, 156));
    EXPECT_EQ (rig.ampTile->getBounds(), Rect (10, 172, 370, 156));
    EXPECT_EQ (rig.cabTile->getBounds(), Rect (10, 336, 370, 156));
    EXPECT_EQ (rig.getPhoneRigContent()->getGlobalPanel(), Rect (10, 500, 370, 260));
    // The layout gets the viewport's size, 390 by 844 - 53 = 791, and not the size of the whole
    // editor.
    expectPlacedAsLaid (Karvo::Pelorin::computePhoneRigLayout (390, 791, false));

    // Landscape: side by side, the panel in one row.
    rig.setSize (844, 390);
    // Resizing the same editor is enough to change the arrangement; nothing is rebuilt. The page
    // is now 390 - 53 = 337 high.
    EXPECT_EQ (rig.pedalTile->getBounds(), Rect (8, 8, 270, 152));
    EXPECT_EQ (rig.ampTile->getBounds(), Rect (286, 8, 270, 152));
    EXPECT_EQ (rig.cabTile->getBounds(), Rect (564, 8, 272, 152));
    EXPECT_EQ (rig.getPhoneRigContent()->getGlobalPanel(), Rect (8, 168, 828, 180));
    expectPlacedAsLaid (Karvo::Pelorin::computePhoneRigLayout (844, 337, true));
}

TEST_F (PhonePages, snapshotsOfTheRigAndSettingsPages)
{
    prepare();
    // Loaded once, before the loop: the model belongs to the processor, which outlives the editors
    // that build() replaces.
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (1)));

    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (dark);
        const juce::String theme = dark ? "dark" : "bright";
        auto& rig = build (390, 844);
        // Set on the finished editor, which therefore has to follow a theme change while it is
        // open.
        Karvo::Pelorin::AppearanceManager::getInstance()->setDarkMode (dark, true);
        // Gives pending messages and repaints time to run, so that the picture shows the new theme
        // and size. Each later change is followed by the same wait.
        pumpFor (30);
        writeEditorSnapshot (rig, "phone_rig_narrow_" + theme);

        // The narrowest page puts the global knobs in three rows.
        rig.setSize (320, 900);
        pumpFor (30);
        // The page itself is drawn, not the editor, so the picture is not cut off by the viewport.
        // At this size the content needs 848 pixels and the viewport has 900 - 53 = 847.
        writeEditorSnapshot (*rig.getPhoneRigContent(), "phone_rig_narrowest_page_" + theme);

        rig.setSize (844, 390);
        pumpFor (30);
        writeEditorSnapshot (rig, "phone_rig_wide_" + theme);
        // The wide content is 356 high in a 337-pixel viewport, so the editor's picture lacks the
        // last 19 pixels and this one shows them.
        writeEditorSnapshot (*rig.getPhoneRigContent(), "phone_rig_wide_page_" + theme);

        rig.setSize (390, 844);
        rig.showPhonePage (AmpEditorComponent::settingsPage);
        pumpFor (30);
        writeEditorSnapshot (rig, "phone_settings_" + theme);

        // This destroys the editor behind `rig`, which must not be used after this line. The theme
        // needs no second call, because the appearance manager is a singleton that stays until
        // TearDown.
        auto& standalone = build (390, 844, true);
        standalone.showPhonePage (AmpEditorComponent::settingsPage);
        pumpFor (30);
        writeEditorSnapshot (standalone, "phone_settings_audio_" + theme);
    }
}

} // namespace
} // namespace uitest
