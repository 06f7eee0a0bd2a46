#pragma once

// The preset bar's and the preset browser's icons: SVG documents of our own, compiled
// in, each turned into a new drawable when a button is built; a browser's rows copy
// theirs from one parsed set.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace BrixPresetMenu::PresetIcons
{

enum class ArrowLook
{
    normal,
    hover,
    pressed,
};

// [message thread] Each returns a new drawable (never null for these documents).
std::unique_ptr<juce::Drawable> save (bool hovered);
std::unique_ptr<juce::Drawable> manage (bool hovered);
// Direction 0 turning back, 1 turning forward, 2 previous, 3 next.
std::unique_ptr<juce::Drawable> arrow (int direction, ArrowLook look);
std::unique_ptr<juce::Drawable> folder (bool open, bool hovered);
std::unique_ptr<juce::Drawable> preset (bool hovered);
std::unique_ptr<juce::Drawable> close (bool hovered);

// The preset browser rows' icons, each document parsed once: every row of a browser copies
// its icons from one set instead of parsing its own (ten thousand rows would take half a
// second to parse them).
struct RowIcons
{
    // [message thread]
    RowIcons();

    std::unique_ptr<juce::Drawable> folders[4]; // closed, closed hovered, open, open hovered
    std::unique_ptr<juce::Drawable> presets[2]; // normal, hovered
};

// [message thread] Draws `icon` centred in `area`, keeping its proportions.
void drawCentred (juce::Graphics& g, const juce::Drawable* icon, juce::Rectangle<float> area, float opacity = 1.0f);

} // namespace BrixPresetMenu::PresetIcons
