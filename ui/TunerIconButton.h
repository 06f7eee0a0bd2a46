#pragma once

// The tuning-fork button of the editor header. A click does not toggle it: the editor sets
// its toggle state to whether the tuner is open, and the open state lights it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Karvo::Pelorin
{

class TunerIconButton : public juce::Button
{
public:
    // [message thread] Named "Tuner"; the fork drawings from the theme resources.
    TunerIconButton();
    ~TunerIconButton() override;

    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // [message thread] Open: the pressed drawing; else hovered or pressed: the hover one;
    // else the normal one (each falling back to the normal drawing).
    const juce::Drawable* chooseDrawable (bool highlighted, bool down) const;

    std::unique_ptr<juce::Drawable> normal, over, click;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerIconButton)
};

} // namespace Karvo::Pelorin
