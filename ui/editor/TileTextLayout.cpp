/*
 * Places a tile's title and detail inside the band left between the header inset and the reserved
 * bottom, splitting that band around the pack selector when the two overlap vertically.
 */
#include "TileTextLayout.h"

namespace Karvo::Pelorin
{

TileTextLayout computeTileTextLayout (int width, int height, int headerInset, int reservedBottom, juce::Rectangle<int> packArea)
{
    const juce::Rectangle<int> tile (juce::jmax (width, 0), juce::jmax (height, 0));
    auto area = tile.reduced (12, 0).withTrimmedTop (juce::jmax (headerInset, 0) + 30).withTrimmedBottom (juce::jmax (reservedBottom, 0));

    // A tile too low for its knobs' room writes below its caption band instead.
    if (area.getHeight() < 24)
        area = tile.reduced (12, 0).withTrimmedTop (26);

    TileTextLayout layout;

    if (packArea.isEmpty() || packArea.getBottom() <= area.getY() || packArea.getY() >= area.getBottom())
    {
        layout.title = area.removeFromTop (juce::jmin (area.getHeight(), 34));
        layout.detail = area.removeFromTop (juce::jmin (area.getHeight(), 30));
        return layout;
    }

    // With height 150, no inset, 60 reserved and a selector from y 50 to 70, the band runs from 30
    // to 90. Each part is 20 high, enough for a title line of 17 and a detail line of 14.
    const auto above = area.withBottom (juce::jmax (area.getY(), packArea.getY()));
    const auto below = area.withTop (juce::jmin (area.getBottom(), packArea.getBottom()));
    layout.titleLines = 1;

    if (above.getHeight() >= tileTitleLineHeight)
        layout.title = above;

    if (below.getHeight() >= tileDetailLineHeight)
        layout.detail = below.withHeight (juce::jmin (below.getHeight(), 30));

    return layout;
}

} // namespace Karvo::Pelorin
