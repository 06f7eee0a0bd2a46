#pragma once

// The product logo of the editor header: the word mark drawn from its six drawings (bright
// and dark, normal, hover and pressed) in the theme's text colour, or the product name in
// 17 point bold when no drawing exists.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Karvo::Pelorin
{

class LogoButton : public juce::Button
{
public:
    // [message thread] Named after the product; the drawings from the theme resources.
    LogoButton();
    ~LogoButton() override;

    // Return clicks only during keyboard navigation.
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // [message thread] The drawing the logo shows in the current theme and mouse state
    // (null when none exists).
    const juce::Drawable* chooseDrawable (bool highlighted, bool down) const;

    juce::String text;
    std::unique_ptr<juce::Drawable> brightNormal, brightOver, brightClick, darkNormal, darkOver, darkClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoButton)
};

} // namespace Karvo::Pelorin
