#pragma once

// The audio-settings gear of the editor header (built only by a standalone editor that
// has audio settings to show).

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Karvo::Pelorin
{

class SettingsIconButton : public juce::Button
{
public:
    // [message thread] Named "Audio Settings"; the gear drawings from the theme resources.
    SettingsIconButton();
    ~SettingsIconButton() override;

    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // [message thread] The drawing for a mouse state: pressed, else hovered, else normal,
    // each falling back to the next.
    const juce::Drawable* chooseDrawable (bool highlighted, bool down) const;

    std::unique_ptr<juce::Drawable> normal, over, click;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsIconButton)
};

} // namespace Karvo::Pelorin
