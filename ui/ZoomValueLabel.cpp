/*
 * Holds the zoom as a factor and shows it as a percentage. A press starts a timer whose callback
 * opens the menu, and a second press stops it and opens the text editor. Menu choices and typed
 * text both pass through setZoom, which limits the value, and then report, which tells the owner.
 */
#include "ZoomValueLabel.h"

#include "ui/FieldEditorStyle.h"
#include "ui/NumericText.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

ZoomValueLabel::ZoomValueLabel() : juce::Label ({}, {})
{
    // Editing starts on a double click, not a single one, and losing the focus keeps the typed
    // text instead of discarding it.
    setEditable (false, true, false);
    setJustificationType (juce::Justification::centredLeft);
    setFont (Theme::makeFont (2, 0));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The label copies its explicit colours to the text editor it creates.
    setColour (juce::TextEditor::textColourId, Theme::text.get());
    setColour (juce::TextEditor::backgroundColourId, Theme::field.get());
    setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent.get());
    setColour (juce::CaretComponent::caretColourId, Theme::accent.get());
    setZoom (1.0);
}

ZoomValueLabel::~ZoomValueLabel()
{
    stopTimer();
    onZoomChanged = nullptr;
}

void ZoomValueLabel::setZoom (double z)
{
    zoom = z < 0.5 ? 0.5 : juce::jmin (z, 4.0);
    // The zoom is stored even during editing; only the text is left alone, so the user's typing is
    // not overwritten.
    if (! isBeingEdited())
        setText (juce::String (juce::roundToInt (zoom * 100.0)) + "%", juce::dontSendNotification);
}

void ZoomValueLabel::report()
{
    if (onZoomChanged)
        onZoomChanged (zoom);
    repaint();
}

juce::PopupMenu ZoomValueLabel::createZoomMenu()
{
    juce::PopupMenu menu;
    // The menu does not own this look-and-feel, which is a member of the label.
    menu.setLookAndFeel (&menuLookAndFeel);
    const auto percent = juce::roundToInt (zoom * 100.0);
    // Each item's id is its percentage, so a step must never equal customItemId or 0. A zoom
    // between steps, such as 1.1, ticks nothing.
    for (int step : { 75, 100, 125, 150, 200 })
        menu.addItem (step, juce::String (step) + "%", true, percent == step);
    menu.addSeparator();
    menu.addItem (customItemId, "Custom", true, false);
    return menu;
}

void ZoomValueLabel::showZoomMenu()
{
    // The menu outlives this call, and the label may be deleted before a choice arrives.
    juce::Component::SafePointer<ZoomValueLabel> safeThis (this);
    createZoomMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                    [safeThis] (int result)
                                    {
                                        if (safeThis != nullptr)
                                            safeThis->handleZoomMenuResult (result);
                                    });
}

void ZoomValueLabel::handleZoomMenuResult (int itemId)
{
    // JUCE reports 0 when the menu is dismissed without a choice.
    if (itemId == 0)
        return;
    if (itemId == customItemId)
    {
        stopTimer();
        showEditor();
        return;
    }
    setZoom (itemId / 100.0);
    report();
}

void ZoomValueLabel::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ZoomValueLabel::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void ZoomValueLabel::mouseDown (const juce::MouseEvent& event)
{
    if (event.getNumberOfClicks() >= 2)
    {
        // The first press left the timer running; without this the menu would open over the
        // editor.
        stopTimer();
        showEditor();
        return;
    }
    startTimer (menuDelayMs);
}

void ZoomValueLabel::mouseDoubleClick (const juce::MouseEvent&)
{
    stopTimer();
    showEditor();
}

void ZoomValueLabel::timerCallback()
{
    // JUCE timers repeat, so without this the menu would open again every 180 ms.
    stopTimer();
    showZoomMenu();
}

bool ZoomValueLabel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey && keyboardNavigationActive)
    {
        showZoomMenu();
        return true;
    }
    return false;
}

void ZoomValueLabel::editorShown (juce::TextEditor* editor)
{
    // Four characters are enough for the largest value, "400%".
    editor->setInputRestrictions (4, "0123456789%");
    styleFieldEditor (*editor, juce::Justification::centredLeft);
}

void ZoomValueLabel::textWasEdited()
{
    auto value = parseNumericPrefix (getText()).replaceCharacter (',', '.').getDoubleValue();
    // Written as a negation so that NaN is caught too; zero or unreadable text becomes 100%.
    if (! (value > 0.0))
        value = 100.0;
    // Values up to 4 are factors and larger ones percentages: 4 means 400%, 150 means 1.5, and 5
    // becomes 0.05, which is then raised to 0.5.
    if (value > 4.0)
        value /= 100.0; // a percentage
    setZoom (juce::jlimit (0.5, 4.0, value));
    report();
}

void ZoomValueLabel::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f));
    const bool active = isMouseOverOrDragging() || isBeingEdited() || hasKeyboardFocus (false);

    g.setColour (active ? Theme::raisedField.get() : Theme::field.get());
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (active ? Theme::accent.get() : Theme::idleOutline.get());
    g.drawRoundedRectangle (r, 4.0f, active ? 1.35f : 1.0f);

    const auto inner = juce::jmax (width - 16.0f, 0.0f);
    // The chevron takes up to 13 pixels from the right of the text area: at width 70 the text gets
    // 41 and the chevron is centred at x = 55.5.
    const auto cw = juce::jmin (inner, 13.0f);
    g.setColour (Theme::text.get());
    g.setFont (Theme::makeFont (2, 0));
    g.drawFittedText (getText(), juce::Rectangle<float> (8.0f, -1.0f, inner - cw, juce::jmax (height, 0.0f)).toNearestInt(),
                      juce::Justification::centredLeft, 1);

    const auto x = inner - cw + 8.0f + cw / 2.0f, y = juce::jmax (height, 0.0f) / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (x - 4.5f, y - 2.0f);
    chevron.lineTo (x, y + 2.8f);
    chevron.lineTo (x + 4.5f, y - 2.0f);
    g.setColour (Theme::highlight.get().withAlpha ((juce::uint8) (active ? 0xF2 : 0xA8)));
    g.strokePath (chevron, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    Theme::paintFocusOutline (g, r, 5.0f, hasKeyboardFocus (false));
}

} // namespace Karvo::Pelorin
