// Placement of the rig editor's children from the pure layout (desktop arrangement).

#include "AmpEditorComponent.h"

#include "AmpEditorTunerTransition.h"
#include "PopoverPlacement.h"
#include "ui/Theme.h"

#include <cmath>

namespace Karvo::Pelorin
{

namespace
{

int roundToEven (double value)
{
    return static_cast<int> (std::nearbyint (value));
}

} // namespace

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
    if (phoneLayoutActive)
    {
        const int h1 = juce::jmin (getHeight(), 52);
        const int e = juce::jmin (getHeight() - h1, 1);
        return { 0, h1 + e, getWidth(), getHeight() - h1 - e };
    }

    const auto size = editorLayoutContentSize (getWidth(), getHeight());
    const auto layout = computeEditorLayout (size.x, size.y, standaloneLayout, browserExpansionProgress);
    auto area = (! layout.ampTile.isEmpty() && ! layout.pedalTile.isEmpty()) ? layout.ampTile.getUnion (layout.pedalTile) : layout.pedalTile;

    if (! layout.cabTile.isEmpty())
        area = area.getUnion (layout.cabTile);

    return area;
}

void AmpEditorComponent::placeKnobInRow (KeyboardKnobSlider& knob, KnobReadoutLabel& readout, juce::Rectangle<int> slot)
{
    const int x = slot.getX(), y = slot.getY(), w = slot.getWidth(), h = slot.getHeight();
    const int rh = juce::jmin (juce::jmax (h, 0), 15);
    const int gap = juce::jmin (h - rh, 1);
    const int s = juce::jmax (0, juce::jmin (juce::jmax (w - 4, 0), h - rh - gap, 54));
    const int kx = x + 2 + juce::jmax (w - 4, 0) / 2 - s / 2;
    readout.setBounds (kx - 8, y, s + 16, rh);
    knob.setBounds (kx, y + rh + gap + (h - rh - gap) / 2 - s / 2, s, s);
}

void AmpEditorComponent::placeKnobInBox (KeyboardKnobSlider& knob, KnobReadoutLabel& readout, juce::Rectangle<int> box)
{
    const int s = juce::jmax (0, juce::jmin (box.getWidth(), juce::jmax (box.getHeight(), 17) - 16, 38));
    knob.setBounds (box.getX(), box.getBottom() - s, s, s);
    readout.setBounds (box.getX() - 8, box.getBottom() - s - 13, s + 16, 15);
}

void AmpEditorComponent::placeHeader (const EditorLayout& layout)
{
    const auto header = layout.headerArea;
    const int hx = header.getX(), hy = header.getY(), hw = header.getWidth(), hh = header.getHeight();
    const int cy = hy + hh / 2;
    int leftLimit = hx;

    if (logoButton != nullptr)
    {
        logoButton->setBounds (hx, hy - 7, 150, 38);
        logoButton->setVisible (true);
        versionLabel.setBounds (hx + 10, hy + juce::jmin (hh, 24) + juce::jmin (juce::jmax (hh, 24) - 24, 18) / 2 - 5,
                                juce::jmax (juce::jmin (hw, 150) - 10, 0), 11);
        versionLabel.setVisible (false);
        leftLimit = hx + 150 + juce::jmin (hw - 150, 16);
    }

    // Right-hand buttons from the right end: tuner, appearance, audio settings.
    int right = hx + hw;
    tunerButton->setBounds (right - 30, cy - 15, 30, 30);
    tunerButton->setVisible (true);
    right -= 38;
    appearanceSwitch->setBounds (right - 132, cy - 15, 132, 30);
    appearanceSwitch->setVisible (true);
    right -= 148;

    if (audioSettingsAvailable)
    {
        settingsGear->setBounds (right - 30, cy - 15, 30, 30);
        settingsGear->setVisible (true);
        right -= 38;
    }
    else
    {
        settingsGear->setVisible (false);
    }

    const int room = juce::jmax (right - 16, leftLimit) - leftLimit;

    if (room < 67)
    {
        presetMenu.setBounds ({});
        presetMenu.setVisible (false);
        previousPresetArrow.setVisible (false);
        nextPresetArrow.setVisible (false);
        return;
    }

    int width = juce::jmin (room - 66, juce::jmax (juce::jmin (roundToEven (0.34 * hw), 420), 320));
    int x = juce::jmax (hx + hw / 2 - width / 2, leftLimit);

    if (x + width > right - 66)
    {
        width = juce::jmax (0, right - 66 - x);

        if (x > right - 66)
            x = right - 66;
    }

    const int height = juce::jmin (hh, 32);
    presetMenu.setBounds (x, cy - height / 2, width, height);
    presetMenu.setVisible (true);
    previousPresetArrow.setBounds (x + width + 6, cy - 15, 30, 30);
    nextPresetArrow.setBounds (x + width + 36, cy - 15, 30, 30);
    previousPresetArrow.setVisible (true);
    nextPresetArrow.setVisible (true);
}

