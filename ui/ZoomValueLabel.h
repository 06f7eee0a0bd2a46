#pragma once

// The zoom field of the editor header: shows the editor zoom as a percentage. A single
// click opens a menu of zoom steps 180 ms after the press (a second press within that time
// opens the text editor instead), a double click lets the user type a zoom. It reports a
// new zoom only through onZoomChanged and shows whatever zoom the editor applies back
// through setZoom.

#include "ui/ToneBrowserLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Karvo::Pelorin
{

class ZoomValueLabel : public juce::Label,
                       private juce::Timer
{
public:
    static constexpr int menuDelayMs = 180;
    static constexpr int customItemId = 1;

    // [message thread] Shows 100%.
    ZoomValueLabel();
    ~ZoomValueLabel() override;

    // [message thread] Stores the zoom limited to 0.5..4 and shows it (unless the text
    // editor is open); does not call onZoomChanged.
    void setZoom (double zoom);
    double getZoom() const noexcept { return zoom; }

    // [message thread] Opens the zoom menu asynchronously.
    void showZoomMenu();
    // [message thread] The menu's items, the current step ticked.
    juce::PopupMenu createZoomMenu();
    // [message thread] What a menu choice does: 0 nothing, "Custom" opens the editor, a
    // step sets and reports its zoom.
    void handleZoomMenuResult (int itemId);

    // [message thread] True while the menu timer runs (a single click is pending).
    bool isMenuPending() const { return isTimerRunning(); }

    // Called with the new zoom after a menu choice or a typed value.
    std::function<void (double)> onZoomChanged;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    // It draws the focus ring itself: a change of focus repaints it.
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    // Tab moves on in the order of the component that holds the label: an editable
    // juce::Label makes itself a focus container whose traverser walks every focusable
    // component of the window instead.
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override
    {
        if (auto* parent = getParentComponent())
            return parent->createKeyboardFocusTraverser();
        return juce::Label::createKeyboardFocusTraverser();
    }

protected:
    void textWasEdited() override;
    void editorShown (juce::TextEditor*) override;

private:
    void timerCallback() override;
    void report();

    ToneBrowser::ToneBrowserLookAndFeel menuLookAndFeel;
    double zoom = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomValueLabel)
};

} // namespace Karvo::Pelorin
