#pragma once

// The themed look of every alert window of the program: AmpLookAndFeel hands the
// building of alert windows to one shared look-and-feel that builds the window in the
// theme's colours, adds the buttons with their keyboard shortcuts, places them at its own
// height and paints the box (shadow, gradient, sheen, outline, icon and text). Colours
// follow darkAppearanceActive at every call, so an open alert takes a new theme at its
// next paint.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

// [message thread] The shared themed alert look-and-feel (built on first use).
juce::LookAndFeel_V4& getThemedAlertLookAndFeel();

// [message thread] Sets the theme's button colours on every text button among the
// window's children; other children are left alone.
void applyAlertButtonColours (juce::Component& alertWindow);

// [message thread] An alert icon in `area`: an orange rounded triangle with "!" for a
// warning, a blue circle with "i" for information and with "?" for anything else.
void drawAlertIcon (juce::Graphics& g, juce::MessageBoxIconType iconType, juce::Rectangle<float> area);

// [any thread] The top of the buttons of an alert window of the given height.
int getAlertButtonTop (int windowHeight);

} // namespace Karvo::Pelorin
