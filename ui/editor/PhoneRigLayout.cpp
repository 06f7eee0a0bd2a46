#include "PhoneRigLayout.h"

#include <algorithm>
#include <cmath>

namespace Karvo::Pelorin
{

namespace
{

using Knob = PhoneGlobalPanelLayout::Knob;

// Where a panel control stands in the grid: its row and its column (a half column centres
// a short row).
struct GridCell
{
    int row;
    double column;
};

constexpr int powerCell = Knob::knobCount;

// The grids of one, two and three rows; the last entry of each is the power switch. The
// post-EQ group always shares one row, under the "TONE" heading.
constexpr std::array<GridCell, 8> oneRow { { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 4 }, { 0, 5 }, { 0, 6 }, { 0, 7 } } };
constexpr std::array<GridCell, 8> twoRows { { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 1, 2 }, { 0, 2 }, { 0, 3 }, { 1, 3 } } };
constexpr std::array<GridCell, 8> threeRows { { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 1, 2 }, { 0, 2 }, { 2, 0.5 }, { 2, 1.5 } } };

} // namespace

PhoneCardLayout computePhoneCardLayout (juce::Rectangle<int> card, bool secondKnob)
{
    const int x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
    PhoneCardLayout layout;
    layout.tile = card;

    // The knobs take the inner width left of the 44-pixel bypass switch and a 6-pixel gap;
    // all stand on the line 6 pixels above the card's bottom.
    const int inner = std::max (w - 20, 0);
    const int switchRoom = std::min (inner, 44);
    const int knobRoom = std::max (inner - switchRoom - 6, 0);
    const int baseline = y + 6 + std::max (h, 12) - 12;

    const int first = std::min (knobRoom, 52);
    layout.firstKnob = { x + 10, baseline - first, first, first };
    layout.firstReadout = { x + 10, baseline - first - 16, first, 15 };

    // The pack strip sits at most 55 pixels down, and on a card lower than 156 pixels it
    // rises to end where the knob captions begin rather than covering them.
    const int packY = std::min ({ std::max (y + 28, y + h - 84), y + 55, layout.firstReadout.getY() - 26 });
    layout.packSelector = { x + 8, packY, std::max (w - 16, 0), 26 };

    if (secondKnob)
    {
        const int rest = std::max (knobRoom - first - 4, 0);
        const int second = std::min (rest, 52);
        const int secondX = x + 10 + first + 4;
        layout.secondKnob = { secondX, baseline - second, second, second };
        layout.secondReadout = { secondX, baseline - second - 16, second, 15 };
    }

    layout.bypassSwitch = { x + 10 + inner - ((44 - switchRoom) / 2 + switchRoom), baseline - 56, 44, 44 };
    return layout;
}

PhoneGlobalPanelLayout computePhoneGlobalPanelLayout (juce::Rectangle<int> panel)
{
    PhoneGlobalPanelLayout layout;
    layout.panel = panel;

    const int px = panel.getX(), py = panel.getY(), pw = panel.getWidth(), ph = panel.getHeight();
    layout.rows = ph >= 340 ? 3 : ph >= 260 ? 2 : 1;
    layout.headingLine = { px + 12, py + 4, std::max (pw - 24, 0), 18 };

    // The meters stand at either end under the heading line; the knobs share the width
    // between them.
    const int meterHeight = std::max (ph - 44, 0);
    layout.inputMeter = { px + 8, py + 28, 34, meterHeight };
    layout.outputMeter = { px + 8 + pw - 50, py + 28, 34, meterHeight };

    const int areaX = px + 46;
    const int areaWidth = std::max (pw - 92, 0);
    const auto& grid = layout.rows == 1 ? oneRow : layout.rows == 2 ? twoRows : threeRows;
    const int columns = layout.rows == 1 ? 8 : layout.rows == 2 ? 4 : 3;
    const int columnWidth = areaWidth / columns;

    // Each row is a 15-pixel readout, a pixel, and a knob of up to 68; the post-EQ row
    // is 16 pixels lower for its heading.
    const int toneRow = layout.rows == 1 ? 0 : 1;
    const auto readoutTop = [&] (int row) { return py + 38 + row * 92 + (row >= toneRow && toneRow > 0 ? 16 : 0); };
    const int side = std::max (0, std::min (std::clamp (columnWidth - 6, 46, 68), columnWidth - 6));

    const auto columnX = [&] (double column) { return areaX + (int) std::floor (column * columnWidth); };

    for (int knob = 0; knob < Knob::knobCount; ++knob)
    {
        const auto cell = grid[(size_t) knob];
        const int x = columnX (cell.column), top = readoutTop (cell.row);
        layout.readouts[(size_t) knob] = { x, top, columnWidth, 15 };
        layout.knobs[(size_t) knob] = { x + (columnWidth - side) / 2, top + 16, side, side };
    }

    // The main power: its caption where the readouts stand, the switch (64:75) under it.
    const auto power = grid[(size_t) powerCell];
    const int powerX = columnX (power.column), powerTop = readoutTop (power.row);
    const int switchHeight = std::min (68, (int) std::nearbyint (columnWidth / 0.85333335));
    const int switchWidth = std::min ((int) std::nearbyint (switchHeight * 0.85333335), columnWidth);
    layout.powerCaption = { powerX, powerTop, columnWidth, 15 };
    layout.powerSwitch = { powerX + (columnWidth - switchWidth) / 2, powerTop + 16, switchWidth, switchHeight };

    // "TONE" over the three post-EQ knobs; its rightmost 44 pixels hold the reset button.
    const auto& low = layout.readouts[Knob::eqLow];
    layout.eqHeading = { low.getX(), low.getY() - 16, 3 * columnWidth, 14 };
    layout.eqResetButton = { layout.eqHeading.getRight() - 22, layout.eqHeading.getCentreY() - 9, 18, 18 };
    return layout;
}

PhoneRigLayout computePhoneRigLayout (int viewportWidth, int viewportHeight, bool wide)
{
    PhoneRigLayout layout;
    const int width = std::max (viewportWidth, 320);
    layout.contentWidth = width;

    const int margin = wide ? 8 : 10;
    const int inner = width - 2 * margin;
    const int globalHeight = wide ? (width < 700 ? 260 : 180) : (width < 360 ? 340 : 260);
    int globalX = margin, globalY = 0;

    if (wide)
    {
        const int cardWidth = (inner - 16) / 3;
        const int pedalWidth = std::min (inner, cardWidth);
        const int ampX = margin + pedalWidth + 8;
        const int ampWidth = std::max (std::min (inner - pedalWidth - 8, cardWidth), 0);
        const int cabX = ampX + ampWidth + 8;
        layout.pedal = computePhoneCardLayout ({ margin, 8, pedalWidth, 152 }, true);
        layout.amp = computePhoneCardLayout ({ ampX, 8, ampWidth, 152 }, false);
        layout.cab = computePhoneCardLayout ({ cabX, 8, std::max (margin + inner - cabX, 0), 152 }, false);
        globalX = 8;
        globalY = 160;
    }
    else
    {
        layout.pedal = computePhoneCardLayout ({ margin, 8, inner, 156 }, true);
        layout.amp = computePhoneCardLayout ({ margin, 172, inner, 156 }, false);
        layout.cab = computePhoneCardLayout ({ margin, 336, inner, 156 }, false);
        globalY = 492;
    }

    layout.global = computePhoneGlobalPanelLayout ({ globalX, globalY + 8, inner, globalHeight });
    layout.contentHeight = std::max (layout.global.panel.getBottom() + 8, viewportHeight);
    return layout;
}

} // namespace Karvo::Pelorin
