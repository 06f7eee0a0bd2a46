#pragma once

// Whether a focused control shows the theme's focus ring, as a keyboard user sees it: the
// ring is what changes in its area between a painting with keyboard navigation on and one
// with it off, and the screen (read back from the X display) must show the painting of
// the focused state, which a control that paints the ring but does not repaint when it
// gains the focus fails. `top` is a window on the display (added to the desktop).

#include "display/HostDisplay.h"

#include "ui/ProcessFlags.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace focusring
{

// Where `c` shows in `top`: its bounds clipped by every parent.
inline juce::Rectangle<int> shownArea (juce::Component& top, juce::Component& c)
{
    auto area = top.getLocalArea (&c, c.getLocalBounds());

    for (auto* p = c.getParentComponent(); p != nullptr && p != &top; p = p->getParentComponent())
        area = area.getIntersection (top.getLocalArea (p, p->getLocalBounds()));

    return area.getIntersection (top.getLocalBounds());
}

// How many pixels of `area` (in `top`) differ between a painting with keyboard navigation
// on and one with it off: the focus ring, as nothing else depends on it.
inline int ringPixels (juce::Component& top, juce::Rectangle<int> area)
{
    auto& navigation = Karvo::Pelorin::keyboardNavigationActive;
    const bool wasOn = navigation;
    navigation = true;
    const auto on = top.createComponentSnapshot (area, true, 1.0f);
    navigation = false;
    const auto off = top.createComponentSnapshot (area, true, 1.0f);
    navigation = wasOn;
    int count = 0;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            count += on.getPixelAt (x, y) != off.getPixelAt (x, y) ? 1 : 0;

    return count;
}

// Whether the display shows `area` of `top` as `top` paints it now. The screen's copy went
// through other clip regions, so its channels may be a few steps of rounding off, and a
// hundredth of the pixels may differ where something animates.
inline bool screenShows (juce::Component& top, juce::Rectangle<int> area)
{
    auto* peer = top.getPeer();

    if (peer == nullptr)
        return false;

    const auto painted = top.createComponentSnapshot (area, true, 1.0f);
    const auto shown = hosttest::captureWindowArea ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), area.getX(),
                                                    area.getY(), area.getWidth(), area.getHeight());

    if (shown.size() != (size_t) (area.getWidth() * area.getHeight()))
        return false;

    const auto near = [] (juce::Colour a, std::uint32_t b)
    {
        return std::abs ((int) a.getRed() - (int) ((b >> 16) & 0xFF)) <= 6 && std::abs ((int) a.getGreen() - (int) ((b >> 8) & 0xFF)) <= 6
               && std::abs ((int) a.getBlue() - (int) (b & 0xFF)) <= 6;
    };
    int differing = 0;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            differing += near (painted.getPixelAt (x, y), shown[(size_t) (y * area.getWidth() + x)]) ? 0 : 1;

    return differing * 100 <= area.getWidth() * area.getHeight();
}

} // namespace focusring
