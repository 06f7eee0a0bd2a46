#include "FieldEditorStyle.h"

#include "ui/Theme.h"

namespace Karvo::Pelorin
{

void styleFieldEditor (juce::TextEditor& editor, juce::Justification justification)
{
    editor.setJustification (justification);
    editor.setColour (juce::TextEditor::textColourId, Theme::text.get());
    editor.setColour (juce::TextEditor::highlightedTextColourId, Theme::text.get());
    editor.setColour (juce::TextEditor::highlightColourId, Theme::pick (0x57FF941F, 0x33C86400));
    editor.selectAll();
}

} // namespace Karvo::Pelorin
