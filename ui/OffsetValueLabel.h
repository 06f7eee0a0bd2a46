#pragma once

// The delay-compensation value of one slot, in whole samples 0..50000, edited through the
// slot's host parameter: dragged (one sample per pixel, right and up increase), typed
// after a double click (or Return during keyboard navigation), or set whole from outside.
// Each edit is one change gesture on the parameter (begin, set, end) followed by
// onGestureEnd; the destructor ends a gesture still open.
//
// The label only edits the parameter. What an offset does to the reported latency is the
// rig's rule, applied when the rig sees the parameter change.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Karvo::Pelorin
{

class OffsetValueLabel : public juce::Label
{
public:
    static constexpr int maximumOffsetSamples = 50000;

    // [message thread] Shows "0 samples".
    OffsetValueLabel();
    ~OffsetValueLabel() override;

    // [message thread] Stores the value limited to 0..50000 and shows it, unless the text
    // editor is open.
    void setOffsetSamples (int samples);
    int getOffsetSamples() const noexcept { return offsetSamples; }

    // [message thread] One complete edit from outside the mouse (the popover's buttons).
    void applyOffsetSamples (int samples);

    // [message thread] The colours the label hands its text editor, for the current theme.
    void applyEditorColours();

    bool isGestureActive() const noexcept { return gestureActive; }

    // The slot's offset parameter (not owned); null when the tree has none.
    juce::RangedAudioParameter* parameter = nullptr;
    // Receives the value instead of the parameter when there is none.
    std::function<void (int)> onValueChange;
    // Called after each edit gesture ends.
    std::function<void()> onGestureEnd;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    // It draws the focus ring itself: a change of focus repaints it.
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

protected:
    void textWasEdited() override;
    void editorShown (juce::TextEditor*) override;

private:
    void beginGesture();
    void endGesture();
    void writeValue (int samples);

    int offsetSamples = 0;
    int dragStartSamples = 0;
    bool gestureActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OffsetValueLabel)
};

} // namespace Karvo::Pelorin
