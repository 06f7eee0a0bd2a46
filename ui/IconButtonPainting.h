#pragma once

// The painters that the gear and tuning-fork buttons share: a raised rounded background
// and an icon drawing that takes bright-theme colours. Both paint into a size whose origin
// is (2, 2); the buttons pass their size less 4 pixels.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

// [message thread] `active` lights the border and the face (the tuner button while open).
void drawIconButtonBackground (juce::Graphics& g, bool highlighted, bool down, bool active, juce::Rectangle<float> size);

// [message thread] Draws the icon left-aligned and vertically centred inside the size
// reduced by `inset`; in the bright theme the icon's light and orange fills are swapped
// for the bright text and accent colours. Nothing for a null drawable.
void drawIconDrawable (juce::Graphics& g, const juce::Drawable* drawable, bool enabled, juce::Rectangle<float> size, float inset);

} // namespace Karvo::Pelorin
