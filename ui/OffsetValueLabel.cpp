/*
 * Brings dragging, typing and outside edits to one path: beginGesture, writeValue, endGesture. The
 * flag gestureActive keeps the host's begin and end calls paired. A drag opens its gesture on the
 * first move and mouseUp closes it, while the other edits open and close theirs within one call.
 * writeValue sends the number out and then updates the label itself, so the display does not wait
 * for the owner to hand the value back.
 */
#include "OffsetValueLabel.h"

#include "ui/FieldEditorStyle.h"
#include "ui/NumericText.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

OffsetValueLabel::OffsetValueLabel() : juce::Label ({}, {})
{
    // Editing starts on a double click only, which leaves the single press free for dragging. The
    // last argument keeps typed text when the editor loses focus.
    setEditable (false, true, false);
    setJustificationType (juce::Justification::centredLeft);
    setFont (Theme::makeFont (2, 0));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    applyEditorColours();
    setOffsetSamples (0);
}

OffsetValueLabel::~OffsetValueLabel()
{
    endGesture();
}

void OffsetValueLabel::applyEditorColours()
{
    // The label copies its explicit colours to the text editor it creates.
    setColour (juce::TextEditor::textColourId, Theme::text.get());
    setColour (juce::TextEditor::backgroundColourId, Theme::field.get());
    setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent.get());
    setColour (juce::CaretComponent::caretColourId, Theme::accent.get());
}

void OffsetValueLabel::setOffsetSamples (int samples)
{
    offsetSamples = juce::jlimit (0, maximumOffsetSamples, samples);
    // The number is stored even while the editor is open; only the text waits, because setText
    // would close the editor and discard what is being typed.
    if (! isBeingEdited())
        setText (juce::String (offsetSamples) + " samples", juce::dontSendNotification);
}

void OffsetValueLabel::beginGesture()
{
    // mouseDrag calls this on every move, and only the first call may reach the host.
    if (gestureActive)
        return;
    if (parameter != nullptr)
        parameter->beginChangeGesture();
    gestureActive = true;
}

void OffsetValueLabel::endGesture()
{
    if (! gestureActive)
        return;
    if (parameter != nullptr)
        parameter->endChangeGesture();
    // Cleared before the callback, so onGestureEnd already sees the gesture as closed and a nested
    // endGesture returns at once.
    gestureActive = false;
    if (onGestureEnd)
        onGestureEnd();
    repaint();
}

void OffsetValueLabel::writeValue (int samples)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) samples));
    else if (onValueChange)
        onValueChange (samples);
    setOffsetSamples (samples);
}

void OffsetValueLabel::applyOffsetSamples (int samples)
{
    beginGesture();
    writeValue (juce::jmin (samples, maximumOffsetSamples));
    repaint();
    endGesture();
}

void OffsetValueLabel::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void OffsetValueLabel::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void OffsetValueLabel::mouseDown (const juce::MouseEvent&)
{
    // Opens no gesture, so a plain click sends nothing to the host.
    dragStartSamples = offsetSamples;
}

void OffsetValueLabel::mouseDrag (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown())
        return;
    beginGesture();
    const auto offset = event.getOffsetFromDragStart();
    // Screen y grows downwards, hence the minus: from 100, moving 30 right and 20 up gives 100 +
    // 30 + 20 = 150. Counting from the value at the press, not from the last move, brings the
    // value back when the mouse returns, even after it has hit a limit.
    writeValue (juce::jlimit (0, maximumOffsetSamples, dragStartSamples + offset.x - offset.y));
    repaint();
}

void OffsetValueLabel::mouseUp (const juce::MouseEvent& event)
{
    juce::Label::mouseUp (event);
    endGesture();
}

bool OffsetValueLabel::keyPressed (const juce::KeyPress& key)
{
    // In other cases Return is left unconsumed, so it can travel on to the parent components.
    if (key.getKeyCode() == juce::KeyPress::returnKey && keyboardNavigationActive)
    {
        showEditor();
        return true;
    }
    return false;
}

void OffsetValueLabel::editorShown (juce::TextEditor* editor)
{
    // Eight digits at most, so the largest entry, 99999999, still fits an int.
    editor->setInputRestrictions (8, "0123456789");
    styleFieldEditor (*editor, juce::Justification::centredLeft);
}

void OffsetValueLabel::textWasEdited()
{
    beginGesture();
    // The text may still carry its unit: "1200 samples" is read as 1200. An emptied field gives 0,
    // and 60000 is limited to 50000.
    const auto typed = juce::roundToInt (parseNumericPrefix (getText()).getDoubleValue());
    writeValue (juce::jlimit (0, maximumOffsetSamples, typed));
    repaint();
    endGesture();
}

void OffsetValueLabel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
    const bool active = isMouseOverOrDragging() || gestureActive || isBeingEdited() || hasKeyboardFocus (false);

    g.setColour (active ? Theme::raisedField.get() : Theme::field.get());
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (active ? Theme::accent.get() : Theme::idleOutline.get());
    g.drawRoundedRectangle (r, 4.0f, active ? 1.35f : 1.0f);

    g.setColour (Theme::text.get());
    g.setFont (Theme::makeFont (2, 0));
    g.drawFittedText (getText(), juce::Rectangle<float> (8.0f, -1.0f, juce::jmax (juce::jmax (w - 16.0f, 0.0f) - 10.0f, 0.0f), h).toNearestInt(),
                      juce::Justification::centredLeft, 1);

    g.setColour (Theme::highlight.get().withAlpha ((juce::uint8) (active ? 0xF2 : 0x9E)));
    const auto left = w - juce::jmin (w, 12.0f) + 1.5f, right = w - 3.5f;
    for (float y : { h / 2.0f - 5.0f, h / 2.0f, h / 2.0f + 5.0f })
        g.fillRect (juce::Rectangle<float> (left, y - 0.5f, juce::jmax (right - left, 0.0f), 1.0f));

    Theme::paintFocusOutline (g, r, 5.0f, hasKeyboardFocus (false));
}

} // namespace Karvo::Pelorin
