#pragma once

// One row of the preset browser: a folder or a preset file. The tree of rows lives in
// the `children` arrays; every row at any depth is a direct child component of the
// ElementContainer, which places them. A folder row toggles on every click; a preset row
// asks for its preset on the first click and closes the browser on a double click.

#include "presets/PresetIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace BrixPresetMenu
{
class Presets;
}

namespace BrixPresetMenu::PresetBrowser
{

class Element : public juce::Component
{
public:
    static constexpr float rowHeightAtScale1 = 20.0f;
    static constexpr float textHeightAtScale1 = 12.0f;

    // [message thread] A folder row when `file` is a folder at this moment; its icons are
    // copies of those of `icons`.
    Element (const juce::File& file, Presets* owner, const PresetIcons::RowIcons& icons);
    ~Element() override;

    bool isFolder() const noexcept { return folder; }
    // Levels below the preset folder: 1 for a top-level row.
    int getDepth() const;
    // Where the row's icon and text begin, from its left edge.
    float getContentLeft() const;

    const juce::File file;
    juce::OwnedArray<Element> children;
    bool expanded = false;
    bool hovered = false;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    Presets* owner;
    const bool folder;
    // Folder: closed, closed hovered, open, open hovered. Preset: normal, hovered.
    std::unique_ptr<juce::Drawable> icons[4];
};

} // namespace BrixPresetMenu::PresetBrowser
