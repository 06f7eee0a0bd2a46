#pragma once

// The look of the audio settings overlay and of JUCE's device selector inside it: flat
// rounded fields, buttons, tick boxes and level meter in the editor's palette, on JUCE's
// plain V3 drawing for everything else. The palette's colours are set as the look's
// defaults by applyTheme, which the overlay calls whenever it restyles. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class AudioSettingsLookAndFeel : public juce::LookAndFeel_V3
{
public:
    // [message thread] Starts in the active theme.
    AudioSettingsLookAndFeel();
    ~AudioSettingsLookAndFeel() override = default;

    // [message thread] Sets the default colours of the dark or the bright theme.
    void applyTheme (bool dark);

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool highlighted,
                               bool down) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                      bool enabled, bool highlighted, bool down) override;
    void drawLevelMeter (juce::Graphics& g, int width, int height, float level) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsLookAndFeel)
};

} // namespace Karvo::Pelorin
