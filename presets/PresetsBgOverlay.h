#pragma once

// The dimming layer under the preset browser; a click on it closes the browser.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace BrixPresetMenu
{

class PresetsBgOverlay : public juce::Component
{
public:
    ~PresetsBgOverlay() override;

    std::function<void()> onClick;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
};

} // namespace BrixPresetMenu
