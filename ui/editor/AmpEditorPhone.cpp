// The rig editor's phone arrangement: one page at a time under a 52-pixel header (the rig
// page, the tone browser or the settings page), the tuner opened over them. The controls
// are not duplicated: the desktop's own control objects are moved into the two scrolled
// page contents while the phone pages are mounted, and back again.

#include "AmpEditorComponent.h"

#include "AmpEditorTunerTransition.h"
#include "PhoneHeaderLayout.h"
#include "PhoneRigContent.h"
#include "PhoneRigLayout.h"
#include "PhoneSettingsContent.h"
#include "ui/Theme.h"

#include <cmath>

namespace Karvo::Pelorin
{

namespace
{

// Touching a control on a page works the control instead of scrolling the page.
void keepDragsOnControls (juce::Component& root)
{
    // Walks the whole tree below root, since the flag belongs to the individual control. A
    // component of another kind gets no flag here, so a drag that starts on it can still scroll
    // the page unless one of its parents is flagged.
    for (auto* child : root.getChildren())
    {
        if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr
            || dynamic_cast<juce::Label*> (child) != nullptr || dynamic_cast<juce::TextEditor*> (child) != nullptr
            || dynamic_cast<juce::ComboBox*> (child) != nullptr)
            child->setViewportIgnoreDragFlag (true);

        // Runs for flagged controls too, so a label or button nested inside a tile or another
        // control is reached at any depth.
        keepDragsOnControls (*child);
    }
}

// JUCE takes a component out of its old parent when it is added to a new one, so one call does the
// whole move. Each control is added in front of those before it, which makes the order of the list
// the stacking order. Null entries stand for controls that do not exist and are skipped.
void moveInto (juce::Component& parent, const juce::Array<juce::Component*>& controls)
{
    // addChildComponent leaves each control's visibility as it was.
    for (auto* control : controls)
        if (control != nullptr)
            parent.addChildComponent (control);
}

} // namespace

// This one list serves both the moves between the editor and the page and the showing and hiding
// in setRigControlsShown, so a new rig control has to be added here to follow the phone layout.
// Order matters: a tile comes before its spinner and pack selector, because moveInto would
// otherwise stack the tile over them. Entries taken from owning pointers can be null.
juce::Array<juce::Component*> AmpEditorComponent::rigPageControls() const
{
    // The method is const but its callers need pointers they can move and show, hence the cast.
    auto* self = const_cast<AmpEditorComponent*> (this);
    return { self->ampTile.get(), &self->ampSpinner, &self->ampPackSelector, self->pedalTile.get(), &self->pedalSpinner,
             &self->pedalPackSelector, self->cabTile.get(), &self->cabPackSelector, &self->inputMeter, &self->outputMeter,
             &self->inputKnob, &self->inputReadout, &self->gateKnob, &self->gateReadout, &self->pedalOutKnob, &self->pedalOutReadout,
             &self->pedalMixKnob, &self->pedalMixReadout, &self->eqHighKnob, &self->eqHighReadout, &self->eqLowKnob,
             &self->eqLowReadout, &self->eqMidKnob, &self->eqMidReadout, &self->ampOutKnob, &self->ampOutReadout, &self->mixKnob,
             &self->mixReadout, &self->outputKnob, &self->outputReadout, &self->cabOutKnob, &self->cabOutReadout, &self->pedalPower,
             &self->ampPower, &self->cabPower, &self->rigPower, &self->powerCaption, self->eqResetSettingsButton.get() };
}

juce::Array<juce::Component*> AmpEditorComponent::settingsPageControls() const
{
    // The audio settings button has its row on the settings page (standalone builds).
    auto* self = const_cast<AmpEditorComponent*> (this);
    return { self->appearanceSwitch.get(), &self->autoLoadSwitch, &self->modelSizeSwitch, &self->audioSetupButton };
}

