#pragma once

// Where the rig editor's controls stand inside the rectangles of its desktop layout
// (EditorLayout.h) and footer (FooterLayout.h), as pure functions: a knob with its readout,
// the bypass and power switches, the header's buttons and preset menu, and the footer's
// controls. The editor's resized() only hands these rectangles to its children, so the
// geometry is tested without a window. All rectangles are in the editor's coordinates.

#include "ui/editor/FooterLayout.h"

#include <juce_graphics/juce_graphics.h>

namespace Karvo::Pelorin
{

struct KnobPlacement
{
    juce::Rectangle<int> knob, readout;
};

// [any thread] A knob of the knob row in its slot: the readout on top, the knob (at most 54
// on a side) centred below it; the readout reaches 8 px past the knob on either side.
KnobPlacement knobInRowSlot (juce::Rectangle<int> slot);

// [any thread] A knob in a tile's knob box: at most 38 on a side, at the box's bottom left,
// its readout just above it.
KnobPlacement knobInTileBox (juce::Rectangle<int> box);

// [any thread] A slot's bypass switch in its square (at most 34 on a side).
juce::Rectangle<int> bypassSwitchBounds (juce::Rectangle<int> area);

struct PowerSectionPlacement
{
    juce::Rectangle<int> caption, powerSwitch;
};

// [any thread] The "Power" caption and the rig's power switch (64:75, at most 75 wide
// before the 1.38 stretch) in the knob row's power section.
PowerSectionPlacement powerSectionPlacement (juce::Rectangle<int> powerSection);

struct HeaderPlacement
{
    juce::Rectangle<int> logo, versionLabel, tunerButton, appearanceSwitch, settingsGear, presetMenu, previousPreset, nextPreset;
    bool presetsShown = false; // false: no room for the preset menu and its arrows
};

// [any thread] The header: the logo (when there is one) with the version label under it on
// the left; from the right end the tuner button, the appearance switch and, when the audio
// settings are available, the gear; the preset menu centred in the room between, with its
// two arrows after it. Rectangles of absent controls are empty.
HeaderPlacement headerPlacement (juce::Rectangle<int> header, bool hasLogo, bool audioSettingsAvailable);

// [any thread] The browser expansion button, centred in the browser's heading strip.
juce::Rectangle<int> browserExpansionButtonBounds (juce::Rectangle<int> browserHeaderStrip);

// [any thread] The post-EQ reset button at the top right of the post-EQ group.
juce::Rectangle<int> eqResetButtonBounds (juce::Rectangle<int> postEqArea);

struct FooterControlPlacement
{
    juce::Rectangle<int> autoLoadSwitch, zoomLabel;
};

// [any thread] The auto-load switch and the zoom field under their footer captions.
FooterControlPlacement footerControlPlacement (const FooterLayout& footer);

} // namespace Karvo::Pelorin
