#pragma once

// The "BROWSER" button under the rig that expands or collapses the tone browser; its
// chevron points up while the browser is expanded.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class BrowserExpansionButton : public juce::Button
{
public:
    // [message thread] Named "Browser", expanded at first.
    BrowserExpansionButton();
    ~BrowserExpansionButton() override;

    // [message thread] Repaints when the state changes.
    void setExpanded (bool shouldBeExpanded);
    bool isExpanded() const noexcept { return expanded; }

    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    bool expanded = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserExpansionButton)
};

} // namespace Karvo::Pelorin