void AmpEditorComponent::resized()
{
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

    if (! destroying)
    {
        resizeSettlePending = true;
        resizeSettleDeadlineMs = juce::Time::getMillisecondCounterHiRes() + 20.0;

        if (! isTimerRunning())
            startTimer (16);
    }

    const auto size = editorLayoutContentSize (getWidth(), getHeight());
    const auto layout = computeEditorLayout (size.x, size.y, standaloneLayout, browserExpansionProgress);
    const auto cover = tunerCoverArea();

    if (tunerSnapshotsValid && (cover != tunerSnapshotArea
                                || std::abs (juce::Component::getApproximateScaleFactorForComponent (this) - tunerSnapshotScale) > 0.001f))
        dropTunerSnapshots();

    placeHeader (layout);

    if (toneBrowser != nullptr)
    {
        const bool shown = browserExpansionProgress > 0.0001 && ! layout.browserArea.isEmpty();
        toneBrowser->setVisible (shown);

        if (shown)
        {
            // The browser spans the strip and the lower area (for the slide) and lays its
            // content out in the browser area.
            const auto bounds = layout.browserHeaderArea.getUnion (layout.browserArea).getUnion (layout.lowerArea);
            toneBrowser->layoutHints[2] = layout.browserArea - bounds.getPosition();
            toneBrowser->setBounds (bounds);
            toneBrowser->resized();
        }
    }

    if (browserExpansionButton != nullptr)
    {
        const auto strip = layout.browserHeaderArea;
        browserExpansionButton->setBounds (juce::Rectangle<int> (juce::jmin (strip.getWidth(), 126), juce::jmin (strip.getHeight(), 34))
                                               .withCentre (strip.getCentre()));
        browserExpansionButton->setVisible (! strip.isEmpty());
    }

    // Tiles with their pack selectors and the knobs and switches over them.
    ampTile->setBounds (layout.ampTile);
    ampPackSelector.setBounds (layout.ampPackArea);
    pedalTile->setBounds (layout.pedalTile);
    pedalPackSelector.setBounds (layout.pedalPackArea);
    cabTile->setBounds (layout.cabTile);
    cabPackSelector.setBounds (layout.cabPackArea);

    for (auto* tile : { ampTile.get(), pedalTile.get(), cabTile.get() })
        tile->setReservedBottom (54);

    showPackAreasOnTiles();

    // Spinners sit after each tile's caption.
    placeSpinnerAfterCaption (ampSpinner, *ampTile, ampTile->getLabels().slotName);
    placeSpinnerAfterCaption (pedalSpinner, *pedalTile, pedalTile->getLabels().slotName);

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

    const bool tunerQuiet = ! tunerOpen && ! tunerClosing && tunerProgress <= 0.0001;

    if (eqResetSettingsButton != nullptr)
    {
        const auto eq = layout.postEqArea;
        eqResetSettingsButton->setBounds (eq.getX() + juce::jmax (eq.getWidth() - 12, 0) - 11, eq.getY() - 2, 18, 18);
        eqResetSettingsButton->setVisible (tunerQuiet && ! eq.isEmpty());
        eqResetSettingsButton->setEnabled (tunerQuiet);
    }

    const auto placeSwitch = [] (PowerSwitchButton& power, juce::Rectangle<int> area)
    {
        const int m = juce::jmin (area.getWidth(), area.getHeight());
        const int a = juce::jmin (m, 38), s = juce::jmin (m, 34);
        power.setBounds (area.getX() + area.getWidth() + a / 2 - s / 2 - a + 1, area.getY() + area.getHeight() + a / 2 - s / 2 - a, s, s);
    };
    placeSwitch (pedalPower, layout.pedalPowerArea);
    placeSwitch (ampPower, layout.ampPowerArea);
    placeSwitch (cabPower, layout.cabPowerArea);

    placeKnobInRow (mixKnob, mixReadout, layout.mixKnobArea);
    placeKnobInRow (outputKnob, outputReadout, layout.outputKnobArea);
    outputMeter.setBounds (layout.outputMeterStrip);

    const auto power = layout.powerSectionArea;
    powerCaption.setBounds (power.getX() + 8, power.getY(), juce::jmax (power.getWidth() - 16, 0), juce::jmin (power.getHeight(), 18));
    const int aw = juce::jmax (power.getWidth() - 16, 0);
    const int ah = juce::jmax (power.getHeight(), 0) - juce::jmin (power.getHeight(), 18);
    const int ah4 = ah - juce::jmin (ah, 4);
    const int sh = juce::jmin (roundToEven (1.38 * juce::jmin (ah4, roundToEven (aw / 0.85333335), 75)), ah4);
    const int sw = juce::jmin (roundToEven (sh * 0.85333335), aw);
    rigPower.setBounds (power.getX() + 8 + aw / 2 - sw / 2, power.getY() + juce::jmin (power.getHeight(), 18) + ah4 / 2 - sh / 2, sw, sh);

    // Everything of the rig shows; the middle goes while the tuner is shown.
    for (auto* child : std::initializer_list<juce::Component*> { &inputKnob, &gateKnob, &eqHighKnob, &eqLowKnob, &eqMidKnob, &mixKnob,
                                                                  &outputKnob, &inputReadout, &gateReadout, &eqHighReadout, &eqLowReadout,
                                                                  &eqMidReadout, &mixReadout, &outputReadout, &inputMeter, &outputMeter,
                                                                  &rigPower, &powerCaption })
        child->setVisible (! child->getBounds().isEmpty());

    const bool middleShown = ! tunerShown || tunerSnapshotCapturing;

    for (auto* child : middleAreaComponents())
    {
        if (child == &ampSpinner || child == &pedalSpinner || child == &ampPackSelector || child == &pedalPackSelector || child == &cabPackSelector)
            continue;

        child->setVisible (middleShown && ! child->getBounds().isEmpty());
        child->setEnabled (middleShown);
    }

    // The tuner panel and the transition layer.
    tunerPanel.setBounds (cover);
    const bool panelUp = tunerShown && tunerOpen && tunerProgress >= 0.9999;
    tunerPanel.setVisible (panelUp);
    tunerPanel.setEnabled (panelUp);
    tunerTransitionComponent->setBounds (getLocalBounds());
    tunerTransitionComponent->setVisible (tunerShown && ((tunerOpening && tunerProgress < 0.9999) || (tunerClosing && tunerProgress > 0.0001)));

    // Footer controls.
    const auto footer = computeFooterLayout (editorFooterStrip (getWidth(), getHeight()), sizeSwitchAvailable);
    modelSizeSwitch.setBounds (footer.sizeSwitchArea);
    modelSizeSwitch.setVisible (sizeSwitchAvailable && ! footer.sizeSwitchArea.isEmpty());
    const auto browserArea = footer.browserCaptionArea;
    autoLoadSwitch.setBounds (browserArea.getX(), browserArea.getY() + juce::jmin (browserArea.getHeight(), 16), browserArea.getWidth(), 22);
    autoLoadSwitch.setVisible (! browserArea.isEmpty());
    autoLoadSwitch.setEnabled (! browserArea.isEmpty());
    const auto zoomArea = footer.zoomCaptionArea;
    zoomLabel.setBounds (zoomArea.getX() + 4, zoomArea.getY() + juce::jlimit (0, 16, zoomArea.getHeight()), juce::jmax (zoomArea.getWidth() - 8, 0), 22);
    zoomLabel.setVisible (! zoomArea.isEmpty());

    audioSetupButton.setVisible (false);

    for (auto* front : std::initializer_list<juce::Component*> { logoButton.get(), &previousPresetArrow, &presetMenu, &nextPresetArrow,
                                                                  settingsGear.get(), appearanceSwitch.get(), tunerButton.get(),
                                                                  &modelSizeSwitch, &autoLoadSwitch })
        if (front != nullptr)
            front->toFront (false);

    if (browserExpansionButton != nullptr)
        browserExpansionButton->toFront (false);

    tunerTransitionComponent->toFront (false);
    placePopovers();
}

