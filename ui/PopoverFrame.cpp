/*
 * Paints the parts of a popover that do not depend on its content, in coordinates that start at
 * the popover's own top left corner.
 */
#include "PopoverFrame.h"

#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

namespace Karvo::Pelorin
{

void paintPopoverFrame (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour accentColour)
{
    const auto w = (float) bounds.getWidth(), h = (float) bounds.getHeight();
    juce::Path outline;
    // Only the size of the bounds is used, not their position. The half-pixel inset keeps the
    // stroke near the edge inside the component: a width of 200 gives an outline from 0.5 to
    // 199.5.
    outline.addRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 8.0f);
    // The shadow comes first so that the fill and stroke land on top of it.
    juce::DropShadow (Theme::pick (0x85000000, 0x33000000), 18, { 0, 6 }).drawForPath (g, outline);
    g.setColour (Theme::raisedField.get());
    g.fillPath (outline);
    g.setColour (accentColour.withAlpha ((juce::uint8) 0xD1));
    g.strokePath (outline, juce::PathStrokeType (1.1f));
}

void paintPopoverTitle (juce::Graphics& g, const juce::String& title, const juce::Drawable* icon, juce::Colour accentColour,
                        float cw, float lineHeight)
{
    const auto iconWidth = juce::jmin (cw, 18.0f);
    g.setColour (Theme::pick (0xDB918A7A, 0xDB6F7B8A));
    g.setFont (Theme::makeFont (0, juce::Font::bold));
    // The icon's room is given up even without an icon: a content width of 176 leaves 158 for the
    // title.
    g.drawFittedText (title, juce::Rectangle<float> (12.0f, 9.0f, cw - iconWidth, lineHeight).toNearestInt(), juce::Justification::centredLeft, 1);

    if (icon == nullptr)
        return;
    const auto tint = accentColour.withAlpha ((juce::uint8) 0xEB);
    // Recolouring works on a copy, so the caller's drawing keeps its fills. At a content width of
    // 176 the icon box runs from 168 to 190, and a smaller icon is not enlarged.
    recolouredCopy (*icon, { { 0xFFE3E3E3, tint }, { 0xFF000000, tint } })
        ->drawWithin (g, { cw - iconWidth + 10.0f, 7.0f, iconWidth + 4.0f, lineHeight + 4.0f },
                      juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}

} // namespace Karvo::Pelorin
