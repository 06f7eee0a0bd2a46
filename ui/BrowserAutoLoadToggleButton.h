#pragma once

// The "Auto Load" switch of the editor: a toggle drawn by the look-and-feel with its label
// on the left, reacting to Return only during keyboard navigation.

#include "ui/KeyboardClick.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class BrowserAutoLoadToggleButton : public juce::ToggleButton
{
public:
    // [message thread] Named and labelled "Auto Load"; a click toggles it.
    BrowserAutoLoadToggleButton() : juce::ToggleButton ("Auto Load")
    {
        setName ("Auto Load");
        setClickingTogglesState (true);
        getProperties().set ("toggleLabelLeftAligned", true);
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (true);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    ~BrowserAutoLoadToggleButton() override = default;

    bool keyPressed (const juce::KeyPress& key) override { return clickOnReturnDuringKeyboardNavigation (*this, key); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserAutoLoadToggleButton)
};

} // namespace Karvo::Pelorin
