#pragma once

// The preset bar's Save and Manage buttons: a toggle button drawn as one icon, which
// changes while the mouse is over it. The toggle state is never shown. Return clicks it
// only during keyboard navigation, while it draws the theme's focus ring when focused.

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace BrixPresetMenu
{

class PresetIconButton : public juce::ToggleButton
{
public:
    ~PresetIconButton() override;

    // Space around the icon as a share of the button's height. [message thread]
    void setIconPadding (float padding);
    float getIconPadding() const noexcept { return iconPadding; }
    bool isHovered() const noexcept { return hovered.load(); }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;

protected:
    PresetIconButton (std::unique_ptr<juce::Drawable> normal, std::unique_ptr<juce::Drawable> hover);

private:
    std::unique_ptr<juce::Drawable> normalIcon;
    std::unique_ptr<juce::Drawable> hoverIcon;
    std::atomic<bool> hovered { false };
    float iconPadding = 0.23f;
};

class SavePresetButton : public PresetIconButton
{
public:
    SavePresetButton();
};

class ManagePresetsButton : public PresetIconButton
{
public:
    ManagePresetsButton();
};

} // namespace BrixPresetMenu
