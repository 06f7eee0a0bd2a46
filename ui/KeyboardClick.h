#pragma once

// The keyboard rule of the shared buttons: Return clicks a button only while the editor
// is in keyboard navigation. The click is posted, as juce::Button::triggerClick does, so
// it runs asynchronously and only when the button is still enabled. Every other key,
// Return outside keyboard navigation and the space bar are left to the parents.

#include "ui/ProcessFlags.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

// [message thread] True when the key was Return during keyboard navigation and a click
// was posted.
inline bool clickOnReturnDuringKeyboardNavigation (juce::Button& button, const juce::KeyPress& key)
{
    if (! keyboardNavigationActive || key.getKeyCode() != juce::KeyPress::returnKey)
        return false;
    button.triggerClick();
    return true;
}

} // namespace Karvo::Pelorin
