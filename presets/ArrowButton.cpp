/*
 * Draws an arrow from three icons built once for its direction. The mouse handlers keep hover and
 * press in flags of their own, and paintButton chooses the icon from these flags instead of the
 * state JUCE passes in.
 */
#include "presets/ArrowButton.h"

#include "presets/PresetIcons.h"
#include "ui/Theme.h"

namespace BrixPresetMenu
{

// direction is declared before the icons, so it is already clamped when they are built from it: 7
// becomes 3.
ArrowButton::ArrowButton (int directionToUse)
    : juce::Button ("ArrowButton"),
      direction (juce::jlimit (0, 3, directionToUse)),
      normalIcon (PresetIcons::arrow (direction, PresetIcons::ArrowLook::normal)),
      hoverIcon (PresetIcons::arrow (direction, PresetIcons::ArrowLook::hover)),
      pressedIcon (PresetIcons::arrow (direction, PresetIcons::ArrowLook::pressed))
{
}

ArrowButton::~ArrowButton() = default;

void ArrowButton::mouseEnter (const juce::MouseEvent& event)
{
    if (isEnabled())
        hovered = true;

    juce::Button::mouseEnter (event);
    repaint();
}

void ArrowButton::mouseExit (const juce::MouseEvent& event)
{
    // Cleared even while disabled, so a button disabled under the mouse keeps no hover.
    hovered = false;
    juce::Button::mouseExit (event);
    repaint();
}

void ArrowButton::mouseDown (const juce::MouseEvent& event)
{
    if (isEnabled())
        pressed = true;

    juce::Button::mouseDown (event);
    repaint();
}

void ArrowButton::mouseUp (const juce::MouseEvent& event)
{
    // Cleared before the base handler, which can run the click's listeners.
    pressed = false;
    juce::Button::mouseUp (event);
    repaint();
}

void ArrowButton::paintButton (juce::Graphics& g, bool, bool)
{
    // isEnabled() is false when any parent is disabled too.
    const bool enabled = isEnabled();
    // Pressed wins over hovered.
    const auto* icon = enabled && pressed ? pressedIcon.get() : enabled && hovered ? hoverIcon.get() : normalIcon.get();
    PresetIcons::drawCentred (g, icon, getLocalBounds().toFloat(), enabled ? 1.0f : disabledOpacity);
    Karvo::Pelorin::Theme::paintFocusOutline (g, getLocalBounds().toFloat(), 7.0f, hasKeyboardFocus (true));
}

} // namespace BrixPresetMenu
