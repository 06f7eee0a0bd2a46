#pragma once

// The typeface of the preset name: DejaVu Sans (fonts-dejavu-core, under the Bitstream
// Vera and DejaVu licences, which allow embedding), compiled into the program so the bar
// looks the same whatever fonts a machine has.

#include <juce_graphics/juce_graphics.h>

namespace BrixPresetMenu::PresetNameFont
{

inline constexpr float defaultHeight = 14.0f;

// [message thread] The name's font at its default height; built once per process, a
// copy each call.
juce::Font get();

// The lowest height a name is shrunk to before it is cut short.
inline constexpr float minimumHeight = 9.0f;

struct FittedName
{
    juce::Font font;
    bool fits = false; // false: draw it cut short with an ellipsis, or not at all
};

// [message thread] Lowers the font's height in steps of 0.1 until `name` is at most
// `limit` wide, but not below minimumHeight; a limit of 0 or less fits nothing.
FittedName fitToWidth (juce::Font font, const juce::String& name, float limit);

} // namespace BrixPresetMenu::PresetNameFont
