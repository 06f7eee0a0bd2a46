#pragma once

// A combo box that reacts to keys only during keyboard navigation, and never to the space
// bar: JUCE's own box opens on any key press, which would steal keys from the editor.

#include "ui/ProcessFlags.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class KeyboardAuthorizedComboBox : public juce::ComboBox
{
public:
    KeyboardAuthorizedComboBox() = default;
    ~KeyboardAuthorizedComboBox() override = default;

    // [message thread]
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.getKeyCode() == juce::KeyPress::spaceKey || ! keyboardNavigationActive)
            return false;
        return juce::ComboBox::keyPressed (key);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardAuthorizedComboBox)
};

} // namespace Karvo::Pelorin
