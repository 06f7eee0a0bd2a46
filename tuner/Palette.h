#pragma once

// The tuner panel's own eleven colours, in a bright and a dark variant.

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace Karvo::Tuner
{

enum PaletteIndex
{
    panelTopColour = 0,
    panelBottomColour,
    fieldColour,
    borderColour,
    meterTrackColour,
    accentColour,
    highlightColour,
    textColour,
    mutedTextColour,
    inTuneColour,
    outOfTuneColour
};

using Palette = std::array<juce::Colour, 11>;

// [any thread] The palette of the bright (true) or dark (false) variant.
inline Palette makePalette (bool light)
{
    if (light)
        return { juce::Colour (0xF9FFFFFF), juce::Colour (0xFFE9EFF5), juce::Colour (0xFFF3F6F8), juce::Colour (0xFFC5CED7),
                 juce::Colour (0xFFDDE5EC), juce::Colour (0xFFD86600), juce::Colour (0xFFFF941F), juce::Colour (0xFF1F262D),
                 juce::Colour (0xFF6E7882), juce::Colour (0xFF23854B), juce::Colour (0xFFCC3F73) };
    return { juce::Colour (0xF2252825), juce::Colour (0xF20C0D0C), juce::Colour (0xF2292C29), juce::Colour (0xFF373630),
             juce::Colour (0xFF45443F), juce::Colour (0xFFFF941F), juce::Colour (0xFFFFC064), juce::Colour (0xFFF0E2C6),
             juce::Colour (0xFF918A7A), juce::Colour (0xFF64D683), juce::Colour (0xFFF05B47) };
}

} // namespace Karvo::Tuner
