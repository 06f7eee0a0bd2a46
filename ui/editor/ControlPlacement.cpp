/*
 * Fits each control by taking the smaller of a fixed maximum and the room its rectangle leaves,
 * then working out the position from that size. Centring halves the room and the control
 * separately in integers, so folding the two halves into one division can move a control by a
 * pixel. headerPlacement works in sequence: the logo and the right-hand buttons use up the width
 * first, and the preset menu gets what remains.
 */
#include "ui/editor/ControlPlacement.h"

#include <cmath>

namespace Karvo::Pelorin
{

namespace
{

int roundToEven (double value)
{
    // In the default rounding mode ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int> (std::nearbyint (value));
}

} // namespace

KnobPlacement knobInRowSlot (juce::Rectangle<int> slot)
{
    const int x = slot.getX(), y = slot.getY(), w = slot.getWidth(), h = slot.getHeight();
    const int rh = juce::jmin (juce::jmax (h, 0), 15);
    const int gap = juce::jmin (h - rh, 1);
    // A 136 x 86 slot keeps 15 for the readout and 1 for the gap; of the 70 left the knob takes
    // 54.
    const int s = juce::jmax (0, juce::jmin (juce::jmax (w - 4, 0), h - rh - gap, 54));
    const int kx = x + 2 + juce::jmax (w - 4, 0) / 2 - s / 2;
    return { { kx, y + rh + gap + (h - rh - gap) / 2 - s / 2, s, s }, { kx - 8, y, s + 16, rh } };
}

KnobPlacement knobInTileBox (juce::Rectangle<int> box)
{
    const int s = juce::jmax (0, juce::jmin (box.getWidth(), juce::jmax (box.getHeight(), 17) - 16, 38));
    // The readout starts 13 above the knob but is 15 tall, so it overlaps the knob's top by 2
    // pixels.
    return { { box.getX(), box.getBottom() - s, s, s }, { box.getX() - 8, box.getBottom() - s - 13, s + 16, 15 } };
}

juce::Rectangle<int> bypassSwitchBounds (juce::Rectangle<int> area)
{
    const int m = juce::jmin (area.getWidth(), area.getHeight());
    const int a = juce::jmin (m, 38), s = juce::jmin (m, 34);
    return { area.getX() + area.getWidth() + a / 2 - s / 2 - a + 1, area.getY() + area.getHeight() + a / 2 - s / 2 - a, s, s };
}

PowerSectionPlacement powerSectionPlacement (juce::Rectangle<int> power)
{
    const juce::Rectangle<int> caption (power.getX() + 8, power.getY(), juce::jmax (power.getWidth() - 16, 0), juce::jmin (power.getHeight(), 18));
    const int aw = juce::jmax (power.getWidth() - 16, 0);
    const int ah = juce::jmax (power.getHeight(), 0) - juce::jmin (power.getHeight(), 18);
    const int ah4 = ah - juce::jmin (ah, 4);
    // The 1.38 stretch comes before the last cap, so the height left under the caption still wins:
    // a 72 x 86 section leaves 64, which stretches to 88 and is cut back to 64, with a width of
    // 55.
    const int sh = juce::jmin (roundToEven (1.38 * juce::jmin (ah4, roundToEven (aw / 0.85333335), 75)), ah4);
    const int sw = juce::jmin (roundToEven (sh * 0.85333335), aw);
    return { caption, { power.getX() + 8 + aw / 2 - sw / 2, power.getY() + juce::jmin (power.getHeight(), 18) + ah4 / 2 - sh / 2, sw, sh } };
}

HeaderPlacement headerPlacement (juce::Rectangle<int> header, bool hasLogo, bool audioSettingsAvailable)
{
    HeaderPlacement placement;
    const int hx = header.getX(), hy = header.getY(), hw = header.getWidth(), hh = header.getHeight();
    const int cy = hy + hh / 2;
    int leftLimit = hx;

    if (hasLogo)
    {
        placement.logo = { hx, hy - 7, 150, 38 };
        placement.versionLabel = { hx + 10, hy + juce::jmin (hh, 24) + juce::jmin (juce::jmax (hh, 24) - 24, 18) / 2 - 5,
                                   juce::jmax (juce::jmin (hw, 150) - 10, 0), 11 };
        // A header narrower than the logo puts the limit at its own right end, which leaves no
        // room for presets.
        leftLimit = hx + 150 + juce::jmin (hw - 150, 16);
    }

    // Right-hand buttons from the right end: tuner, appearance, audio settings.
    int right = hx + hw;
    placement.tunerButton = { right - 30, cy - 15, 30, 30 };
    right -= 38;
    placement.appearanceSwitch = { right - 132, cy - 15, 132, 30 };
    right -= 148;

    if (audioSettingsAvailable)
    {
        placement.settingsGear = { right - 30, cy - 15, 30, 30 };
        right -= 38;
    }

    const int room = juce::jmax (right - 16, leftLimit) - leftLimit;

    // The two arrows need 66 pixels (6 + 30 + 30), so 67 is the least that leaves the menu any
    // width.
    if (room < 67)
        return placement;

    int width = juce::jmin (room - 66, juce::jmax (juce::jmin (roundToEven (0.34 * hw), 420), 320));
    int x = juce::jmax (hx + hw / 2 - width / 2, leftLimit);

    // Centring ignores the uneven sides, so the menu may run into the arrows' space. It then keeps
    // its left edge and narrows: an 800-pixel header with logo and gear has x = 240 and right =
    // 576, and 320 becomes 270.
    if (x + width > right - 66)
    {
        width = juce::jmax (0, right - 66 - x);

        if (x > right - 66)
            x = right - 66;
    }

    const int height = juce::jmin (hh, 32);
    placement.presetMenu = { x, cy - height / 2, width, height };
    placement.previousPreset = { x + width + 6, cy - 15, 30, 30 };
    placement.nextPreset = { x + width + 36, cy - 15, 30, 30 };
    placement.presetsShown = true;
    return placement;
}

juce::Rectangle<int> browserExpansionButtonBounds (juce::Rectangle<int> strip)
{
    return juce::Rectangle<int> (juce::jmin (strip.getWidth(), 126), juce::jmin (strip.getHeight(), 34)).withCentre (strip.getCentre());
}

juce::Rectangle<int> eqResetButtonBounds (juce::Rectangle<int> eq)
{
    return { eq.getX() + juce::jmax (eq.getWidth() - 12, 0) - 11, eq.getY() - 2, 18, 18 };
}

FooterControlPlacement footerControlPlacement (const FooterLayout& footer)
{
    const auto browser = footer.browserCaptionArea;
    const auto zoom = footer.zoomCaptionArea;
    return { { browser.getX(), browser.getY() + juce::jmin (browser.getHeight(), 16), browser.getWidth(), 22 },
             { zoom.getX() + 4, zoom.getY() + juce::jlimit (0, 16, zoom.getHeight()), juce::jmax (zoom.getWidth() - 8, 0), 22 } };
}

} // namespace Karvo::Pelorin