// Safe to call at each layout, since nothing happens when the state already matches. If a page
// content does not exist yet, the flag stays unchanged as well, so a later call can still do the
// move.
void AmpEditorComponent::setPhoneComponentsMounted (bool mounted)
{
    if (mounted == phoneComponentsMounted || phoneRigContent == nullptr || phoneSettingsContent == nullptr)
        return;

    phoneComponentsMounted = mounted;

    if (mounted)
    {
        moveInto (*phoneRigContent, rigPageControls());
        moveInto (*phoneSettingsContent, settingsPageControls());
        // The drag flags are set after the move because the walk finds just the children that are
        // in the contents at that moment.
        keepDragsOnControls (*phoneRigContent);
        keepDragsOnControls (*phoneSettingsContent);
        return;
    }

    // The controls go back to the editor with the bounds they had inside the page, so a desktop
    // layout has to follow before they stand in the right place.
    moveInto (*this, rigPageControls());
    moveInto (*this, settingsPageControls());
}

void AmpEditorComponent::setRigControlsShown (bool shown)
{
    for (auto* control : rigPageControls())
    {
        // The spinners are left out of the loop: their visibility also depends on whether their
        // slot is loading, and showing them here would make an idle one appear.
        if (control == nullptr || control == &ampSpinner || control == &pedalSpinner)
            continue;

        control->setVisible (shown);
        control->setEnabled (shown);
    }

    pedalSpinner.setVisible (shown && pedalModelAccess.isLoading());
    ampSpinner.setVisible (shown && ampModelAccess.isLoading());
}

void AmpEditorComponent::setSettingsControlsShown (bool shown)
{
    if (appearanceSwitch != nullptr)
    {
        appearanceSwitch->setVisible (shown);
        appearanceSwitch->setEnabled (shown);
    }

    // The switch loses its own text in the phone layout and gets it back in the desktop one, so
    // this has to run again after phoneLayoutActive changes.
    autoLoadSwitch.setButtonText (phoneLayoutActive ? juce::String() : juce::String ("Auto Load"));
}

// Stores the choice and repaints, no more. Controls are moved and placed by the next layout, which
// the caller has to bring about.
void AmpEditorComponent::setPhoneLayoutActive (bool phone)
{
    phoneLayoutActive = phone;
    repaint();
}

void AmpEditorComponent::showPhonePage (int page)
{
    // A number outside the range from rigPage to settingsPage is pulled to the nearer end, so
    // phonePage holds a value within that range. The layout runs even when the page did not
    // change.
    phonePage = juce::jlimit ((int) rigPage, (int) settingsPage, page);
    resized();
    repaint();
}

void AmpEditorComponent::placeSpinnerAfterCaption (FrameSpinnerComponent& spinner, const NamModelDropper& tile, const juce::String& caption)
{
    // The width is measured in bold capitals and rounded up. With a caption 38.2 pixels wide and a
    // tile at x 16, captionWidth is 39 and the spinner starts at 16 + 39 + 21 = 76. The tile must
    // have its bounds already and share the spinner's parent, since the tile's position is used
    // unconverted.
    const auto font = Theme::makeFont (1, juce::Font::bold);
    const int captionWidth = (int) std::ceil (font.getStringWidthFloat (caption.toUpperCase()));
    spinner.setBounds (tile.getX() + captionWidth + 21, tile.getY() + 7, 14, 14);
}

