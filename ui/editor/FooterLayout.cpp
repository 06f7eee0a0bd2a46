/*
 * Divides the status footer from the outside in: the zoom caption takes the right edge, the
 * browser caption goes left of it when at least 96 pixels remain, and mode, CPU, size switch and
 * status share the rest from the left. Widths are capped by the room still left, so a narrow strip
 * gives zero widths, not negative ones. The rate-limit icon is placed separately, from the
 * finished status area.
 */
#include "FooterLayout.h"

#include "ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace Karvo::Pelorin
{

int footerCaptionWidth (const juce::String& text)
{
    return juce::roundToInt (Theme::makeFont (0, 0).getStringWidthFloat (text));
}

FooterLayout computeFooterLayout (juce::Rectangle<int> footer, bool reserveSizeSwitch)
{
    FooterLayout layout;
    const int x = footer.getX(), y = footer.getY(), w = std::max (footer.getWidth(), 0), h = std::max (footer.getHeight(), 0);
    const int zoomW = juce::jlimit (88, 118, static_cast<int> (std::nearbyint (0.1 * w)));
    int gapW = juce::jlimit (42, 76, static_cast<int> (std::nearbyint (0.06 * w)));

    const int zoomWidth = std::min (w, zoomW);
    layout.zoomCaptionArea = { x + w - zoomWidth, y, zoomWidth, h };
    int rest = w - zoomWidth;
    rest -= std::min (rest, 16);

    if (rest >= 96)
    {
        const int browserWidth = std::min (rest, 124);
        layout.browserCaptionArea = { x + rest - browserWidth, y, browserWidth, h };
        rest -= browserWidth;
        gapW /= 2;
    }

    rest -= std::min (rest, gapW);
    const int limit = x + rest;

    // In a footer 1000 wide, 730 pixels remain here (1000 - 100 - 16 - 124 - 30), so q is 182, the
    // mode area gets 167 and the CPU area 122.
    const int q = rest / 4;
    const int modeWidth = std::min (rest, std::max (q - 15, 0));
    layout.modeArea = { x, y, modeWidth, h };
    const int cpuWidth = std::min (rest - modeWidth, std::max (q - 60, 0));
    layout.cpuArea = { x + modeWidth, y, cpuWidth, h };
    const int cpuRight = layout.cpuArea.getRight();

    if (reserveSizeSwitch && h > 0 && cpuWidth - 8 > 0)
    {
        int room = cpuWidth - 8;
        const int label = std::min (room, footerCaptionWidth ("CPU") + 7);
        room -= label;
        const int gap = std::min (room, 4);
        room -= gap;

        if (room >= 46)
            layout.sizeSwitchArea = { layout.cpuArea.getX() + label + gap + 4, y + std::min (h, 15) / 2 - 7, std::min (room, 60), 14 };
    }

    int statusX = std::min (cpuRight + 20, limit);

    if (! layout.sizeSwitchArea.isEmpty())
    {
        const int switchRight = layout.sizeSwitchArea.getRight();
        // The status keeps 20 pixels clear of the switch; when the switch ends well inside the CPU
        // area, the status starts right at that area's edge instead.
        statusX = switchRight + 20 >= cpuRight ? std::min (limit, switchRight + 20) : cpuRight;
    }

    layout.statusArea = { statusX, y, std::max (limit - statusX, 0), h };
    return layout;
}

juce::Rectangle<int> computeRateLimitIconArea (juce::Rectangle<int> statusArea)
{
    const int x = statusArea.getX(), y = statusArea.getY(), w = statusArea.getWidth(), h = statusArea.getHeight();
    const int textW = footerCaptionWidth ("API STATUS");

    if (h <= 0 || w - 4 < 1 || x + textW + 22 > x + std::max (w - 4, 0) + 4)
        return {};

    return { x + textW + 9, y + std::min (h, 15) / 2 - 6, 13, 13 };
}

} // namespace Karvo::Pelorin