juce::Rectangle<int> AmpEditorComponent::pdcOpenerArea (PdcOffsetSlot slot) const
{
    const auto* tile = tileFor (slot);

    if (tile == nullptr || tile->getBounds().isEmpty())
        return {};

    // The tile's caption band, left of its buttons, in the editor's coordinates (a phone
    // page holds the tile in its scrolled content).
    return getLocalArea (tile->getParentComponent(), tile->getBounds()).withHeight (juce::jmin (26, tile->getHeight())).withTrimmedRight (juce::jmin (72, tile->getWidth()));
}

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

    for (auto* overlay : { pdcDismissOverlay.get(), eqResetDismissOverlay.get() })
        if (overlay != nullptr)
            overlay->setBounds (getLocalBounds());

    if (pdcPopoverOpen && juce::isPositiveAndBelow (openPdcSlot, 3))
    {
        auto& popover = *pdcPopovers[(size_t) openPdcSlot];
        popover.setBounds (pdcPopoverBounds (pdcOpenerArea ((PdcOffsetSlot) openPdcSlot), getLocalBounds()));
        pdcDismissOverlay->toFront (false);
        popover.toFront (false);
    }

    if (eqResetPopoverOpen && eqResetBehaviorPopover != nullptr && eqResetSettingsButton != nullptr)
    {
        const auto button = getLocalArea (eqResetSettingsButton->getParentComponent(), eqResetSettingsButton->getBounds());
        eqResetBehaviorPopover->setBounds (eqResetPopoverBounds (button, getLocalBounds()));
        eqResetDismissOverlay->toFront (false);
        eqResetBehaviorPopover->toFront (false);
    }
}

} // namespace Karvo::Pelorin
