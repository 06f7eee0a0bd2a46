// The rig editor's desktop geometry and the status footer's areas, as pure functions.

#include "ui/editor/EditorLayout.h"
#include "ui/editor/FooterLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace uitest
{
namespace
{

using Karvo::Pelorin::computeEditorLayout;
using Karvo::Pelorin::computeFooterLayout;
using Karvo::Pelorin::editorFooterStrip;
using Karvo::Pelorin::editorLayoutContentSize;

TEST (EditorLayout, aDefaultWindowStacksHeaderPanelAndBrowser)
{
    const auto size = editorLayoutContentSize (1160, 715);
    // The third argument is true for a standalone window; the last is 1.0 for an open browser and
    // 0.0 for a collapsed one.
    const auto layout = computeEditorLayout (size.x, size.y, false, 1.0);
    // The header leaves 18 pixels on either side of the window, 18 + 1124 + 18 = 1160, and the
    // panel starts 8 under it: 14 + 42 + 8 = 64.
    EXPECT_EQ (layout.headerArea, juce::Rectangle<int> (18, 14, 1124, 42));
    EXPECT_EQ (layout.rigPanel, juce::Rectangle<int> (18, 64, 1124, 249));
    EXPECT_EQ (layout.browserHeaderArea.getHeight(), 34);
    EXPECT_FALSE (layout.browserArea.isEmpty());
    EXPECT_EQ (layout.inputMeterArea, layout.inputMeterStrip);

    // The three tiles lie side by side inside the centre span, the cab column last.
    EXPECT_LT (layout.pedalTile.getRight(), layout.ampTile.getX());
    EXPECT_LT (layout.ampTile.getRight(), layout.cabTile.getX());
    EXPECT_TRUE (layout.tileRowArea.contains (layout.tileColumnsUnion));
    // Cut to one pixel wide, the section is tested for its top, bottom and left edge only, not for
    // how far right it reaches.
    EXPECT_TRUE (layout.knobRowArea.contains (layout.powerSectionArea.withWidth (1)));
}

TEST (EditorLayout, aCollapsedBrowserLeavesOneLowerRectangle)
{
    const auto layout = computeEditorLayout (1148, 361, false, 0.0);
    EXPECT_EQ (layout.browserHeaderArea, layout.lowerArea);
    EXPECT_TRUE (layout.browserArea.isEmpty());

    // A standalone window centres its 341-pixel block instead.
    const auto standalone = computeEditorLayout (1148, 700, true, 0.0);
    // The halves are rounded separately: 684 / 2 - 341 / 2 = 342 - 170 = 172, so the header starts
    // at 186. Halving the difference instead, 343 / 2 = 171, would land one pixel higher.
    EXPECT_EQ (standalone.headerArea.getY(), 14 + (684 / 2 - 341 / 2));
    EXPECT_EQ (standalone.browserHeaderArea.getHeight(), 34);
    EXPECT_TRUE (standalone.browserArea.isEmpty());
}

struct WidthCase
{
    int width;
    // columnGap is an upper limit: the expected gap is the smaller of it and a twelfth of the tile
    // row.
    int powerWidth, knobGap, columnGap;
};

TEST (EditorLayout, thePowerSectionAndColumnGapsFollowTheWidth)
{
    // Inner width = W - 40: at most 1120 gives 72 and 14, at 1480 or more 78 and 20;
    // below W - 24 = 736 the columns are 6 apart.
    const WidthCase cases[] = { { 1160, 72, 14, 9 }, { 1520, 78, 20, 12 }, { 759, 72, 14, 6 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto layout = computeEditorLayout (c.width, 400, false, 0.0);
        EXPECT_EQ (layout.powerSectionArea.getWidth(), c.powerWidth);
        // Each tile sits 4 pixels inside its column, so both insets come off the distance between
        // the tiles to leave the gap between the columns.
        const int gap = layout.ampTile.getX() - 4 - (layout.pedalTile.getRight() + 4);
        EXPECT_EQ (gap, std::min (layout.tileRowArea.getWidth() / 12, c.columnGap));
        EXPECT_EQ (layout.gateKnobArea.getX(), layout.tileRowArea.getX());
        EXPECT_EQ (layout.outputKnobArea.getRight() + c.knobGap, layout.powerSectionArea.getX());
    }
}

TEST (EditorLayout, theRemainderOfTheColumnsGoesToTheCab)
{
    // Six consecutive widths meet each remainder of a division by three twice: 1100 leaves 2, 1101
    // leaves 0, 1102 leaves 1.
    for (int width = 1100; width < 1106; ++width)
    {
        SCOPED_TRACE (width);
        const auto layout = computeEditorLayout (width, 400, false, 0.0);
        const int pedalColumn = layout.pedalTile.getWidth() + 8;
        const int cabColumn = layout.cabTile.getWidth() + 8;
        EXPECT_GE (cabColumn, pedalColumn);
        // Sharing a width among three equal columns leaves at most 2 pixels over.
        EXPECT_LE (cabColumn - pedalColumn, 2);
    }
}

TEST (EditorLayout, aTinyPanelGivesEmptyTilesAndNoKnobSlots)
{
    // The height leaves 20 pixels below the header and its gap, too few for tiles or knobs.
    const auto layout = computeEditorLayout (1148, 16 + 42 + 8 + 20, false, 0.0);
    EXPECT_TRUE (layout.pedalTile.isEmpty());
    EXPECT_TRUE (layout.gateKnobArea.isEmpty());
    EXPECT_TRUE (layout.eqLowKnobArea.isEmpty());

    const auto nothing = computeEditorLayout (0, 0, false, 1.0);
    EXPECT_TRUE (nothing.rigPanel.isEmpty());
    EXPECT_TRUE (nothing.cabTile.isEmpty());
}

TEST (FooterLayout, aDefaultWidthGivesTheFixedAreas)
{
    const auto strip = editorFooterStrip (1160, 715);
    EXPECT_EQ (strip, juce::Rectangle<int> (18, 715 - 47, 1124, 36));
    const auto footer = computeFooterLayout (strip, false);
    // The areas run on from each other: 18 + 194 = 212 for the CPU caption, 212 + 149 = 361, and
    // the status text 20 later at 381. From the right, the zoom caption ends with the strip at
    // 1142.
    EXPECT_EQ (footer.modeArea, juce::Rectangle<int> (18, strip.getY(), 194, 36));
    EXPECT_EQ (footer.cpuArea, juce::Rectangle<int> (212, strip.getY(), 149, 36));
    EXPECT_EQ (footer.statusArea.getX(), 381);
    EXPECT_EQ (footer.statusArea.getRight(), 857);
    EXPECT_EQ (footer.browserCaptionArea, juce::Rectangle<int> (890, strip.getY(), 124, 36));
    EXPECT_EQ (footer.zoomCaptionArea, juce::Rectangle<int> (1030, strip.getY(), 112, 36));
    EXPECT_TRUE (footer.sizeSwitchArea.isEmpty());

    // A model that can run smaller reserves the switch after the CPU caption.
    const auto withSwitch = computeFooterLayout (strip, true);
    EXPECT_FALSE (withSwitch.sizeSwitchArea.isEmpty());
    EXPECT_TRUE (withSwitch.cpuArea.contains (withSwitch.sizeSwitchArea.getTopLeft()));
}

TEST (FooterLayout, aNarrowEditorKeepsEveryAreaInsideTheStrip)
{
    // Even the widest case is below the 194 + 149 = 343 pixels that the mode and CPU areas take at
    // full size.
    for (int width : { 0, 40, 120, 199 })
    {
        SCOPED_TRACE (width);
        const auto strip = editorFooterStrip (width, 400);
        const auto footer = computeFooterLayout (strip, true);

        for (const auto& area : { footer.modeArea, footer.cpuArea, footer.sizeSwitchArea, footer.statusArea, footer.browserCaptionArea,
                                  footer.zoomCaptionArea })
        {
            EXPECT_GE (area.getWidth(), 0);

            // An empty area draws nothing, so its position is left free.
            if (! area.isEmpty())
            {
                EXPECT_TRUE (strip.contains (area));
            }
        }
    }
}

} // namespace
} // namespace uitest
