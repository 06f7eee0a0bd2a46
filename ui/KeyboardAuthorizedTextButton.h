#pragma once

// A text button drawn by the look-and-feel that reacts to Return only during keyboard
// navigation (JUCE's own button would click on Return and space at any time).

#include "ui/KeyboardClick.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class KeyboardAuthorizedTextButton : public juce::TextButton
{
public:
    // [message thread] The owner gives the text and chooses the cursor.
    explicit KeyboardAuthorizedTextButton (const juce::String& text = {}) : juce::TextButton (text)
    {
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (true);
    }

    ~KeyboardAuthorizedTextButton() override = default;

    bool keyPressed (const juce::KeyPress& key) override { return clickOnReturnDuringKeyboardNavigation (*this, key); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardAuthorizedTextButton)
};

} // namespace Karvo::Pelorin
