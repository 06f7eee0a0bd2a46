#pragma once

// What the two floating popovers share: their raised, accent-outlined frame with its drop
// shadow, and a title line with a recoloured icon at its right end.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

// Stacks a popover's rows from (12, 9) downwards, each as wide as the content and as high
// as asked but never more than what remains of the content height.
class PopoverRows
{
public:
    // [any thread] For a popover of the given size (content width - 24, height - 18).
    PopoverRows (int popoverWidth, int popoverHeight)
        : width (juce::jmax (popoverWidth - 24, 0)), remaining (juce::jmax (popoverHeight - 18, 0))
    {
    }

    // [any thread] The next row.
    juce::Rectangle<int> take (int height)
    {
        const auto taken = juce::jmin (height, remaining);
        const juce::Rectangle<int> row (12, y, width, taken);
        y += taken;
        remaining -= taken;
        return row;
    }

    int getContentWidth() const noexcept { return width; }

private:
    int width;
    int remaining;
    int y = 9;
};

// [message thread] The frame of a popover of the component's size.
void paintPopoverFrame (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour accentColour);

// [message thread] The title at (12, 9) and the icon, if any, at the right end of the
// title line; `contentWidth` is the popover's width less 24, `lineHeight` the title's.
void paintPopoverTitle (juce::Graphics& g, const juce::String& title, const juce::Drawable* icon, juce::Colour accentColour,
                        float contentWidth, float lineHeight);

} // namespace Karvo::Pelorin
