#pragma once

// The "X" that closes the tuner panel.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Tuner
{

class CloseButton : public juce::Button
{
public:
    // [message thread] Named and tooltipped "Close".
    CloseButton();
    ~CloseButton() override;

    // [message thread] Repaints when the variant changes.
    void setLightAppearance (bool light);
    bool isLightAppearance() const noexcept { return lightAppearance; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    bool lightAppearance = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseButton)
};

} // namespace Karvo::Tuner