void AmpEditorComponent::resizedForPhone()
{
    // Mounting comes first: the bounds set further down are relative to the page contents, and
    // would be wrong for controls that are still children of the editor.
    setPhoneComponentsMounted (true);

    for (auto* shown : std::initializer_list<juce::Component*> { logoButton.get(), &presetMenu, &previousPresetArrow, &nextPresetArrow })
        if (shown != nullptr)
            shown->setVisible (true);

    // The appearance switch is hidden for now; setSettingsControlsShown below shows it again when
    // the settings page is the current one.
    for (auto* hidden : std::initializer_list<juce::Component*> { settingsGear.get(), appearanceSwitch.get(), tunerButton.get() })
        if (hidden != nullptr)
            hidden->setVisible (false);

    // One page at a time, none while the tuner is open.
    const bool pagesShown = ! tunerOpen;

    for (auto* viewport : { &rigViewport, &settingsViewport })
    {
        // On the browser page neither viewport matches, so both are hidden and disabled, as they
        // are while the tuner is open.
        const bool shown = pagesShown && phonePage == (viewport == &rigViewport ? rigPage : settingsPage);
        viewport->setVisible (shown);
        viewport->setEnabled (shown);
    }

    if (toneBrowser != nullptr)
        toneBrowser->setVisible (pagesShown && phonePage == browserPage);

    // The tuner is not asked about here. While it is open the viewports are hidden, and a control
    // inside a hidden parent does not show whatever its own flag says.
    setRigControlsShown (phonePage == rigPage);
    setSettingsControlsShown (phonePage == settingsPage);

    for (auto* hidden : std::initializer_list<juce::Component*> { browserExpansionButton.get(), &zoomLabel, &versionLabel })
        if (hidden != nullptr)
            hidden->setVisible (false);

    // Header: the desktop's right-hand buttons have no place in it.
    const auto header = computePhoneHeaderLayout (getWidth(), getHeight(), logoButton != nullptr);

    if (logoButton != nullptr)
        logoButton->setBounds (header.logo);

    previousPresetArrow.setBounds (header.previousArrow);
    presetMenu.setBounds (header.presetMenu);
    nextPresetArrow.setBounds (header.nextArrow);

    // The emptied bounds of the appearance switch must come before placePhoneSettingsPage, which
    // lays out the settings content again.
    for (auto* unplaced : std::initializer_list<juce::Component*> { settingsGear.get(), tunerButton.get(), appearanceSwitch.get(), &versionLabel })
        if (unplaced != nullptr)
            unplaced->setBounds ({});

    const auto page = header.pageArea;

    if (phonePage == browserPage && toneBrowser != nullptr)
    {
        // The timer ends itself at the first tick that finds no animation running and no resize
        // waiting to settle.
        if (! isTimerRunning())
            startTimer (16);

        // The hint is the page in the browser's own coordinates without its top 8 pixels: a page
        // of 390 by 700 gives 0, 8, 390, 692. The minimum keeps the trim within a page lower than
        // 8 pixels. It is set before the browser is laid out.
        toneBrowser->layoutHints[2] = page.withZeroOrigin().withTrimmedTop (juce::jmin (8, page.getHeight()));
        toneBrowser->setBounds (page);
        // setBounds lays a component out just when its size changes, so the explicit call covers a
        // page of unchanged size.
        toneBrowser->resized();
    }

    placePhoneSettingsPage (page);
    placePhoneRigPage (page);

    // The tuner covers the page area at once (no transition on the phone).
    tunerPanel.setBounds (tunerCoverArea());
    // Both flags are needed, because tunerShown alone stays true while the desktop transition is
    // closing.
    const bool panelUp = tunerShown && tunerOpen;
    tunerPanel.setVisible (panelUp);
    tunerPanel.setEnabled (panelUp);
    tunerTransitionComponent->setVisible (false);

    // The header controls are raised after the tuner panel is placed so that they stay in front;
    // false means they do not take the keyboard focus.
    for (auto* front : std::initializer_list<juce::Component*> { logoButton.get(), &previousPresetArrow, &presetMenu, &nextPresetArrow })
        if (front != nullptr)
            front->toFront (false);

    placePopovers();
}

void AmpEditorComponent::placePhoneSettingsPage (juce::Rectangle<int> page)
{
    settingsViewport.setBounds (page);
    // The content is at least 320 pixels wide, so a narrower page shows a part of it and the
    // layout is computed for 320.
    const int width = juce::jmax (page.getWidth(), 320);
    const auto layout = computePhoneSettingsLayout (width, page.getHeight(), sizeSwitchAvailable, audioSettingsAvailable);
    // The content fills the page or grows past it to scroll. On a page 700 high, a contentBottom
    // of 500 gives 700 and one of 780 gives 796.
    phoneSettingsContent->setSize (width, juce::jmax (layout.contentBottom + 16, page.getHeight()));
    // Laid out even when its size stayed: the rows follow the owner's flags too.
    phoneSettingsContent->resized();
    phoneSettingsContent->repaint();
}

