#pragma once

// Where the rig editor's two kinds of popover stand, as pure functions of the control that
// opened them and the editor's bounds (all in the editor's coordinates). Each keeps at
// least `popoverMargin` pixels inside the editor, moving along an edge rather than leaving
// it; an editor too small for that puts the popover at the margin of its top left corner.

#include <juce_graphics/juce_graphics.h>

namespace Karvo::Pelorin
{

constexpr int popoverMargin = 8;
constexpr int eqResetPopoverWidth = 218, eqResetPopoverHeight = 166;
constexpr int pdcPopoverWidth = 218, pdcPopoverHeight = 150;

// [any thread] The post-EQ reset popover: its right edge at the settings button's right
// edge and its top 4 px below the button.
juce::Rectangle<int> eqResetPopoverBounds (juce::Rectangle<int> button, juce::Rectangle<int> editor);

// [any thread] A delay-compensation popover: its left edge at the left of the tile's
// caption band `opener` and its top 4 px below it.
juce::Rectangle<int> pdcPopoverBounds (juce::Rectangle<int> opener, juce::Rectangle<int> editor);

} // namespace Karvo::Pelorin
