/*
 * Cuts the image into a three by three grid at the corner size and draws each cell into the
 * matching cell of the destination.
 */
#include "NineSlice.h"

#include <cmath>

namespace Karvo::Pelorin
{

void drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> destination, int cx, int cy)
{
    if (! image.isValid())
        return;

    auto round = [] (float value) { return (int) std::round (value); };
    const int iw = image.getWidth(), ih = image.getHeight();
    const float x = destination.getX(), y = destination.getY(), w = destination.getWidth(), h = destination.getHeight();
    const int left = round (x), top = round (y);
    // The far corners are placed from the destination's far edge, not from the end of the middle:
    // x = 0, w = 100 and cx = 10 give right = 90 and middleWidth = 80.
    const int right = round (x + w - (float) cx), bottom = round (y + h - (float) cy);
    const int middleWidth = round (w - 2.0f * (float) cx), middleHeight = round (h - 2.0f * (float) cy);
    // Tested before rounding, so a middle of 0.3 pixels passes here, rounds to 0 and is then
    // dropped by draw.
    const bool hasMiddleColumn = w - 2.0f * (float) cx > 0.0f, hasMiddleRow = h - 2.0f * (float) cy > 0.0f;

    auto draw = [&] (int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh)
    {
        // The source lengths need the check as well: iw - 2 * cx is 0 or less when the image is no
        // wider than its two corners.
        if (dw > 0 && dh > 0 && sw > 0 && sh > 0)
            g.drawImage (image, dx, dy, dw, dh, sx, sy, sw, sh, false);
    };

    draw (left, top, cx, cy, 0, 0, cx, cy);
    draw (right, top, cx, cy, iw - cx, 0, cx, cy);
    draw (left, bottom, cx, cy, 0, ih - cy, cx, cy);
    draw (right, bottom, cx, cy, iw - cx, ih - cy, cx, cy);

    if (hasMiddleColumn)
    {
        draw (left + cx, top, middleWidth, cy, cx, 0, iw - 2 * cx, cy);
        draw (left + cx, bottom, middleWidth, cy, cx, ih - cy, iw - 2 * cx, cy);
    }
    if (hasMiddleRow)
    {
        draw (left, top + cy, cx, middleHeight, 0, cy, cx, ih - 2 * cy);
        draw (right, top + cy, cx, middleHeight, iw - cx, cy, cx, ih - 2 * cy);
    }
    if (hasMiddleColumn && hasMiddleRow)
        draw (left + cx, top + cy, middleWidth, middleHeight, cx, cy, iw - 2 * cx, ih - 2 * cy);
}

} // namespace Karvo::Pelorin
