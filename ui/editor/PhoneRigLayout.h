#pragma once

// The rig page of the phone arrangement as pure functions: three slot cards (stacked on a
// narrow page, side by side on a wide one) and the "GLOBAL CONTROLS" panel under them with
// the meters, the seven rig knobs, the main power switch and the post-EQ reset button.
// All rectangles are in the page content's coordinates; one that does not apply is all zero.

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace Karvo::Pelorin
{

// One slot card: the tile fills it, the pack selector strip lies across it, and its knobs
// (a second one only on the pedal card) and bypass switch stand along its bottom.
struct PhoneCardLayout
{
    juce::Rectangle<int> tile, packSelector, firstKnob, firstReadout, secondKnob, secondReadout, bypassSwitch;
};

struct PhoneGlobalPanelLayout
{
    // The knobs of the panel in this order.
    enum Knob
    {
        gate,
        gain,
        eqLow,
        eqMid,
        eqHigh,
        mix,
        output,
        knobCount
    };

    juce::Rectangle<int> panel, headingLine, inputMeter, outputMeter, powerCaption, powerSwitch, eqHeading, eqResetButton;
    std::array<juce::Rectangle<int>, knobCount> knobs, readouts;
    int rows = 0;
};

struct PhoneRigLayout
{
    int contentWidth = 0, contentHeight = 0;
    PhoneCardLayout pedal, amp, cab;
    PhoneGlobalPanelLayout global;
};

// [any thread] A card at `card`; `secondKnob` for the pedal's "Mix".
PhoneCardLayout computePhoneCardLayout (juce::Rectangle<int> card, bool secondKnob);

// [any thread] The inside of a global panel. Its height picks the grid: 180 one row of
// eighths (a wide page of 700 pixels or more), 260 two rows, 340 three rows (a narrow page
// under 360 pixels).
PhoneGlobalPanelLayout computePhoneGlobalPanelLayout (juce::Rectangle<int> panel);

// [any thread] The page in a viewport `viewportWidth` x `viewportHeight`; `wide` for the
// landscape arrangement. The content is never narrower than 320 pixels (a narrower
// viewport scrolls sideways) and never lower than the viewport.
PhoneRigLayout computePhoneRigLayout (int viewportWidth, int viewportHeight, bool wide);

} // namespace Karvo::Pelorin
