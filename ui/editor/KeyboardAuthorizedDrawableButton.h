#pragma once

// A drawable button that a keyboard user can press with Return while keyboard navigation
// is on; Space never presses it, so a host's transport key is not taken by a button that
// merely kept the focus after a click. While navigation is on and it holds the focus it
// draws the theme's focus ring over its image.

#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class KeyboardAuthorizedDrawableButton : public juce::DrawableButton
{
public:
    // The command message that juce::Button's own click path answers to.
    static constexpr int clickCommand = 0x2F3F4F99;

    KeyboardAuthorizedDrawableButton (const juce::String& name, juce::DrawableButton::ButtonStyle style)
        : juce::DrawableButton (name, style)
    {
    }

    // [message thread] Return during keyboard navigation clicks (through the click path).
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (! keyboardNavigationActive || key.getKeyCode() != juce::KeyPress::returnKey)
            return false;

        postCommandMessage (clickCommand);
        return true;
    }

    // [message thread] The image is a child, so the ring goes over it.
    void paintOverChildren (juce::Graphics& g) override
    {
        Theme::paintFocusOutline (g, getLocalBounds().toFloat(), 4.0f, hasKeyboardFocus (true));
    }
};

} // namespace Karvo::Pelorin
