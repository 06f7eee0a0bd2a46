/*
 * Rectangle arithmetic without state, in which an empty display area sets no limit of its own.
 */
#include "WindowFit.h"

#include <algorithm>

namespace Karvo::Pelorin
{

double fitZoomToDisplay (juce::Rectangle<int> displayArea, juce::Point<int> logicalSize, juce::Point<int> frame)
{
    if (logicalSize.x <= 0 || logicalSize.y <= 0 || displayArea.isEmpty())
        return 4.0;

    // A negative frame counts as zero. For an area of 1920 by 1040, a 1160 by 715 editor and a
    // frame of 0 by 30, the ratios are about 1.66 and 1.41, so the height decides.
    const double roomWidth = std::max (0, displayArea.getWidth() - std::max (frame.x, 0));
    const double roomHeight = std::max (0, displayArea.getHeight() - std::max (frame.y, 0));
    return juce::jlimit (0.5, 4.0, std::min (roomWidth / logicalSize.x, roomHeight / logicalSize.y));
}

juce::Rectangle<int> placeWindowOnDisplay (juce::Rectangle<int> window, juce::Rectangle<int> displayArea)
{
    if (displayArea.isEmpty())
        return window;

    // The start edge is applied last and wins, so an oversized window overhangs at the right and
    // bottom.
    const auto place = [] (int position, int size, int start, int end)
    { return std::max (start, std::min (position, end - size)); };

    return window.withPosition (place (window.getX(), window.getWidth(), displayArea.getX(), displayArea.getRight()),
                                place (window.getY(), window.getHeight(), displayArea.getY(), displayArea.getBottom()));
}

} // namespace Karvo::Pelorin
