#pragma once

// How the number fields (zoom, offset, knob readout) dress the text editor they open: text
// in the theme's text colour over an accent selection, everything selected so that typing
// replaces the value.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

// [message thread] Text and selection colours of the theme, then select all.
void styleFieldEditor (juce::TextEditor& editor, juce::Justification justification);

} // namespace Karvo::Pelorin
