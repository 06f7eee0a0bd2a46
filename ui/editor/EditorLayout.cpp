/*
 * Divides the content area from the outside in. placeVerticalStack sets the header, the rig panel
 * and the lower area, and hands back the panel's top and height; computeEditorLayout then places
 * the meters at the panel's edges, the tile columns between them, the knob row below, and last the
 * controls on each tile. Each step works from the sizes left by the one before, so the order
 * matters. Lengths are mostly capped by the space that remains, so a small window shrinks parts to
 * nothing instead of giving negative sizes.
 */
#include "EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace Karvo::Pelorin
{

namespace
{

int roundToEven (float value)
{
    return static_cast<int> (std::nearbyint (value));
}

juce::Rectangle<int> rect (int x, int y, int w, int h)
{
    // Callers pass raw differences such as c2 - 8 and rely on this clamp; the position stays as
    // given even when the size becomes zero.
    return { x, y, std::max (w, 0), std::max (h, 0) };
}

void placeVerticalStack (EditorLayout& layout, int w0, int h0, int t, bool standaloneCollapsed, double progress, int& y1, int& h1)
{
    // A collapsed standalone window centres its fixed 341-pixel block; otherwise the stack
    // starts at the top and the lower area takes what the panel leaves.
    const int available = standaloneCollapsed ? std::min (h0, 341) : h0;
    // The 341 is header 42, gap 8, rig panel 249, gap 8 and heading strip 34. With h0 = 800 the
    // block moves down by 400 - 170 = 230.
    const int offset = standaloneCollapsed ? h0 / 2 - available / 2 : 0;

    layout.headerArea = rect (18, offset + 14, w0, t);
    const int g1 = std::min (available - t, 8);
    y1 = offset + 14 + t + g1;
    h1 = std::min (available - t - g1, 249);
    layout.rigPanel = rect (18, y1, w0, h1);

    // Whatever the header, gap and rig panel leave goes to the lower area, so that area is the
    // first to shrink in a short window.
    const int r = available - t - g1 - h1;
    const int g2 = std::min (r, 8);
    const int y4 = y1 + h1 + g2;
    const int h4 = r - g2;
    layout.lowerArea = rect (18, y4, w0, h4);

    // Progress is only compared with this threshold, never used to scale anything: as soon as it
    // is passed, the browser gets its full final area. computeEditorLayout tests the same 0.0001
    // for the collapsed state, so the two must change together.
    if (! standaloneCollapsed && progress > 0.0001)
    {
        const int h5 = std::min (h4, 34);
        layout.browserHeaderArea = rect (18, y4, w0, h5);
        const int g3 = std::min (h4 - h5, 6);
        layout.browserArea = rect (18, y4 + h5 + g3, w0, h4 - h5 - g3);
    }
    else if (standaloneCollapsed)
    {
        layout.browserHeaderArea = rect (18, y4, w0, std::min (h4, 34));
    }
    else
    {
        layout.browserHeaderArea = layout.lowerArea;
    }
}

} // namespace

juce::Point<int> editorLayoutContentSize (int editorWidth, int editorHeight)
{
    return { std::max (editorWidth - 12, 0), std::max (editorHeight - std::min (editorHeight, 42) - 12, 0) };
}

juce::Rectangle<int> editorFooterStrip (int editorWidth, int editorHeight)
{
    // The strip ends 11 pixels above the editor's bottom edge: a height of 900 gives y = 853 and a
    // height of 36.
    const int band = std::min (editorHeight, 46);
    return rect (18, editorHeight - band - 1, editorWidth - 36, band - 10);
}

EditorLayout computeEditorLayout (int W, int H, bool standalone, double p)
{
    EditorLayout layout;
    const int w0 = std::max (W - 24, 0);
    const int h0 = std::max (H - 16, 0);
    const int t = std::min (h0, 42);

    int y1 = 0, h1 = 0;
    placeVerticalStack (layout, w0, h0, t, standalone && p <= 0.0001, p, y1, h1);

    // Panel interior: tiles over the knob row, meters at both edges.
    const int iw = std::max (w0 - 16, 0);
    const int ih = std::max (h1 - 20, 0);
    // The gap grows by one pixel per 120 of inner width, up to 12. At W - 24 = 736 the inner width
    // is 720, which also gives 6, so the gap does not jump at the switch.
    const int cg = W - 24 < 736 ? 6 : std::min (static_cast<int> (static_cast<unsigned> (iw) / 120u), 12);
    const int th = std::min (ih, 135);
    const int g = std::min (ih - th, 8);
    const int ky = y1 + 10 + th + g;
    const int kh = ih - th - g;
    layout.knobRowArea = rect (26, ky, iw, kh);

    const int iw8 = std::max (w0 - 16, 8);
    const int mh = std::max (h1 - 20, 8) - 8;
    const int mw = std::min (static_cast<int> (static_cast<unsigned> (iw8 - 8) / 4u), 42);
    layout.inputMeterStrip = rect (30, y1 + 14, mw, mh);
    layout.inputMeterArea = layout.inputMeterStrip;
    // Mirrors the input meter, which starts 4 pixels inside the inner left edge at 26; this one
    // ends 4 pixels inside the right edge.
    layout.outputMeterStrip = rect (iw8 + 22 - mw, y1 + 14, mw, mh);

    const int left = 30 + mw + cg;
    const int right = (iw8 + 22 - mw) - cg;
    // Both ends are held within the inner right edge and `end` never falls below `cx`, so meters
    // that meet in a narrow panel leave a tile row of zero width.
    const int cx = std::min (left, iw + 26);
    const int end = std::min (std::max (right, cx), iw + 26);
    const int cw = std::max (end - cx, 0);
    layout.tileRowArea = rect (cx, y1 + 10, cw, th);

    // Three tile columns; the remainder of the division goes to the cab column.
    const int gap = std::min (cw / 12, cg);
    const int room = std::max (cw - 2 * gap, 0);
    // With cw = 1040 and gap = 9 the room is 1022: two columns of 340 and a cab column of 342.
    // `rest` counts down what is still free, so the columns and gaps cannot pass the row's end.
    const int colw = room / 3;
    const int c1 = std::min (cw, colw);
    int rest = cw - c1;
    const int x2 = cx + c1 + std::min (rest, gap);
    rest -= std::min (rest, gap);
    const int c2 = std::min (rest, colw);
    rest -= c2;
    const int x3 = x2 + c2 + std::min (rest, gap);
    rest -= std::min (rest, gap);
    const int c3 = std::max (std::min (rest, room - 2 * colw), 0);
    const auto column1 = rect (cx, y1 + 10, c1, th);
    layout.tileColumnsUnion = th == 0 ? column1 : column1.getUnion (rect (x2, y1 + 10, c2, th)).getUnion (rect (x3, y1 + 10, c3, th));

    // Knob row: seven slots and the power section at its right end.
    const float e = 6.0f * juce::jlimit (0.0f, 1.0f, (static_cast<float> (iw) - 1120.0f) / 360.0f);
    const int pw = std::min (cw, roundToEven (72.0f + e));
    layout.powerSectionArea = rect (cx + cw - pw, ky, pw, kh);
    const int gp = std::min (cw - pw, roundToEven (e + 14.0f));
    const int kw = cw - pw - gp;

    // Without height, or without width left of the power section, the knob areas keep their
    // default values.
    if (! (kh < 1 || cw - pw <= gp))
    {
        // Both edges come from multiples of the whole width, so neighbours meet exactly and
        // rounding never adds up: kw = 950 puts the first edges at 0, 135 and 271. The EQ thirds
        // below use the same method.
        const auto slot = [&] (int from, int to) { return rect (cx + from * kw / 7, ky, to * kw / 7 - from * kw / 7, kh); };
        layout.gateKnobArea = slot (0, 1);
        layout.inputGainKnobArea = slot (1, 2);
        layout.postEqArea = slot (2, 5);
        layout.mixKnobArea = slot (5, 6);
        layout.outputKnobArea = rect (cx + 6 * kw / 7, ky, kw - 6 * kw / 7, kh);

        const auto eq = layout.postEqArea;

        if (eq.getHeight() > 14 && ! eq.isEmpty())
        {
            const int w = eq.getWidth();
            layout.eqLowKnobArea = rect (eq.getX(), eq.getY() + 14, w / 3, eq.getHeight() - 14);
            layout.eqMidKnobArea = rect (eq.getX() + w / 3, eq.getY() + 14, 2 * w / 3 - w / 3, eq.getHeight() - 14);
            layout.eqHighKnobArea = rect (eq.getX() + 2 * w / 3, eq.getY() + 14, w - 2 * w / 3, eq.getHeight() - 14);
        }
    }

    // From a width of 28 the output meter is at least one pixel wide, so the union takes in the
    // meter only when it has an area.
    if (W - 24 >= 28 && mh != 0)
        layout.outputSectionArea = layout.outputKnobArea.isEmpty() ? layout.outputMeterStrip
                                                                   : layout.outputKnobArea.getUnion (layout.outputMeterStrip);
    else
        layout.outputSectionArea = layout.outputKnobArea;

    // Tiles and what sits on them.
    const int tt = std::max (th - 4, 0);
    const int ty = y1 + 10 + (th - tt) / 2;
    layout.pedalTile = rect (cx + 4, ty, std::max (c1, 8) - 8, tt);
    layout.ampTile = rect (x2 + 4, ty, c2 - 8, tt);
    layout.cabTile = rect (x3 + 4, ty, c3 - 8, tt);

    const int kb = std::max (tt, 4) - 4;
    const int boxH = std::min (kb, 54);
    const int boxY = ty + kb + 2 - boxH;
    const int squareH = std::min (kb, 38);
    const int squareY = ty + kb + 2 - squareH;
    // At full height (tt = 131) this is ty + 47, so the 26-pixel pack area ends 2 pixels above the
    // knob boxes.
    const int packY = std::min (std::max (ty + 28, ty + tt - 84), ty + 55);
    const auto pack = [&] (int x, int cc) { return rect (x + 12, packY, cc - 24, 26); };

    const int ow = std::min (std::max (c1, 12) - 12, 38);
    const int pedalRest = std::max (c1, 12) - 12 - ow;
    // The first 38 pixels beside the output knob are held back for the power square: c1 = 100
    // leaves 50, so the mix knob gets 12.
    const int mixW = std::min (pedalRest - std::min (pedalRest, 38), 38);
    layout.pedalOutKnobArea = rect (cx + 6, boxY, ow, boxH);
    layout.pedalMixKnobArea = rect (std::min (cx + 6 + ow + pedalRest - mixW, cx + ow + 10), boxY, mixW, boxH);
    layout.pedalPowerArea = rect (cx + std::max (c1, 12) - 6 - ow, squareY, ow, squareH);
    layout.pedalPackArea = pack (cx, c1);

    const auto outBox = [&] (int x, int cc) { return rect (x + 6, boxY, std::min (std::max (cc - 8, 4), 42) - 4, boxH); };
    const auto square = [&] (int x, int cc)
    {
        const int inner = std::max (cc - 8, 4);
        const int q = std::min (inner - 4, 38);
        // The right edge lands at x + cc - 6, in line with pedalPowerArea in its own column.
        return rect (x + 2 + inner - q, squareY, q, squareH);
    };
    layout.ampOutKnobArea = outBox (x2, c2);
    layout.ampPowerArea = square (x2, c2);
    layout.ampPackArea = pack (x2, c2);
    layout.cabOutKnobArea = outBox (x3, c3);
    layout.cabPowerArea = square (x3, c3);
    layout.cabPackArea = pack (x3, c3);
    return layout;
}

} // namespace Karvo::Pelorin
