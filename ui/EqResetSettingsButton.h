#pragma once

// The small settings button beside the post-EQ that opens the EQ-reset popover. Its owner
// toggles it on while the popover is open; a click itself does not toggle it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Karvo::Pelorin
{

class EqResetSettingsButton : public juce::Button
{
public:
    // [message thread] Named and tooltipped "Reset EQ behavior".
    EqResetSettingsButton();
    ~EqResetSettingsButton() override;

    // [message thread] Makes the icon again (after a theme change).
    void reloadIcon();
    // [any thread] Where the icon goes in a button of the given size: an 18 x 18 square
    // at the centre from 40 x 40 up, else the frame less 2 pixels on each side.
    static juce::Rectangle<float> getIconArea (int width, int height);

    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::unique_ptr<juce::Drawable> icon;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqResetSettingsButton)
};

} // namespace Karvo::Pelorin
