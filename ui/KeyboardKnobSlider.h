#pragma once

// The rotary slider of a rig knob. During keyboard navigation the arrow keys step its
// value (1, 10 with Shift, a tenth with Alt) and Return opens its readout's text field;
// while it has focus its readout keeps showing the value. Outside keyboard navigation it
// consumes no arrow key. Each step is one change gesture on an attached parameter.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class KnobReadoutLabel;

class KeyboardKnobSlider : public juce::Slider
{
public:
    // [message thread] Wants keyboard focus and takes it when clicked.
    KeyboardKnobSlider();
    ~KeyboardKnobSlider() override;

    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    // The readout under the knob (not owned); set by the editor.
    KnobReadoutLabel* readout = nullptr;

private:
    void holdReadout();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardKnobSlider)
};

} // namespace Karvo::Pelorin
