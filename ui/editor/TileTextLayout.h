#pragma once

// Where a slot tile writes its title and detail line, as a pure function of the tile's
// size. The texts sit between the caption band (and any header inset) and the knobs placed
// over the tile's bottom. When the tile's pack selector stands over that band, the texts
// keep clear of it: the title takes one line in the room above the selector, the detail
// the room below it when a line fits there; the selector names the model meanwhile.

#include <juce_graphics/juce_graphics.h>

namespace Karvo::Pelorin
{

struct TileTextLayout
{
    juce::Rectangle<int> title, detail; // empty when there is no room
    int titleLines = 2;
};

// Heights of one line of the title's and of the detail's font.
constexpr int tileTitleLineHeight = 17, tileDetailLineHeight = 14;

// [any thread] The texts of a tile of `width` x `height` with `headerInset` pixels kept
// below its caption band and `reservedBottom` pixels at its bottom; `packArea` is the pack
// selector's area in the tile's coordinates, empty while none shows.
TileTextLayout computeTileTextLayout (int width, int height, int headerInset, int reservedBottom, juce::Rectangle<int> packArea);

} // namespace Karvo::Pelorin
