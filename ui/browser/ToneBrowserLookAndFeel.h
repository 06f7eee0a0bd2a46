#pragma once

// The look of the tone browser's menus and lists. For now only its shape exists: the zoom
// field of the editor header shows its popup menu with it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin::ToneBrowser
{

class ToneBrowserLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ToneBrowserLookAndFeel() = default;
};

} // namespace Karvo::Pelorin::ToneBrowser
