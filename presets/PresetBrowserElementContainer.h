#pragma once

// The scrolling content of the preset browser: a root row for the preset folder (never
// shown) whose children are the top-level rows. Each level shows its folders, then its
// presets, each in natural name order; a folder row exists only when a preset lies in it
// at some depth. Folders opened by the user stay open when the rows are rebuilt (after a
// save, for instance). Up and Down step to the previous and next preset of the list.

#include "presets/PresetBrowserElement.h"

namespace BrixPresetMenu::PresetBrowser
{

class ElementContainer : public juce::Component
{
public:
    // [message thread]
    explicit ElementContainer (Presets& owner);
    ~ElementContainer() override;

    // Builds the rows anew from the preset folder, keeping the open folders open.
    void rebuildElements();
    // The height the rows need: the visible rows, the root and one more row.
    int measureContentHeight() const;
    int getRowHeight() const;
    // The folder rows passed on the way down to the row of `file`, then that row; empty
    // when no row shows `file`.
    juce::Array<Element*> findElementPath (const juce::File& file);
    Element& getRoot() noexcept { return root; }

    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    // While focused during keyboard navigation, the ring goes round the shown part of the list.
    void paintOverChildren (juce::Graphics& g) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void resized() override;

private:
    juce::StringArray collectExpandedFolders() const;
    void layoutElements (Element& node, juce::Rectangle<int>& area);

    Presets& owner;
    Element root;
};

} // namespace BrixPresetMenu::PresetBrowser