void AmpEditorComponent::placePhoneRigPage (juce::Rectangle<int> page)
{
    rigViewport.setBounds (page);
    // The class is taken from the whole editor's size, not from the page, which is shorter by the
    // header.
    const bool wide = phoneLayoutClassFor (getWidth(), getHeight()) == 2;
    const auto layout = computePhoneRigLayout (page.getWidth(), page.getHeight(), wide);
    phoneRigContent->setSize (layout.contentWidth, layout.contentHeight);

    const auto placeCard = [] (NamModelDropper& tile, LoadedModelPackSelector& selector, const PhoneCardLayout& card)
    {
        tile.setBounds (card.tile);
        tile.setReservedBottom (74);
        selector.setBounds (card.packSelector);
    };

    placeCard (*pedalTile, pedalPackSelector, layout.pedal);
    placeCard (*ampTile, ampPackSelector, layout.amp);
    placeCard (*cabTile, cabPackSelector, layout.cab);
    showPackAreasOnTiles();

    // The amp card names the gear its model is, when it holds one.
    const auto ampCaption = gearTypeCaption (displayInfoFor (Tone3000::LoadedAssetSlot::amp).accentKind);
    placeSpinnerAfterCaption (pedalSpinner, *pedalTile, "PEDAL");
    // The fallback also covers a model whose gear has no caption. The word matters here because
    // its measured width decides where the spinner goes.
    placeSpinnerAfterCaption (ampSpinner, *ampTile, ampModelAccess.hasModel() && ampCaption.isNotEmpty() ? ampCaption : juce::String ("AMP"));

    const auto placeKnob = [] (juce::Slider& knob, juce::Label& readout, juce::Rectangle<int> knobArea, juce::Rectangle<int> readoutArea)
    {
        knob.setBounds (knobArea);
        readout.setBounds (readoutArea);
    };

    placeKnob (pedalOutKnob, pedalOutReadout, layout.pedal.firstKnob, layout.pedal.firstReadout);
    placeKnob (pedalMixKnob, pedalMixReadout, layout.pedal.secondKnob, layout.pedal.secondReadout);
    // The amp and cab cards use just the first knob of the card layout; the pedal card uses both.
    placeKnob (ampOutKnob, ampOutReadout, layout.amp.firstKnob, layout.amp.firstReadout);
    placeKnob (cabOutKnob, cabOutReadout, layout.cab.firstKnob, layout.cab.firstReadout);
    pedalPower.setBounds (layout.pedal.bypassSwitch);
    ampPower.setBounds (layout.amp.bypassSwitch);
    cabPower.setBounds (layout.cab.bypassSwitch);

    const auto& global = layout.global;
    using Knob = PhoneGlobalPanelLayout::Knob;
    inputMeter.setBounds (global.inputMeter);
    outputMeter.setBounds (global.outputMeter);
    placeKnob (gateKnob, gateReadout, global.knobs[Knob::gate], global.readouts[Knob::gate]);
    // The input knob takes the place that the layout calls gain; the other global knobs match
    // their place by name.
    placeKnob (inputKnob, inputReadout, global.knobs[Knob::gain], global.readouts[Knob::gain]);
    placeKnob (eqLowKnob, eqLowReadout, global.knobs[Knob::eqLow], global.readouts[Knob::eqLow]);
    placeKnob (eqMidKnob, eqMidReadout, global.knobs[Knob::eqMid], global.readouts[Knob::eqMid]);
    placeKnob (eqHighKnob, eqHighReadout, global.knobs[Knob::eqHigh], global.readouts[Knob::eqHigh]);
    placeKnob (mixKnob, mixReadout, global.knobs[Knob::mix], global.readouts[Knob::mix]);
    placeKnob (outputKnob, outputReadout, global.knobs[Knob::output], global.readouts[Knob::output]);
    powerCaption.setBounds (global.powerCaption);
    rigPower.setBounds (global.powerSwitch);

    if (eqResetSettingsButton != nullptr)
        eqResetSettingsButton->setBounds (global.eqResetButton);

    phoneRigContent->setGlobalPanel (global.panel);
}

} // namespace Karvo::Pelorin
