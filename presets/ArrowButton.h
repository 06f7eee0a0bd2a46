#pragma once

// An icon button with a direction: 0 turning back, 1 turning forward, 2 previous, 3 next.
// It shows its hover and pressed icons only while enabled, and a disabled button (itself
// or a parent) draws its icon faded; while keyboard navigation is on and it holds the
// focus it draws the theme's focus ring. The preset bar and the rig editor's previous and
// next preset buttons use it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace BrixPresetMenu
{

class ArrowButton : public juce::Button
{
public:
    static constexpr float disabledOpacity = 0.35f;

    explicit ArrowButton (int direction);
    ~ArrowButton() override;

    int getDirection() const noexcept { return direction; }
    bool isHovered() const noexcept { return hovered.load(); }
    bool isPressed() const noexcept { return pressed.load(); }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const int direction;
    std::atomic<bool> hovered { false };
    std::atomic<bool> pressed { false };
    std::unique_ptr<juce::Drawable> normalIcon, hoverIcon, pressedIcon;
};

} // namespace BrixPresetMenu
