/*
 * Swaps a knob's name for its value text while the knob is in use, then fades back to the name.
 * Mouse events from the slider and from the label reach the same handlers, which set the hover and
 * drag flags. The tick reads those flags through held() and either pins alpha at 1 or advances the
 * fade. showValue starts the timer, and the tick stops it once alpha reaches 0. Painting uses
 * alpha and the two cached strings, while the label's own text is what the editor opens with.
 */
#include "KnobReadoutLabel.h"

#include "ui/FieldEditorStyle.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

KnobReadoutLabel::KnobReadoutLabel() : juce::Label ({}, {})
{
    // The label never opens its editor by itself on a click; mouseDown does so, and only while the
    // value shows.
    setEditable (false, false, false);
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::textColourId, Theme::text.get());
    // The label copies its explicit colours to the text editor it creates.
    setColour (juce::TextEditor::textColourId, Theme::text.get());
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::CaretComponent::caretColourId, Theme::accent.get());
}

KnobReadoutLabel::~KnobReadoutLabel()
{
    stopTimer();
    detach();
}

// Calls into the slider, so an attached slider must still exist when the label is destroyed or
// attached elsewhere.
void KnobReadoutLabel::detach()
{
    if (slider != nullptr)
    {
        slider->removeListener (this);
        slider->removeMouseListener (this);
        slider = nullptr;
    }
}

void KnobReadoutLabel::attachToSlider (juce::Slider& newSlider, juce::String name)
{
    detach();
    slider = &newSlider;
    labelText = std::move (name);
    setText (labelText, juce::dontSendNotification);
    refreshValueText();
    slider->addListener (this);
    // With false, events on the slider's child components are not delivered, which matches the
    // exact comparison in isFromSlider.
    slider->addMouseListener (this, false);
}

void KnobReadoutLabel::refreshValueText()
{
    if (slider == nullptr)
        return;
    valueText = slider->getTextFromValue (slider->getValue());
    // At rest only valueText changes, so automation moving the slider does not replace the name.
    if (alpha > 0.0f || isBeingEdited())
        setText (valueText, juce::dontSendNotification);
}

void KnobReadoutLabel::showValue()
{
    refreshValueText();
    alpha = 1.0f;
    // Zero means that no countdown is running; the first tick that finds no hold stamps its own
    // time there.
    fadeStartMs = 0.0;
    if (! isTimerRunning())
        startTimer (tickIntervalMs);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    repaint();
}

void KnobReadoutLabel::startFade()
{
    showValue();
    // Stamped after showValue, which clears the start time and makes sure the timer runs.
    fadeStartMs = juce::Time::getMillisecondCounterHiRes();
}

bool KnobReadoutLabel::isFromSlider (const juce::MouseEvent& event) const
{
    return slider != nullptr && event.eventComponent == slider;
}

bool KnobReadoutLabel::held() const
{
    return hoverSlider || hoverLabel || draggingSlider || keyboardHold || isBeingEdited();
}

// Entering the label counts only while the value is visible, so a resting name does not react to
// the pointer. Entering the slider brings the value up from any state.
void KnobReadoutLabel::mouseEnter (const juce::MouseEvent& event)
{
    if (isFromSlider (event))
    {
        hoverSlider = true;
        showValue();
    }
    else if (event.eventComponent == this && (alpha > 0.0f || isBeingEdited()))
    {
        hoverLabel = true;
        showValue();
    }
}

void KnobReadoutLabel::mouseExit (const juce::MouseEvent& event)
{
    if (isFromSlider (event))
    {
        hoverSlider = false;
        // When the pointer moves from the knob onto the label, this countdown starts and the
        // label's mouseEnter cancels it. A keyboard hold needs no test here either, since the next
        // tick sees held() and resets the countdown.
        if (! draggingSlider && ! hoverLabel)
            startFade();
    }
    else if (event.eventComponent == this)
    {
        hoverLabel = false;
        if (! draggingSlider && ! hoverSlider && ! isBeingEdited())
            startFade();
    }
}

void KnobReadoutLabel::mouseDown (const juce::MouseEvent& event)
{
    if (isFromSlider (event))
    {
        draggingSlider = true;
        showValue();
    }
    else if (event.eventComponent == this && (alpha > 0.0f || isBeingEdited()))
    {
        hoverLabel = true;
        showValue();
        setText (valueText, juce::dontSendNotification);
        showEditor();
    }
}

void KnobReadoutLabel::mouseDrag (const juce::MouseEvent& event)
{
    if (isFromSlider (event))
    {
        draggingSlider = true;
        showValue();
    }
}

