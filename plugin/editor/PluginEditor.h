#pragma once

// The plug-in's window. For now it carries what the processor relies on while an editor
// is open (the open mark that makes restores from other threads wait for the message
// thread, and the state-restored handler), the preset menu at its top, and the TONE3000
// controller, which lives exactly as long as the window. Its size follows the "editor"
// section of the settings file (zoom, width, height) within the window's limits.

#include "presets/PelorinPresetMenu.h"
#include "presets/SessionBrowserStateSource.h"

#include "service/Controller.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PluginProcessor;

class PluginEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int minimumWidth = 1050;
    static constexpr int maximumWidth = 3840;
    static constexpr int defaultWidth = 1160;
    static constexpr int collapsedHeight = 411;
    static constexpr int minimumExpandedHeight = 672;
    static constexpr int maximumExpandedHeight = 2800;
    static constexpr int defaultExpandedHeight = 715;
    static constexpr int presetMenuWidth = 360;
    static constexpr int presetMenuHeight = 30;
    static constexpr int presetMenuTop = 5;

    // Marks the processor's editor open and installs the state-restored handler. [message thread]
    explicit PluginEditor (PluginProcessor& processor);

    // Empties the processor's handler first and clears the open mark last. [message thread]
    ~PluginEditor() override;

    // The processor restored or rolled back this plug-in state: the controller takes the
    // browser state from it, then the window repaints. [message thread]
    void stateRestored (const juce::ValueTree& state);

    Karvo::Pelorin::Tone3000::Controller& getController() noexcept { return *controller; }

    // How many restored states the processor has handed this window, and the last one. [message thread]
    int getRestoredStateCount() const noexcept { return restoredStateCount; }
    const juce::ValueTree& getLastRestoredState() const noexcept { return lastRestoredState; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    Karvo::Pelorin::PelorinPresetMenu& getPresetMenu() noexcept { return presetMenu; }

    // The zoom factor read from the settings, limited to 0.5..4.
    double getZoom() const noexcept { return zoom; }

    // The unscaled height the window takes when the tone browser is expanded: the stored
    // "height" within its limits, kept while the window opens collapsed.
    int getRememberedExpandedHeight() const noexcept { return rememberedExpandedHeight; }

    // A "zoom" preference as the editor applies it.
    static double clampZoom (double zoom) noexcept;

private:
    // Raises the processor's open mark for exactly the editor's lifetime: declared first,
    // it is destroyed last, also when a later member's construction throws.
    class OpenMark
    {
    public:
        explicit OpenMark (PluginProcessor& owner);
        ~OpenMark();

    private:
        PluginProcessor& processor;
    };

    void applyStoredSize();
    void grabFocusOnce();

    OpenMark openMark;
    PluginProcessor& pluginProcessor;
    Karvo::Pelorin::SessionBrowserStateSource browserState;
    Karvo::Pelorin::PelorinPresetMenu presetMenu;
    std::unique_ptr<Karvo::Pelorin::Tone3000::Controller> controller;
    double zoom = 1.0;
    int rememberedExpandedHeight = defaultExpandedHeight;
    bool focusGrabPending = true;
    int restoredStateCount = 0;
    juce::ValueTree lastRestoredState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
