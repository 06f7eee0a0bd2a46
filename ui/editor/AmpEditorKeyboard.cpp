// Keyboard navigation of the rig editor: Tab starts it, a mouse press ends it, Escape
// closes what is open, and the focus moves through a fixed order of the editor's controls.
// What covers the rest holds the order while it is open: a popover its own controls, the
// preset list the header and the list (nothing under its veil), and a layer of the window
// over the whole editor (the standalone's audio settings) leaves the order empty. Nothing
// the user cannot see is a stop.

#include "AmpEditorComponent.h"

#include "presets/PresetBrowser.h"
#include "ui/ProcessFlags.h"

namespace Karvo::Pelorin
{

namespace
{

bool altOrCommand (int modifiers)
{
    const auto realtime = juce::ModifierKeys::getCurrentModifiersRealtime();
    return (modifiers & (juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier)) != 0
           || realtime.isAltDown() || realtime.isCommandDown();
}

} // namespace

// The editor's own focus order, wrapping at both ends.
class AmpEditorComponent::FocusTraverser : public juce::ComponentTraverser
{
public:
    explicit FocusTraverser (AmpEditorComponent& e) : editor (e) {}

    juce::Component* getDefaultComponent (juce::Component*) override { return editor.defaultFocusTarget(); }

    juce::Component* getNextComponent (juce::Component* current) override { return step (current, 1); }
    juce::Component* getPreviousComponent (juce::Component* current) override { return step (current, -1); }

    std::vector<juce::Component*> getAllComponents (juce::Component*) override
    {
        const auto order = editor.collectFocusOrder();
        return { order.begin(), order.end() };
    }

private:
    juce::Component* step (juce::Component* current, int delta)
    {
        const auto order = editor.collectFocusOrder();

        if (order.isEmpty())
            return nullptr;

        // A component inside an entry (a label's text editor) moves on from that entry.
        int index = -1;

        for (auto* c = current; c != nullptr && c != &editor && index < 0; c = c->getParentComponent())
            index = order.indexOf (c);

        if (index < 0)
            return delta > 0 ? order.getFirst() : order.getLast();

        return order[(index + delta + order.size()) % order.size()];
    }

