#pragma once

// What the two floating popovers share: their raised, accent-outlined frame with its drop
// shadow, and a title line with a recoloured icon at its right end.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

// [message thread] The frame of a popover of the component's size.
void paintPopoverFrame (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour accentColour);

// [message thread] The title at (12, 9) and the icon, if any, at the right end of the
// title line; `contentWidth` is the popover's width less 24, `lineHeight` the title's.
void paintPopoverTitle (juce::Graphics& g, const juce::String& title, const juce::Drawable* icon, juce::Colour accentColour,
                        float contentWidth, float lineHeight);

} // namespace Karvo::Pelorin
