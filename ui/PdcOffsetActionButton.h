#pragma once

// The small text buttons of the delay-compensation popover ("Set to Estimate", "Reset").

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class PdcOffsetActionButton : public juce::Button
{
public:
    // [message thread] The owner gives the button its text and onClick.
    explicit PdcOffsetActionButton (const juce::String& componentName);
    ~PdcOffsetActionButton() override;

    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PdcOffsetActionButton)
};

} // namespace Karvo::Pelorin