    AmpEditorComponent& editor;
};

std::unique_ptr<juce::ComponentTraverser> AmpEditorComponent::createFocusTraverser()
{
    return std::make_unique<FocusTraverser> (*this);
}

std::unique_ptr<juce::ComponentTraverser> AmpEditorComponent::createKeyboardFocusTraverser()
{
    return std::make_unique<FocusTraverser> (*this);
}

juce::Array<juce::Component*> AmpEditorComponent::collectFocusOrder() const
{
    juce::Array<juce::Component*> order;

    // While the editor is torn down JUCE moves the focus away from each deleted child; the
    // order is empty then, so nothing reaches members that are already gone.
    if (destroying || ! built || coveredByOverlay)
        return order;

    // While the tuner is open only its panel and the header can take the focus.
    const auto take = [&] (juce::Component* c)
    {
        if (c == nullptr || c == this || order.contains (c) || ! c->isVisible() || ! c->getWantsKeyboardFocus() || ! isParentOf (c))
            return;

        for (auto* p = c; p != nullptr && p != this; p = p->getParentComponent())
            if (! p->isEnabled() || ! p->isVisible())
                return;

        order.add (c);
    };
    const auto tileChain = [&] (NamModelDropper* tile)
    {
        if (tile != nullptr)
        {
            take (&tile->favoriteButton);
            take (&tile->clearButton);
        }
    };
    const auto selectorChain = [&] (const LoadedModelPackSelector& s)
    {
        take (const_cast<LoadedModelPackSelector*> (&s));
        take (const_cast<LoadedModelPackSelector::ArrowButton*> (&s.previousArrow));
        take (const_cast<LoadedModelPackSelector::ArrowButton*> (&s.nextArrow));
    };
    auto* self = const_cast<AmpEditorComponent*> (this);

    // An open popover's controls, in the order of their places, are the whole order.
    if (auto* popover = openPopover())
    {
        for (auto* c : juce::KeyboardFocusTraverser().getAllComponents (popover))
            take (c);

        return order;
    }

    // Header: the preset field and its Save button, then, while it is open, the preset
    // list, which veils everything below the header.
    auto* presetList = self->presetMenu.isBrowserShowing() ? &self->presetMenu.getBrowser()->getContainer() : nullptr;
    take (logoButton.get());
    take (&self->presetMenu);
    take (&self->presetMenu.getSaveButton());
    take (presetList);
    take (&self->previousPresetArrow);
    take (&self->nextPresetArrow);
    take (settingsGear.get());
    take (&self->tunerPanel);
    take (appearanceSwitch.get());
    take (tunerButton.get());

    if (presetList != nullptr)
        return order;

    // Pedal, amp and cab groups.
    tileChain (pedalTile.get());
    selectorChain (pedalPackSelector);
    take (&self->pedalOutKnob);
    take (&self->pedalMixKnob);
    take (&self->pedalPower);
    tileChain (ampTile.get());
    selectorChain (ampPackSelector);
    take (&self->ampOutKnob);
    take (&self->ampPower);
    tileChain (cabTile.get());
    selectorChain (cabPackSelector);
    take (&self->cabOutKnob);
    take (&self->cabPower);

    // Global row.
    take (&self->gateKnob);
    take (&self->inputKnob);
    take (&self->eqLowKnob);
    take (&self->eqMidKnob);
    take (&self->eqHighKnob);
    take (eqResetSettingsButton.get());
    take (&self->mixKnob);
    take (&self->outputKnob);
    take (&self->rigPower);
    take (&self->modelSizeSwitch);

    // Browser, then the footer.
    take (browserExpansionButton.get());

    if (toneBrowser != nullptr && toneBrowser->isVisible())
        for (auto* c : toneBrowser->collectFocusChain())
            take (c);

    take (&self->autoLoadSwitch);
    take (&self->zoomLabel);
    take (&self->audioSetupButton);
    return order;
}

juce::Component* AmpEditorComponent::defaultFocusTarget() const
{
    auto order = collectFocusOrder();

    if (order.isEmpty())
        order = collectFocusOrder();

    return order.isEmpty() ? nullptr : order.getFirst();
}

bool AmpEditorComponent::beginKeyboardNavigation (juce::Component* target)
{
    if (target == nullptr)
        return false;

    keyboardNavigationActive = true;

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->repaint();

    target->grabKeyboardFocus();
    target->repaint();
    previousFocused = lastFocused.get();
    lastFocused = target;
    return true;
}

bool AmpEditorComponent::handleTabKey (int keyCode, int modifiers)
{
    if (keyCode != juce::KeyPress::tabKey || altOrCommand (modifiers) || keyboardNavigationActive)
        return false;

    const auto order = collectFocusOrder();
    auto* target = juce::Component::getCurrentlyFocusedComponent();

    // Navigation that starts while a popover is open starts at its first control.
    if (! order.contains (target))
        target = openPopover() == nullptr && order.contains (lastFocused.get()) ? lastFocused.get()
                 : openPopover() == nullptr && order.contains (previousFocused.get()) ? previousFocused.get()
                                                                                      : defaultFocusTarget();

    return beginKeyboardNavigation (target);
}

bool AmpEditorComponent::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::tabKey)
    {
        if (altOrCommand (key.getModifiers().getRawFlags()))
            return false;

        if (handleTabKey (code, key.getModifiers().getRawFlags()))
            return true;

        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (focused == nullptr || focused == this || ! isParentOf (focused))
            return beginKeyboardNavigation (defaultFocusTarget());

        return false;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        if (eqResetPopoverOpen)
        {
            dismissEqResetPopover();
            return true;
        }

        if (pdcPopoverOpen)
        {
            dismissPdcPopover();
            return true;
        }

        if (tunerOpen || tunerProgress > 0.0001)
        {
            setTunerOpen (false);
            return true;
        }
    }

    return false;
}

bool AmpEditorComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Keys the listened controls leave: Tab and Escape reach the editor's own handling.
    const int code = key.getKeyCode();
    return (code == juce::KeyPress::tabKey || code == juce::KeyPress::escapeKey) && keyPressed (key);
}

void AmpEditorComponent::globalFocusChanged (juce::Component* focused)
{
    if (focused == nullptr || ! isParentOf (focused) || focused == lastFocused.get())
        return;

    previousFocused = lastFocused.get();
    lastFocused = focused;
}

void AmpEditorComponent::mouseDown (const juce::MouseEvent& event)
{
    auto* origin = event.originalComponent;

    if (origin == nullptr || (origin != this && ! isParentOf (origin)))
        return;

    keyboardNavigationActive = false;
    handleFooterClick (event);

    // A click on a slot tile's caption band opens that slot's delay-compensation popover.
    const auto position = event.getEventRelativeTo (this).getPosition();

    for (int slot = 0; slot < 3; ++slot)
        if (pdcOpenerArea ((PdcOffsetSlot) slot).contains (position) && ! tunerShown)
        {
            auto* tile = tileFor ((PdcOffsetSlot) slot);

            // Presses on the tile's own buttons keep their meaning.
            if (origin == tile || origin == this)
                openPdcPopover ((PdcOffsetSlot) slot);

            return;
        }
}

void AmpEditorComponent::mouseUp (const juce::MouseEvent& event)
{
    handleFooterClick (event);
}

void AmpEditorComponent::mouseDoubleClick (const juce::MouseEvent&)
{
}

} // namespace Karvo::Pelorin
