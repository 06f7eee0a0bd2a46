// The rig editor's preference controls, its popovers and the preset arrows.

#include "AmpEditorComponent.h"

#include "ui/ProcessFlags.h"
#include "ui/SettingsStore.h"

namespace Karvo::Pelorin
{

void AmpEditorComponent::tunerAutoMuteChanged (bool value)
{
    // Also ends the round trip with the panel: the member is set before the panel is told, so if
    // the panel reports the same value back, that call stops here.
    if (value == tunerAutoMute)
        return;

    tunerAutoMute = value;

    if (tunerPanel.getAutoMute() != value)
        tunerPanel.setAutoMute (value);

    SettingsStore::writeValue ("tuner", "autoMute", value);

    // On while the tuner is open mutes at once; off unmutes.
    if (tunerMuteChanged)
        tunerMuteChanged (tunerAutoMute && tunerOpen);
}

void AmpEditorComponent::autoLoadChanged()
{
    const bool value = autoLoadSwitch.getToggleState();

    if (value == autoLoadFirstModelOnClick)
        return;

    autoLoadFirstModelOnClick = value;

    // The browser has its own copy of the flag, and its header and layout are renewed just when
    // that copy really changes.
    if (toneBrowser != nullptr && toneBrowser->autoLoadFirstModelOnClick != value)
    {
        toneBrowser->autoLoadFirstModelOnClick = value;
        toneBrowser->updateHeaderAndAuthUi();
        toneBrowser->resized();
        toneBrowser->repaint();
    }

    SettingsStore::writeValue ("browser", "autoLoadFirstModelOnClick", value);
    repaint();
}

void AmpEditorComponent::eqResetBehaviorChanged (EqResetBehavior behavior)
{
    eqResetBehavior = behavior;

    if (eqResetBehaviorPopover != nullptr)
        eqResetBehaviorPopover->setBehavior (behavior);

    // The setting is saved as a list of words. Reset on pedal and cab gives "pedal" and "cab";
    // with all three off, an empty list is written.
    juce::Array<juce::var> words;

    if (behavior.resetOnPedalLoad)
        words.add ("pedal");

    if (behavior.resetOnAmpLoad)
        words.add ("amp");

    if (behavior.resetOnCabLoad)
        words.add ("cab");

    SettingsStore::writeValue ("postEq", "resetOnLoad", words);
}

void AmpEditorComponent::toggleEqResetPopover()
{
    if (eqResetPopoverOpen)
    {
        dismissEqResetPopover();
        return;
    }

    // One popover at a time: the delay popover closes before this one opens.
    if (pdcPopoverOpen)
        dismissPdcPopover();

    if (eqResetBehaviorPopover == nullptr)
        return;

    eqResetPopoverOpen = true;
    // Set again at each opening so that the options show the behaviour in force.
    eqResetBehaviorPopover->setBehavior (eqResetBehavior);
    eqResetBehaviorPopover->setVisible (true);

    if (eqResetDismissOverlay == nullptr)
    {
        // The overlay is made at the first opening and kept. A click on it closes the popover
        // through the same path as the button.
        eqResetDismissOverlay = std::make_unique<PdcOffsetDismissOverlay> ([this] { dismissEqResetPopover(); });
        addChildComponent (*eqResetDismissOverlay);
    }

    eqResetDismissOverlay->setVisible (true);
    eqResetSettingsButton->setToggleState (true, juce::dontSendNotification);
    placePopovers();

    // The focus moves into the popover just for keyboard users; with the mouse it stays where it
    // was.
    if (keyboardNavigationActive)
        eqResetBehaviorPopover->dontResetOption.grabKeyboardFocus();
}

void AmpEditorComponent::dismissEqResetPopover()
{
    if (! eqResetPopoverOpen)
        return;

    eqResetPopoverOpen = false;
    // Must be read before the popover is hidden, because hiding it makes JUCE move the focus
    // elsewhere and the answer would be lost.
    const bool heldFocus = eqResetBehaviorPopover->hasKeyboardFocus (true);

    if (eqResetDismissOverlay != nullptr)
        eqResetDismissOverlay->setVisible (false);

    eqResetBehaviorPopover->setVisible (false);
    eqResetSettingsButton->setToggleState (false, juce::dontSendNotification);
    returnFocusFromPopover (heldFocus, eqResetSettingsButton.get());
}

void AmpEditorComponent::openPdcPopover (PdcOffsetSlot slot)
{
    const int index = (int) slot;

    // Nothing opens over the tuner; the open one stays as it is.
    if (tunerShown || (pdcPopoverOpen && openPdcSlot == index))
        return;

    // Both are closed before the focus is read below. Closing can hand the focus back to an
    // opener, and that control is the one to remember, not something inside a popover about to
    // vanish.
    dismissEqResetPopover();
    dismissPdcPopover();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // A focus outside the editor is not remembered, so closing the popover will not pull it back
    // from there.
    pdcFocusReturn = focused != nullptr && isParentOf (focused) ? focused : nullptr;
    pdcPopoverOpen = true;
    openPdcSlot = index;

    if (pdcDismissOverlay == nullptr)
    {
        pdcDismissOverlay = std::make_unique<PdcOffsetDismissOverlay> ([this] { dismissPdcPopover(); });
        addChildComponent (*pdcDismissOverlay);
    }

    // Brings the popover's delay estimate up to date before it is shown.
    updateModelControlState();
    pdcDismissOverlay->setVisible (true);
    pdcPopovers[(size_t) index]->setVisible (true);
    placePopovers();
}

void AmpEditorComponent::dismissPdcPopover()
{
    if (! pdcPopoverOpen)
        return;

    bool heldFocus = false;

    // All slots are asked, and all are hidden below, so the result does not depend on openPdcSlot,
    // which has been reset by the time they are hidden.
    for (auto& popover : pdcPopovers)
        heldFocus = heldFocus || popover->hasKeyboardFocus (true);

    pdcPopoverOpen = false;
    openPdcSlot = -1;

    if (pdcDismissOverlay != nullptr)
        pdcDismissOverlay->setVisible (false);

    for (auto& popover : pdcPopovers)
        popover->setVisible (false);

    returnFocusFromPopover (heldFocus, pdcFocusReturn.get());
}

juce::Component* AmpEditorComponent::openPopover() const
{
    if (eqResetPopoverOpen && eqResetBehaviorPopover != nullptr)
        return eqResetBehaviorPopover.get();

    // The range test covers the value -1 that openPdcSlot has while nothing is open.
    if (pdcPopoverOpen && juce::isPositiveAndBelow (openPdcSlot, (int) pdcPopovers.size()))
        return pdcPopovers[(size_t) openPdcSlot].get();

    return nullptr;
}

void AmpEditorComponent::returnFocusFromPopover (bool popoverHeldFocus, juce::Component* opener)
{
    // JUCE hands the focus of a hidden component to the first control of the order; a
    // focus the user had put elsewhere stays where it is.
    if (! popoverHeldFocus)
        return;

    // An opener that is gone, hidden or disabled cannot take the focus. It is then given up if it
    // lies inside the editor, rather than left on a control the user never chose.
    if (opener != nullptr && opener->isShowing() && opener->isEnabled())
        opener->grabKeyboardFocus();
    else if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
        focused->giveAwayKeyboardFocus();
}

void AmpEditorComponent::appearanceChosen (AppearancePreference preference)
{
    if (preference == appearanceManager->getPreference())
        return;

    // The manager saves the word and applies the dark state even when it did not change,
    // which tells every listener once.
    appearanceManager->setPreference (preference);
}

void AmpEditorComponent::loadNextPreset()
{
    const int count = presetMenu.getNumPresets();
    // Wraps at the end: with 5 presets, index 4 goes to 0, and an index of -1 goes to 0 as well.
    // The maximum avoids a division by zero when the list is empty; index 0 is then requested.
    presetMenu.loadPresetAtIndex ((presetMenu.getCurrentPresetIndex() + 1) % juce::jmax (count, 1));
}

void AmpEditorComponent::loadPreviousPreset()
{
    const int count = presetMenu.getNumPresets();
    const int index = presetMenu.getCurrentPresetIndex();
    // Wraps at the start: with 5 presets, index 0 or -1 goes to 4 and index 3 goes to 2. An empty
    // list again requests index 0.
    presetMenu.loadPresetAtIndex (index < 1 ? juce::jmax (count, 1) - 1 : index - 1);
}

} // namespace Karvo::Pelorin
