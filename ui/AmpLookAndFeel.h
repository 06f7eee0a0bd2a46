#pragma once

// The look-and-feel of the whole editor: scrollbars, text buttons (image skins, or a flat
// muted style), toggle buttons drawn as sliding switches, rotary knobs drawn from the skin
// images, the slider text box, and alert windows, which it hands to the themed alert
// look-and-feel. Everything else is juce::LookAndFeel_V4's. It has no state: every paint
// reads darkAppearanceActive and the component's properties afresh.
//
// Controls pick drawing variants through component properties:
// "browserMutedButton" (bool) flat muted button; "toggleLabelLeftAligned" (bool) toggle
// label on the left; "bipolarKnob" (bool) value arc from the value 0; "invertedKnobFill"
// (bool) value arc from the maximum; "knobFillColour" (ARGB in a 64-bit integer, alpha 0
// meaning the accent) colour of the arcs and pointer.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class AmpLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AmpLookAndFeel() = default;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 10; }
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // Where a toggle button's switch and label lie (what drawToggleButton paints).
    struct ToggleLayout
    {
        juce::Rectangle<float> switchArea;
        juce::Rectangle<float> switchBounds;
        juce::Rectangle<float> labelArea;
    };
    // [any thread]
    static ToggleLayout getToggleLayout (float width, float height, bool hasText);

    // Where a knob is drawn within a slider area: its left, top and size in pixels.
    struct KnobGeometry
    {
        float x = 0.0f, y = 0.0f, size = 1.0f;
    };
    // [message thread] Reads the theme (the knob is a pixel larger in the bright theme).
    static KnobGeometry getKnobGeometry (int x, int y, int width, int height);

    // [any thread] The nine-slice corner of a text button skin along a side of `length`.
    static int getButtonSkinCorner (float length);
};

// [message thread] The process-wide instance (built on first use, destroyed at exit),
// which the rig editor installs as the default look-and-feel.
AmpLookAndFeel& getSharedAmpLookAndFeel();

} // namespace Karvo::Pelorin
