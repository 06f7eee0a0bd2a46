#pragma once

// The star toggle that marks a tone as a favourite: filled when on, outlined when off.
// A non-interactive star (favouriting not possible) takes no focus, shows the default
// cursor and draws dimmed while off; it still receives clicks, which its owner ignores.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class FavoriteStarButton : public juce::ToggleButton
{
public:
    // [message thread] A click toggles it.
    FavoriteStarButton();
    ~FavoriteStarButton() override;

    // [message thread] Also whether it wants focus and which cursor it shows.
    void setInteractive (bool shouldBeInteractive);
    bool isInteractive() const noexcept { return interactive; }

    // [any thread] The star's ten points for a button of the given size.
    static juce::Path makeStar (float width, float height);
    // [message thread] The outline colour for the state (after the dimming).
    juce::Colour getOutlineColour() const;

    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    bool interactive = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavoriteStarButton)
};

} // namespace Karvo::Pelorin