void KnobReadoutLabel::mouseUp (const juce::MouseEvent& event)
{
    if (isFromSlider (event))
    {
        draggingSlider = false;
        // With the pointer still over the knob the hover flag keeps the value up, and the later
        // mouseExit starts the fade.
        if (! hoverSlider && ! hoverLabel)
            startFade();
    }
}

void KnobReadoutLabel::sliderValueChanged (juce::Slider* changed)
{
    if (changed != slider)
        return;
    refreshValueText();
    if (alpha > 0.0f)
        repaint();
}

void KnobReadoutLabel::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes());
}

void KnobReadoutLabel::tick (double nowMs)
{
    // Holds that outlived what they stand for end here, so the name comes back: a focus
    // hold whose knob has lost the focus, and an editor a dialog left open without the
    // focus once the dialog has gone (nothing would give the editor the focus back).
    if (keyboardHold && slider != nullptr && ! slider->hasKeyboardFocus (true))
        keyboardHold = false;

    if (editorLeftOpenByDialog)
    {
        auto* editor = getCurrentTextEditor();

        if (editor == nullptr || editor->hasKeyboardFocus (true))
        {
            editorLeftOpenByDialog = false;
        }
        else if (! isCurrentlyBlockedByAnotherModalComponent())
        {
            editorLeftOpenByDialog = false;
            // Passing false keeps the contents: the label takes the typed text and, if it changed,
            // calls textWasEdited. Closing before the held() test below lets the same tick treat
            // the field as gone.
            hideEditor (false);
        }
    }

    if (held())
    {
        alpha = 1.0f;
        fadeStartMs = 0.0;
    }
    else
    {
        if (fadeStartMs <= 0.0)
            fadeStartMs = nowMs;
        // For example, 1500 ms after the start f is (1500 - 1000) / 2000 = 0.25 and alpha 0.75; at
        // 3000 ms f reaches 1 and the name returns.
        const auto elapsed = nowMs - fadeStartMs;
        if (elapsed <= lingerMs)
        {
            alpha = 1.0f;
        }
        else
        {
            const auto f = (elapsed - lingerMs) / fadeMs;
            if (f >= 1.0)
            {
                alpha = 0.0f;
                fadeStartMs = 0.0;
                stopTimer();
                setText (labelText, juce::dontSendNotification);
                setMouseCursor (juce::MouseCursor::NormalCursor);
            }
            else
            {
                alpha = (float) (1.0 - f);
            }
        }
    }
    repaint();
}

void KnobReadoutLabel::textEditorFocusLost (juce::TextEditor& editor)
{
    // The base class closes the editor on an ordinary loss of focus, so it has to run first: an
    // editor still open afterwards is one that a modal component kept open.
    juce::Label::textEditorFocusLost (editor);
    editorLeftOpenByDialog = isBeingEdited();
}

void KnobReadoutLabel::editorShown (juce::TextEditor* editor)
{
    editorLeftOpenByDialog = false;
    const auto font = getFont();
    // Text already in the editor needs applyFontToAllText, while setFont covers what is typed
    // later. A 20 px label font gives 17.6 px, and a 9 px one gives 7.92, raised to 8.
    editor->applyFontToAllText (font.withHeight (juce::jmax (0.88f * font.getHeight(), 8.0f)));
    editor->setFont (font.withHeight (juce::jmax (0.88f * font.getHeight(), 8.0f)));
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::CaretComponent::caretColourId, Theme::accent.get());
    styleFieldEditor (*editor, juce::Justification::centred);
}

void KnobReadoutLabel::textWasEdited()
{
    if (slider != nullptr)
    {
        // One change gesture on an attached parameter, as a drag would be.
        const juce::Slider::ScopedDragNotification gesture (*slider);
        slider->setValue (slider->getValueFromText (getText()), juce::sendNotificationSync);
    }
    // Reads the text back from the slider, so the label shows the value the slider accepted: 15
    // typed into a range ending at 10 shows as 10.
    refreshValueText();
    setText (valueText, juce::dontSendNotification);
    startFade();
}

void KnobReadoutLabel::paint (juce::Graphics& g)
{
    if (isBeingEdited())
        return;

    if (alpha > 0.0f)
    {
        // The cast selects the 0 to 255 overload of withAlpha, not the 0 to 1 float one; alpha
        // 0.75 becomes 191.
        const auto a = alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);
        g.setColour (Theme::text.get().withAlpha ((juce::uint8) a));
        g.setFont (Theme::makeFont (1, juce::Font::bold));
        g.drawFittedText (valueText, { 4, 0, juce::jmax (getWidth() - 8, 0), juce::jmax (getHeight(), 0) }, juce::Justification::centred, 1);
        return;
    }

    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (getFont());
    g.drawFittedText (labelText, getLocalBounds(), juce::Justification::centred, 1);
}

} // namespace Karvo::Pelorin
