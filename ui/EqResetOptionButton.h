#pragma once

// One row of the EQ-reset popover with its tick box. The tick (`selected`) is set by the
// popover and is separate from the button's toggle state.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class EqResetOptionButton : public juce::Button
{
public:
    // [message thread] The text is both the name and the row's text.
    explicit EqResetOptionButton (const juce::String& text);
    ~EqResetOptionButton() override;

    // [message thread] Repaints when the tick changes.
    void setSelected (bool shouldBeSelected);

    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqResetOptionButton)
};

} // namespace Karvo::Pelorin
