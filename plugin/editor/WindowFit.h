#pragma once

// How the editor window fits the display it is on, as pure functions: the largest zoom at
// which the window, its own frame included, fits the display's user area, and where a
// window that runs off that area is moved back onto it.
//
// The frame is what the top-level window adds around the editor: nothing in a host, whose
// window is the host's affair; in the standalone application its title bar and, while the
// input is muted, the bar that says so. Leaving it out let a zoom grow the window until its
// footer (with the zoom box that undoes it) lay below the screen.

#include <juce_graphics/juce_graphics.h>

namespace Karvo::Pelorin
{

// [any thread] The largest zoom within 0.5..4.0 at which an editor of `logicalSize`
// (unzoomed) plus `frame` (width and height the window adds) fits `displayArea`; 4.0 when
// the size or the display area is unknown (empty).
double fitZoomToDisplay (juce::Rectangle<int> displayArea, juce::Point<int> logicalSize, juce::Point<int> frame);

// [any thread] `window` moved, not resized, the least distance that puts it on
// `displayArea`; a window larger than the area keeps its top left corner on it.
juce::Rectangle<int> placeWindowOnDisplay (juce::Rectangle<int> window, juce::Rectangle<int> displayArea);

} // namespace Karvo::Pelorin
