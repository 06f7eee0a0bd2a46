#pragma once

// The label under a rig knob. At rest it shows the knob's name; while the user hovers
// over, drags or keyboard-focuses the knob it shows the knob's value text, which stays for
// 1 s after the interaction ends and then fades out over 2 s, after which the name returns.
// Clicking the value (or Return on the knob) opens a text field whose value goes through
// the slider's own text conversion (for a parameter knob, the parameter's) and is set as
// one change gesture.
//
// States: at rest (alpha 0, name, timer stopped); held (alpha 1, a hold flag or the open
// editor, 16 ms timer running); lingering (no hold, alpha 1 for 1000 ms); fading (alpha
// falling linearly to 0 over 2000 ms).

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class KnobReadoutLabel : public juce::Label,
                         private juce::Slider::Listener,
                         private juce::Timer
{
public:
    static constexpr int tickIntervalMs = 16;
    static constexpr double lingerMs = 1000.0;
    static constexpr double fadeMs = 2000.0;

    // [message thread] Shows nothing until attached.
    KnobReadoutLabel();
    ~KnobReadoutLabel() override;

    // [message thread] Reads `slider` from now on (leaving the previous one) and shows `name`.
    void attachToSlider (juce::Slider& slider, juce::String name);
    // [message thread] The slider's text for its value; shown at once while the value shows.
    void refreshValueText();
    // [message thread] Shows the value at full strength and holds the countdown.
    void showValue();
    // [message thread] Shows the value at full strength and starts the countdown now.
    void startFade();

    // [message thread] The countdown step: what each 16 ms tick does, given the time.
    void tick (double nowMs);

    float getAlpha() const noexcept { return alpha; }
    const juce::String& getValueText() const noexcept { return valueText; }
    const juce::String& getLabelText() const noexcept { return labelText; }
    bool isTicking() const { return isTimerRunning(); }

    // Set by the knob while it has keyboard focus, steps from the keyboard or opened the
    // editor; cleared when it loses focus.
    bool keyboardHold = false;
    bool hoverSlider = false;
    bool hoverLabel = false;
    bool draggingSlider = false;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

protected:
    void textWasEdited() override;
    void editorShown (juce::TextEditor*) override;
    // JUCE leaves the editor open when it loses the focus to a dialog; the next tick after
    // the dialog has gone closes it as a loss of focus would (keeping the typed text).
    void textEditorFocusLost (juce::TextEditor&) override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback() override;
    void detach();
    bool isFromSlider (const juce::MouseEvent&) const;
    bool held() const;

    juce::Slider* slider = nullptr;
    juce::String labelText;
    juce::String valueText;
    double fadeStartMs = 0.0;
    float alpha = 0.0f;
    bool editorLeftOpenByDialog = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobReadoutLabel)
};

} // namespace Karvo::Pelorin
