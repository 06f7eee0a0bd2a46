/*
 * Paints a translucent disc with a cross that brightens on hover and press, and passes each click
 * to the callback given at construction.
 */
#include "OverlayCloseButton.h"

#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

OverlayCloseButton::OverlayCloseButton (std::function<void()> onClose)
    : juce::Button ("Close audio settings"), closeCallback (std::move (onClose))
{
    setTooltip ("Close");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void OverlayCloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    const float alpha = down ? 0.26f : highlighted ? 0.18f : 0.10f;
    g.setColour (Theme::text.get().withAlpha (alpha));
    g.fillEllipse (area);

    // The cross spans about a third of the disc: a button 32 pixels wide has a disc of 30 and a
    // cross of 10.2.
    const auto cross = area.withSizeKeepingCentre (area.getWidth() * 0.34f, area.getHeight() * 0.34f);
    juce::Path path;
    path.addLineSegment ({ cross.getTopLeft(), cross.getBottomRight() }, 1.0f);
    path.addLineSegment ({ cross.getBottomLeft(), cross.getTopRight() }, 1.0f);
    g.setColour (highlighted || down ? Theme::text.get() : Theme::mutedText.get());
    g.strokePath (path, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    Theme::paintFocusOutline (g, area, area.getHeight() * 0.5f, hasKeyboardFocus (true));
}

void OverlayCloseButton::clicked()
{
    // An empty callback makes the click do nothing. The call must stay last, because it may delete
    // the owner and this button with it.
    if (closeCallback)
        closeCallback();
}

} // namespace Karvo::Pelorin
