#pragma once

// The row's nested controls: the favourite star, the expansion button, the overlay card's
// close button, the keyboard target over the overlay list's scroll bar, and the invisible
// per-line focus buttons. Each reacts to Return only during keyboard navigation.

#include "ui/browser/ToneBrowserRowComponent.h"

namespace Karvo::Pelorin::ToneBrowser
{

class ToneBrowserRowComponent::FavoriteToggleButton : public juce::ToggleButton
{
public:
    FavoriteToggleButton();
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    bool favoriteInteractive = true;
};

class ToneBrowserRowComponent::ExpansionToggleButton : public juce::ToggleButton
{
public:
    ExpansionToggleButton();
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class ToneBrowserRowComponent::OverlayCloseButton : public juce::Button
{
public:
    OverlayCloseButton();
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class ToneBrowserRowComponent::ModelListScrollbarFocusComponent : public juce::Component
{
public:
    ModelListScrollbarFocusComponent();
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    // It draws the focus ring itself: a change of focus repaints it.
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void focusOfChildComponentChanged (FocusChangeType) override { repaint(); }
};

class ToneBrowserRowComponent::EmbeddedModelFocusButton : public juce::Button
{
public:
    EmbeddedModelFocusButton();
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    int lineIndex = -1;
};

} // namespace Karvo::Pelorin::ToneBrowser
