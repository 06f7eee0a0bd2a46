#pragma once

// Stretches an image over a rectangle by nine slices: the four corners (cornerWidth x
// cornerHeight) unscaled, the edges stretched along one axis and the centre along both.
// Destination coordinates are rounded to whole pixels, halves away from zero; a slice is
// drawn only where its destination length is above 0.

#include <juce_graphics/juce_graphics.h>

namespace Karvo::Pelorin
{

// [message thread] Draws without filling the image's alpha with the current colour.
void drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> destination, int cornerWidth, int cornerHeight);

} // namespace Karvo::Pelorin
