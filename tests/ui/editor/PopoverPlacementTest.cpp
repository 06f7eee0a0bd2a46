// Where the post-EQ reset and delay-compensation popovers stand against the controls that
// open them, kept 8 px inside the editor, as pure functions.

#include "ui/editor/PopoverPlacement.h"

#include <gtest/gtest.h>

namespace uitest
{
namespace
{

using Karvo::Pelorin::eqResetPopoverBounds;
using Karvo::Pelorin::pdcPopoverBounds;
using Rect = juce::Rectangle<int>;

TEST (PopoverPlacement, theEqResetPopoverHangsBelowItsButtonRightAligned)
{
    const Rect editor (0, 0, 1160, 715);
    const struct
    {
        const char* name;
        Rect button, expected;
    } cases[] = {
        { "the default window's button", { 709, 215, 18, 18 }, { 509, 237, 218, 166 } },
        { "a button near the left edge", { 20, 215, 18, 18 }, { 8, 237, 218, 166 } },
        { "a button near the right edge", { 1150, 215, 18, 18 }, { 934, 237, 218, 166 } },
        { "a button near the bottom", { 709, 600, 18, 18 }, { 509, 541, 218, 166 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (eqResetPopoverBounds (c.button, editor), c.expected) << c.name;

    // An editor too small for the popover and both margins puts it at the top left margin.
    EXPECT_EQ (eqResetPopoverBounds ({ 100, 50, 18, 18 }, { 0, 0, 200, 120 }), Rect (8, 8, 218, 166));
}

TEST (PopoverPlacement, aDelayPopoverStaysWithinEightPixelsOfTheEditor)
{
    const Rect editor (0, 0, 1160, 715);
    const struct
    {
        const char* name;
        Rect opener, expected;
    } cases[] = {
        { "the amp tile's caption band", { 422, 79, 249, 26 }, { 422, 109, 218, 150 } },
        { "a band at the left edge", { 2, 79, 249, 26 }, { 8, 109, 218, 150 } },
        { "the cab tile near the right edge", { 1000, 79, 150, 26 }, { 934, 109, 218, 150 } }, // 1160 - 226
        { "a band near the bottom", { 422, 650, 249, 26 }, { 422, 557, 218, 150 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (pdcPopoverBounds (c.opener, editor), c.expected) << c.name;
}

} // namespace
} // namespace uitest
