#pragma once

// The two-segment "Lite" | "Full" model-size switch, attached by the editor to the "lite"
// parameter: toggle state true is "Full". A mouse click selects the half it lands in; a
// click from the keyboard flips the state. The state is set without notifications, and
// the attachment reads it when the click is reported to the button's listeners.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class LiteModeButton : public juce::ToggleButton
{
public:
    // [message thread] Named "Model Size"; a click does not toggle by itself.
    LiteModeButton();
    ~LiteModeButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void clicked (const juce::ModifierKeys&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    bool pressedFullHalf = false;
    bool segmentPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiteModeButton)
};

} // namespace Karvo::Pelorin
