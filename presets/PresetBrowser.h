#pragma once

// The preset browser panel: the rows of the preset folder in a viewport that scrolls
// vertically only, with an optional close button in its top right corner. It paints
// nothing itself; the dimming overlay below it is PresetsBgOverlay.

#include "presets/PresetBrowserElementContainer.h"

#include <memory>

namespace BrixPresetMenu::PresetBrowser
{

class Browser : public juce::Component
{
public:
    // [message thread]
    explicit Browser (Presets& owner);
    ~Browser() override;

    // Creates the close button as a visible child.
    void initCloseButton();
    // Hides the browser through its owner, from a posted call (the button that asks is
    // deleted with it).
    void close();
    // Opens the folders above the row of `file` and scrolls the row into view.
    void revealFile (const juce::File& file);

    ElementContainer& getContainer() noexcept { return container; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Button* getCloseButton() const noexcept { return closeButton.get(); }

    void resized() override;

private:
    Presets& owner;
    ElementContainer container;
    juce::Viewport viewport;
    std::unique_ptr<juce::Button> closeButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Browser)
};

} // namespace BrixPresetMenu::PresetBrowser
