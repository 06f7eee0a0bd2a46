// Placement of the rig editor's children from the pure layout (desktop arrangement).

#include "AmpEditorComponent.h"

#include "AmpEditorTunerTransition.h"
#include "ControlPlacement.h"
#include "PopoverPlacement.h"
#include "ui/Theme.h"

#include <cmath>

namespace Karvo::Pelorin
{

// Places the rig editor's children for the desktop and decides which of them show. resized()
// computes one layout from the editor's size and the browser's expansion progress and hands it to
// the place steps, while a phone layout leaves early for resizedForPhone(). Bounds are set first
// because showRigControls() hides whatever ended up with an empty rectangle. Stacking order comes
// after that, and open popovers go last so that they land above everything raised before them. The
// tuner flags and tunerProgress decide whether the middle controls, the transition layer or the
// tuner panel is seen.
juce::Array<juce::Component*> AmpEditorComponent::middleAreaComponents() const
{
    // What the tuner panel covers: the tiles and everything placed over them.
    return { pedalTile.get(), const_cast<FrameSpinnerComponent*> (&pedalSpinner), const_cast<LoadedModelPackSelector*> (&pedalPackSelector),
             ampTile.get(), const_cast<FrameSpinnerComponent*> (&ampSpinner), const_cast<LoadedModelPackSelector*> (&ampPackSelector),
             cabTile.get(), const_cast<LoadedModelPackSelector*> (&cabPackSelector),
             const_cast<KeyboardKnobSlider*> (&pedalOutKnob), const_cast<KeyboardKnobSlider*> (&pedalMixKnob),
             const_cast<KeyboardKnobSlider*> (&ampOutKnob), const_cast<KeyboardKnobSlider*> (&cabOutKnob),
             const_cast<PowerSwitchButton*> (&pedalPower), const_cast<PowerSwitchButton*> (&ampPower),
             const_cast<PowerSwitchButton*> (&cabPower), const_cast<KnobReadoutLabel*> (&pedalOutReadout),
             const_cast<KnobReadoutLabel*> (&pedalMixReadout), const_cast<KnobReadoutLabel*> (&ampOutReadout),
             const_cast<KnobReadoutLabel*> (&cabOutReadout) };
}

juce::Rectangle<int> AmpEditorComponent::tunerCoverArea() const
{
    // On the phone the tuner covers everything below a 52 pixel header and the one pixel line that
    // paint() draws under it. Both are clamped to the height: at 800 the cover starts at 53 and is
    // 747 high, at 40 it is empty rather than negative.
    if (phoneLayoutActive)
    {
        const int h1 = juce::jmin (getHeight(), 52);
        const int e = juce::jmin (getHeight() - h1, 1);
        return { 0, h1 + e, getWidth(), getHeight() - h1 - e };
    }

    // These are the same inputs resized() and paint() use. They have to stay in step, or the cover
    // would drift away from the tiles it hides.
    const auto size = editorLayoutContentSize (getWidth(), getHeight());
    const auto layout = computeEditorLayout (size.x, size.y, standaloneLayout, browserExpansionProgress);
    auto area = (! layout.ampTile.isEmpty() && ! layout.pedalTile.isEmpty()) ? layout.ampTile.getUnion (layout.pedalTile) : layout.pedalTile;

    if (! layout.cabTile.isEmpty())
        area = area.getUnion (layout.cabTile);

    return area;
}

// For knobs standing in the knob row. Knobs lying over a tile go through placeKnobInBox(), which
// takes its geometry from a different helper.
void AmpEditorComponent::placeKnobInRow (KeyboardKnobSlider& knob, KnobReadoutLabel& readout, juce::Rectangle<int> slot)
{
    const auto placement = knobInRowSlot (slot);
    readout.setBounds (placement.readout);
    knob.setBounds (placement.knob);
}

void AmpEditorComponent::placeKnobInBox (KeyboardKnobSlider& knob, KnobReadoutLabel& readout, juce::Rectangle<int> box)
{
    const auto placement = knobInTileBox (box);
    knob.setBounds (placement.knob);
    readout.setBounds (placement.readout);
}

void AmpEditorComponent::placeHeader (const EditorLayout& layout)
{
    const auto header = headerPlacement (layout.headerArea, logoButton != nullptr, audioSettingsAvailable);

    if (logoButton != nullptr)
    {
        logoButton->setBounds (header.logo);
        logoButton->setVisible (true);
        versionLabel.setBounds (header.versionLabel);
        versionLabel.setVisible (false);
    }

    tunerButton->setBounds (header.tunerButton);
    tunerButton->setVisible (true);
    appearanceSwitch->setBounds (header.appearanceSwitch);
    appearanceSwitch->setVisible (true);

    if (audioSettingsAvailable)
        settingsGear->setBounds (header.settingsGear);

    settingsGear->setVisible (audioSettingsAvailable);

    // Without room for the presets, the menu and both arrows are hidden and the method ends here,
    // so header items that must be placed in either case belong above this test.
    if (! header.presetsShown)
    {
        presetMenu.setBounds ({});
        presetMenu.setVisible (false);
        previousPresetArrow.setVisible (false);
        nextPresetArrow.setVisible (false);
        return;
    }

    presetMenu.setBounds (header.presetMenu);
    presetMenu.setVisible (true);
    previousPresetArrow.setBounds (header.previousPreset);
    nextPresetArrow.setBounds (header.nextPreset);
    previousPresetArrow.setVisible (true);
    nextPresetArrow.setVisible (true);
}

void AmpEditorComponent::resized()
{
    // JUCE calls resized() on any size change, possibly before the children exist. The steps below
    // dereference the tiles, the tuner button and the transition layer without null checks, so
    // nothing may run until the editor is built.
    if (! built)
        return;

    if (phoneLayoutActive)
    {
        resizedForPhone();
        return;
    }

    // The desktop holds every control itself; the phone pages stay out of sight.
    setPhoneComponentsMounted (false);
    rigViewport.setVisible (false);
    settingsViewport.setVisible (false);

    // No timer may be started while the editor is being torn down.
    if (! destroying)
    {
        resizeSettlePending = true;
        // Every resize pushes the deadline out again: one at 1000 ms sets 1020, another at 1010
        // moves it to 1030. The size counts as settled once no resize has come for 20 ms.
        resizeSettleDeadlineMs = juce::Time::getMillisecondCounterHiRes() + 20.0;

        // Starting a running timer would restart its countdown and replace its interval, so a
        // steady drag could keep it from ever firing.
        if (! isTimerRunning())
            startTimer (16);
    }

    const auto size = editorLayoutContentSize (getWidth(), getHeight());
    const auto layout = computeEditorLayout (size.x, size.y, standaloneLayout, browserExpansionProgress);
    const auto cover = tunerCoverArea();

    // Tuner snapshots fit one cover area at one display scale, so a change of either makes them
    // useless. The scale is a float and is compared with a small tolerance: 1.0 to 1.25 drops
    // them, rounding noise does not.
    if (tunerSnapshotsValid && (cover != tunerSnapshotArea
                                || std::abs (juce::Component::getApproximateScaleFactorForComponent (this) - tunerSnapshotScale) > 0.001f))
        dropTunerSnapshots();

    placeHeader (layout);
    placeBrowser (layout);
    placeTiles (layout);
    placeKnobsAndSwitches (layout);
    showRigControls();
    placeTunerLayers (cover);
    placeFooterControls();
    audioSetupButton.setVisible (false);
    bringControlsToFront();
    placePopovers();
}

void AmpEditorComponent::placeBrowser (const EditorLayout& layout)
{
    if (toneBrowser != nullptr)
    {
        // Progress is a floating point value, so anything up to 0.0001 counts as fully closed.
        const bool shown = browserExpansionProgress > 0.0001 && ! layout.browserArea.isEmpty();
        toneBrowser->setVisible (shown);

        if (shown)
        {
            // The browser spans the strip and the lower area (for the slide) and lays its
            // content out in the browser area.
            const auto bounds = layout.browserHeaderArea.getUnion (layout.browserArea).getUnion (layout.lowerArea);
            // The hint is in the browser's own coordinates, hence the subtraction: a browser area
            // at y 400 inside bounds starting at y 360 becomes y 40. It is written before
            // setBounds() because that call may already trigger a layout.
            toneBrowser->layoutHints[2] = layout.browserArea - bounds.getPosition();
            toneBrowser->setBounds (bounds);
            // setBounds() lays out again only when the size changes. During the slide the hint can
            // move while the bounds stay equal, so the layout is run explicitly.
            toneBrowser->resized();
        }
    }

    if (browserExpansionButton != nullptr)
    {
        const auto strip = layout.browserHeaderArea;
        browserExpansionButton->setBounds (browserExpansionButtonBounds (strip));
        // The button depends on the strip alone, not on the progress, so it stays reachable while
        // the browser is closed.
        browserExpansionButton->setVisible (! strip.isEmpty());
    }
}

void AmpEditorComponent::placeTiles (const EditorLayout& layout)
{
    // Tiles with their pack selectors.
    ampTile->setBounds (layout.ampTile);
    ampPackSelector.setBounds (layout.ampPackArea);
    pedalTile->setBounds (layout.pedalTile);
    pedalPackSelector.setBounds (layout.pedalPackArea);
    cabTile->setBounds (layout.cabTile);
    cabPackSelector.setBounds (layout.cabPackArea);

    for (auto* tile : { ampTile.get(), pedalTile.get(), cabTile.get() })
        tile->setReservedBottom (54);

    // Has to follow the placing of tiles and selectors, since it converts the selectors' current
    // bounds into tile coordinates.
    showPackAreasOnTiles();

    // Spinners sit after each tile's caption.
    placeSpinnerAfterCaption (ampSpinner, *ampTile, ampTile->getLabels().slotName);
    placeSpinnerAfterCaption (pedalSpinner, *pedalTile, pedalTile->getLabels().slotName);
}

void AmpEditorComponent::placeKnobsAndSwitches (const EditorLayout& layout)
{
    // The knob row's knobs and meters, and the knobs and switches over the tiles.
    placeKnobInRow (inputKnob, inputReadout, layout.inputGainKnobArea);
    placeKnobInRow (gateKnob, gateReadout, layout.gateKnobArea);
    inputMeter.setBounds (layout.inputMeterStrip);
    placeKnobInBox (pedalOutKnob, pedalOutReadout, layout.pedalOutKnobArea);
    placeKnobInBox (pedalMixKnob, pedalMixReadout, layout.pedalMixKnobArea);
    placeKnobInBox (ampOutKnob, ampOutReadout, layout.ampOutKnobArea);
    placeKnobInBox (cabOutKnob, cabOutReadout, layout.cabOutKnobArea);
    placeKnobInRow (eqHighKnob, eqHighReadout, layout.eqHighKnobArea);
    placeKnobInRow (eqLowKnob, eqLowReadout, layout.eqLowKnobArea);
    placeKnobInRow (eqMidKnob, eqMidReadout, layout.eqMidKnobArea);

    // True only when the tuner is closed and its closing slide has finished. With tunerClosing set
    // and progress at 0.3 it is false, which keeps the EQ reset button hidden and disabled until
    // the tiles are back.
    const bool tunerQuiet = ! tunerOpen && ! tunerClosing && tunerProgress <= 0.0001;

    if (eqResetSettingsButton != nullptr)
    {
        const auto eq = layout.postEqArea;
        eqResetSettingsButton->setBounds (eqResetButtonBounds (eq));
        eqResetSettingsButton->setVisible (tunerQuiet && ! eq.isEmpty());
        eqResetSettingsButton->setEnabled (tunerQuiet);
    }

    pedalPower.setBounds (bypassSwitchBounds (layout.pedalPowerArea));
    ampPower.setBounds (bypassSwitchBounds (layout.ampPowerArea));
    cabPower.setBounds (bypassSwitchBounds (layout.cabPowerArea));

    placeKnobInRow (mixKnob, mixReadout, layout.mixKnobArea);
    placeKnobInRow (outputKnob, outputReadout, layout.outputKnobArea);
    outputMeter.setBounds (layout.outputMeterStrip);

    const auto power = powerSectionPlacement (layout.powerSectionArea);
    powerCaption.setBounds (power.caption);
    rigPower.setBounds (power.powerSwitch);
}

void AmpEditorComponent::showRigControls()
{
    // Everything of the rig shows; the middle goes while the tuner is shown.
    for (auto* child : std::initializer_list<juce::Component*> { &inputKnob, &gateKnob, &eqHighKnob, &eqLowKnob, &eqMidKnob, &mixKnob,
                                                                  &outputKnob, &inputReadout, &gateReadout, &eqHighReadout, &eqLowReadout,
                                                                  &eqMidReadout, &mixReadout, &outputReadout, &inputMeter, &outputMeter,
                                                                  &rigPower, &powerCaption })
        child->setVisible (! child->getBounds().isEmpty());

    // Capturing snapshots brings the middle controls back even though the tuner is shown.
    const bool middleShown = ! tunerShown || tunerSnapshotCapturing;

    for (auto* child : middleAreaComponents())
    {
        // Spinners and pack selectors have a visibility of their own that does not follow from
        // their bounds. Setting it here would make an idle spinner appear on every resize.
        if (child == &ampSpinner || child == &pedalSpinner || child == &ampPackSelector || child == &pedalPackSelector || child == &cabPackSelector)
            continue;

        // The controls are disabled as well as hidden, so they take no input while the tuner
        // stands in their place.
        child->setVisible (middleShown && ! child->getBounds().isEmpty());
        child->setEnabled (middleShown);
    }
}

void AmpEditorComponent::placeTunerLayers (juce::Rectangle<int> cover)
{
    // The tuner panel and the transition layer.
    tunerPanel.setBounds (cover);
    // The live panel appears at the end of the opening slide. While opening, the transition layer
    // uses the opposite test: at progress 0.5 the layer shows, at 1.0 the panel takes over.
    const bool panelUp = tunerShown && tunerOpen && tunerProgress >= 0.9999;
    tunerPanel.setVisible (panelUp);
    tunerPanel.setEnabled (panelUp);
    // The layer spans the whole editor, not just the cover area.
    tunerTransitionComponent->setBounds (getLocalBounds());
    tunerTransitionComponent->setVisible (tunerShown && ((tunerOpening && tunerProgress < 0.9999) || (tunerClosing && tunerProgress > 0.0001)));
}

void AmpEditorComponent::placeFooterControls()
{
    const auto footer = computeFooterLayout (editorFooterStrip (getWidth(), getHeight()), sizeSwitchAvailable);
    modelSizeSwitch.setBounds (footer.sizeSwitchArea);
    modelSizeSwitch.setVisible (sizeSwitchAvailable && ! footer.sizeSwitchArea.isEmpty());
    const auto controls = footerControlPlacement (footer);
    // The auto-load switch belongs to the browser caption. When the footer leaves that caption no
    // area, the switch is hidden and disabled with it.
    const bool browserCaption = ! footer.browserCaptionArea.isEmpty();
    autoLoadSwitch.setBounds (controls.autoLoadSwitch);
    autoLoadSwitch.setVisible (browserCaption);
    autoLoadSwitch.setEnabled (browserCaption);
    zoomLabel.setBounds (controls.zoomLabel);
    zoomLabel.setVisible (! footer.zoomCaptionArea.isEmpty());
}

void AmpEditorComponent::bringControlsToFront()
{
    // Each call puts its component above the earlier ones, so the list runs from back to front.
    // Passing false leaves the keyboard focus where it is.
    for (auto* front : std::initializer_list<juce::Component*> { logoButton.get(), &previousPresetArrow, &presetMenu, &nextPresetArrow,
                                                                  settingsGear.get(), appearanceSwitch.get(), tunerButton.get(),
                                                                  &modelSizeSwitch, &autoLoadSwitch })
        if (front != nullptr)
            front->toFront (false);

    if (browserExpansionButton != nullptr)
        browserExpansionButton->toFront (false);

    // Raised last so that the tuner slide passes over the controls brought forward above.
    tunerTransitionComponent->toFront (false);
}

// Gives the popover its anchor. A tile at 100, 80 that is 200 wide and 150 high yields 100, 80
// with width 128 and height 26. Both trims are limited by the tile's size, so a tile 60 wide gives
// width 0, and a missing or empty tile gives an empty rectangle.
juce::Rectangle<int> AmpEditorComponent::pdcOpenerArea (PdcOffsetSlot slot) const
{
    const auto* tile = tileFor (slot);

    if (tile == nullptr || tile->getBounds().isEmpty())
        return {};

    // The tile's caption band, left of its buttons, in the editor's coordinates (a phone
    // page holds the tile in its scrolled content).
    return getLocalArea (tile->getParentComponent(), tile->getBounds()).withHeight (juce::jmin (26, tile->getHeight())).withTrimmedRight (juce::jmin (72, tile->getWidth()));
}

// Tells each tile which part of it the pack selector occupies, in the tile's coordinates. With a
// shared parent, a selector at 120, 200 over a tile at 100, 80 becomes 20, 120. A hidden selector
// clears the area.
void AmpEditorComponent::showPackAreasOnTiles()
{
    for (const auto& [tile, selector] : { std::pair { ampTile.get(), &ampPackSelector }, std::pair { pedalTile.get(), &pedalPackSelector },
                                          std::pair { cabTile.get(), &cabPackSelector } })
        if (tile != nullptr)
            tile->setPackArea (selector->isVisible() ? tile->getLocalArea (selector->getParentComponent(), selector->getBounds())
                                                     : juce::Rectangle<int>());
}

void AmpEditorComponent::placePopovers()
{

    // The overlays follow the editor's size even while their popovers are closed, so opening one
    // needs no further sizing.
    for (auto* overlay : { pdcDismissOverlay.get(), eqResetDismissOverlay.get() })
        if (overlay != nullptr)
            overlay->setBounds (getLocalBounds());

    // The slot indexes pdcPopovers, so values outside 0 to 2 are turned away before the cast.
    if (pdcPopoverOpen && juce::isPositiveAndBelow (openPdcSlot, 3))
    {
        auto& popover = *pdcPopovers[(size_t) openPdcSlot];
        popover.setBounds (pdcPopoverBounds (pdcOpenerArea ((PdcOffsetSlot) openPdcSlot), getLocalBounds()));
        // Overlay first, popover second: the popover receives its own clicks and the overlay
        // catches those beside it.
        pdcDismissOverlay->toFront (false);
        popover.toFront (false);
    }

    if (eqResetPopoverOpen && eqResetBehaviorPopover != nullptr && eqResetSettingsButton != nullptr)
    {
        // The button's bounds are relative to its parent, so they are converted to the editor's
        // coordinates before the popover is anchored to them.
        const auto button = getLocalArea (eqResetSettingsButton->getParentComponent(), eqResetSettingsButton->getBounds());
        eqResetBehaviorPopover->setBounds (eqResetPopoverBounds (button, getLocalBounds()));
        eqResetDismissOverlay->toFront (false);
        eqResetBehaviorPopover->toFront (false);
    }
}

} // namespace Karvo::Pelorin
