#pragma once

// The rows of the local library browser inside its viewport: 28-px rows with a chevron for
// folders and a "NAM" or "IR" badge for files, hover and selection highlights; pointer and
// key input become selection, expansion, activation and file drags, always through the
// owner. It holds no tree of its own. Message thread only.

#include "ui/browser/LocalBrowserComponent.h"

namespace Karvo::Pelorin::ToneBrowser
{

class LocalBrowserComponent::TreeContentComponent : public juce::Component
{
public:
    explicit TreeContentComponent (LocalBrowserComponent& owner);

    // The row under a y position, or -1.
    int rowAt (int y) const;

    // What a drag of the pressed row starts: the file to drag out, or none when the row may
    // not be dragged. The real drag goes to the desktop through DragAndDropContainer.
    std::function<void (const juce::File&)> onExternalDragStarted;

    int hoveredRow = -1;
    int pressedRow = -1;
    bool dragStarted = false;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    // The selected row's highlight and ring follow the focus: a change repaints the rows.
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

private:
    int selectedIndex() const;
    LocalBrowserComponent& owner;
};

} // namespace Karvo::Pelorin::ToneBrowser
