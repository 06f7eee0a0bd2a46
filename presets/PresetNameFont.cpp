/*
 * Supplies the preset name's font from embedded data and shrinks a copy of it to fit a width.
 */
#include "presets/PresetNameFont.h"

#include "PresetFontData.h"

namespace BrixPresetMenu::PresetNameFont
{

juce::Font get()
{
    // If the embedded typeface cannot be created, the default font stands in at the same height.
    static const juce::Font font = [] {
        const auto typeface = juce::Typeface::createSystemTypefaceFor (PresetFontData::DejaVuSans_ttf,
                                                                       (size_t) PresetFontData::DejaVuSans_ttfSize);
        return typeface != nullptr ? juce::Font (typeface).withHeight (defaultHeight) : juce::Font (defaultHeight);
    }();

    return font;
}

FittedName fitToWidth (juce::Font font, const juce::String& name, float limit)
{
    if (limit <= 0.0f)
        return { font, false };

    float height = font.getHeight();

    // A step is taken only if its result stays at or above the minimum: 9.05 is not lowered to
    // 8.95.
    while (font.getStringWidthFloat (name) > limit && height - 0.1f >= minimumHeight)
    {
        height -= 0.1f;
        font.setHeight (height);
    }

    return { font, font.getStringWidthFloat (name) <= limit };
}

} // namespace BrixPresetMenu::PresetNameFont
