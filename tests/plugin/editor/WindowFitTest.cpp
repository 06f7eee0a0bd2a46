// How the editor window fits its display, as pure functions: the zoom that leaves room for
// the window's own frame, and where a window that runs off the display goes.

#include "plugin/editor/WindowFit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plugintest
{
namespace
{

using Karvo::Pelorin::fitZoomToDisplay;
using Karvo::Pelorin::placeWindowOnDisplay;

struct FitCase
{
    const char* name;
    juce::Rectangle<int> display;
    juce::Point<int> logical, frame;
    double expected;
};

TEST (WindowFit, theZoomLeavesRoomForTheWindowsOwnFrame)
{
    const FitCase cases[] = {
        { "a host's window: the width decides", { 0, 0, 1600, 1000 }, { 1160, 715 }, {}, 1600.0 / 1160.0 },
        // The standalone's title bar and muted-input bar (56) and its 4-pixel borders.
        { "a standalone window: the height less its frame decides", { 0, 0, 1600, 1000 }, { 1160, 715 }, { 8, 64 }, 936.0 / 715.0 },
        { "a display at an offset", { 1600, 40, 1600, 1000 }, { 1160, 715 }, { 8, 64 }, 936.0 / 715.0 },
        { "a large display: at most 4", { 0, 0, 8000, 6000 }, { 1160, 715 }, { 8, 64 }, 4.0 },
        { "a frame as large as the display: at least 0.5", { 0, 0, 1600, 1000 }, { 1160, 715 }, { 8, 1000 }, 0.5 },
        { "a frame that is no frame counts as none", { 0, 0, 1600, 1000 }, { 1160, 715 }, { -20, -30 }, 1600.0 / 1160.0 },
        { "an unknown display leaves the zoom unbounded", {}, { 1160, 715 }, { 8, 64 }, 4.0 },
        { "no size yet leaves it unbounded", { 0, 0, 1600, 1000 }, { 0, 715 }, { 8, 64 }, 4.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (fitZoomToDisplay (c.display, c.logical, c.frame), c.expected) << c.name;

    // At the fit, the whole window (frame included) lies on the display.
    const double zoom = fitZoomToDisplay ({ 0, 0, 1600, 1000 }, { 1160, 715 }, { 8, 64 });
    EXPECT_LE (std::nearbyint (715 * zoom) + 64, 1000.0);
    EXPECT_LE (std::nearbyint (1160 * zoom) + 8, 1600.0);
}

struct PlaceCase
{
    const char* name;
    juce::Rectangle<int> window, display, expected;
};

TEST (WindowFit, aWindowThatRunsOffItsDisplayIsMovedBackOnto)
{
    const juce::Rectangle<int> display (0, 0, 1600, 1000);
    const PlaceCase cases[] = {
        { "on the display: stays", { 220, 114, 1168, 779 }, display, { 220, 114, 1168, 779 } },
        { "below the bottom: up", { 220, 114, 1540, 1000 }, display, { 60, 0, 1540, 1000 } },
        { "past the right edge only", { 900, 100, 1000, 600 }, display, { 600, 100, 1000, 600 } },
        { "above and left of the display", { -50, -30, 800, 600 }, display, { 0, 0, 800, 600 } },
        { "larger than the display: its top left on it", { 300, 200, 2400, 1500 }, display, { 0, 0, 2400, 1500 } },
        { "a second display to the right", { 3000, 900, 1000, 600 }, { 1600, 0, 1600, 1000 }, { 2200, 400, 1000, 600 } },
        { "an unknown display: stays", { -50, -30, 800, 600 }, {}, { -50, -30, 800, 600 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (placeWindowOnDisplay (c.window, c.display), c.expected) << c.name;
}

} // namespace
} // namespace plugintest
