/*
 * Maps arrow keys to value steps and Return to the readout's text field, and ties the readout's
 * hold to this slider's focus. Gaining focus, stepping and opening the field go through
 * holdReadout, and focusLost releases the hold. With a null readout the arrows still step the
 * value.
 */
#include "KeyboardKnobSlider.h"

#include "ui/KnobReadoutLabel.h"
#include "ui/ProcessFlags.h"

namespace Karvo::Pelorin
{

KeyboardKnobSlider::KeyboardKnobSlider()
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

KeyboardKnobSlider::~KeyboardKnobSlider() = default;

void KeyboardKnobSlider::holdReadout()
{
    if (readout == nullptr)
        return;
    readout->keyboardHold = true;
    readout->showValue();
}

bool KeyboardKnobSlider::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::spaceKey || ! keyboardNavigationActive)
        return false;

    const auto code = key.getKeyCode();
    int direction = 0;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        direction = 1;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        direction = -1;

    if (direction != 0)
    {
        const auto modifiers = key.getModifiers();
        // Shift and Alt combine: both held give 10 * 0.1 = 1, the plain step, and Alt alone gives
        // 0.1.
        double step = modifiers.isShiftDown() ? 10.0 : 1.0;
        if (modifiers.isAltDown())
            step *= 0.1;
        // One change gesture on an attached parameter, as a drag would be.
        const ScopedDragNotification gesture (*this);
        setValue (juce::jlimit (getMinimum(), getMaximum(), getValue() + direction * step), juce::sendNotificationSync);
        holdReadout();
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        if (readout == nullptr)
            return false;
        holdReadout();
        // At rest the label still holds the knob's name, because holdReadout refreshes the text
        // before it raises alpha from 0, and the editor starts from the label's text.
        readout->setText (readout->getValueText(), juce::dontSendNotification);
        readout->showEditor();
        return true;
    }

    return juce::Slider::keyPressed (key);
}

void KeyboardKnobSlider::focusGained (FocusChangeType cause)
{
    juce::Slider::focusGained (cause);
    holdReadout();
}

void KeyboardKnobSlider::focusLost (FocusChangeType cause)
{
    juce::Slider::focusLost (cause);
    if (readout == nullptr)
        return;
    readout->keyboardHold = false;
    // A field opened by Return takes the focus from the knob, so an open editor must not start the
    // fade.
    if (! readout->hoverSlider && ! readout->hoverLabel && ! readout->draggingSlider && ! readout->isBeingEdited())
        readout->startFade();
}

} // namespace Karvo::Pelorin
