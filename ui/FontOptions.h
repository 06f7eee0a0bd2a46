#pragma once

// A font description in the shape of the newer JUCE's juce::FontOptions, which the JUCE of
// this platform lacks: a height in points and style flags, turned into a juce::Font of the
// framework's default sans-serif typeface (on Linux the first installed of JUCE's list,
// here DejaVu Sans). Painters build every font through it, so a later move to the newer
// JUCE only has to replace this class.

#include <juce_graphics/juce_graphics.h>

namespace Karvo::Pelorin
{

class FontOptions
{
public:
    // [any thread] Height 15, plain (the framework's default font).
    FontOptions() = default;

    // [any thread] `styleFlags` are juce::Font's (0 plain, 1 bold, 2 italic).
    explicit FontOptions (float heightInPoints, int styleFlags = juce::Font::plain) noexcept
        : height (heightInPoints), style (styleFlags)
    {
    }

    [[nodiscard]] FontOptions withHeight (float heightInPoints) const noexcept { return FontOptions (heightInPoints, style); }
    [[nodiscard]] FontOptions withStyle (int styleFlags) const noexcept { return FontOptions (height, styleFlags); }

    float getHeight() const noexcept { return height; }
    int getStyleFlags() const noexcept { return style; }

    // [message thread] The font: default sans-serif typeface at this height and style.
    juce::Font toFont() const { return juce::Font (height, style); }

    // Lets `juce::Font (FontOptions (h, flags))` read as it does with the newer JUCE.
    operator juce::Font() const { return toFont(); }

private:
    float height = 15.0f;
    int style = juce::Font::plain;
};

} // namespace Karvo::Pelorin
