#pragma once

// Drawings and recoloured copies of them, shared by the controls that draw the theme's
// SVG icons.

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace Karvo::Pelorin
{

// [message thread] The drawing of a compiled-in resource; null when it is missing or does
// not parse.
inline std::unique_ptr<juce::Drawable> makeThemeDrawable (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

// [message thread] A copy of `drawable` with each listed colour replaced by its partner.
inline std::unique_ptr<juce::Drawable> recolouredCopy (const juce::Drawable& drawable,
                                                       std::initializer_list<std::pair<juce::uint32, juce::Colour>> replacements)
{
    auto copy = drawable.createCopy();
    for (const auto& [from, to] : replacements)
        copy->replaceColour (juce::Colour (from), to);
    return copy;
}

} // namespace Karvo::Pelorin
