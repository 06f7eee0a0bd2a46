#pragma once

// The plug-in's window. It owns the TONE3000 controller and the rig editor for as long as
// it is open, keeps its size within fixed limits, scales the rig editor by the user's zoom,
// remembers size and zoom in the settings file, places the update badge and hands the
// processor the callback that refreshes the editor after a state restore.
//
// Its open mark (which makes restores from other threads wait for the message thread) is
// raised for exactly its lifetime. The window always uses the rig editor's desktop layout.
// In the standalone application it also shows the audio settings over itself.

#include "service/ControllerListeners.h"
#include "ui/PhoneNavigationBar.h"
#include "ui/editor/AmpEditorComponent.h"
#include "ui/editor/AudioSettingsOverlay.h"
#include "ui/editor/UpdateAvailableBadge.h"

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

    // [message thread] Marks the processor's editor open, builds the controller and the rig
    // editor, and opens at the stored size (the stored height while the browser is expanded).
    explicit PluginEditor (PluginProcessor& processor);

    // [message thread] Empties the processor's handler first and clears the open mark last.
    ~PluginEditor() override;

    // [message thread] The processor restored or rolled back this plug-in state.
    void stateRestored (const juce::ValueTree& state);

    Karvo::Pelorin::Tone3000::Controller& getController() noexcept { return *controller; }
    Karvo::Pelorin::AmpEditorComponent& getAmpEditor() noexcept { return *ampEditor; }
    Karvo::Pelorin::UpdateAvailableBadge& getUpdateBadge() noexcept { return *updateBadge; }
    Karvo::Pelorin::PelorinPresetMenu& getPresetMenu() noexcept { return ampEditor->presetMenu; }
    // The audio settings over the window; nullptr until the standalone application shows them.
    Karvo::Pelorin::AudioSettingsOverlay* getAudioSettingsOverlay() noexcept { return audioSettingsOverlay.get(); }

    // [message thread] Shows the standalone application's audio settings over the window
    // and moves the keyboard focus into them: while they show, their controls are the
    // whole focus order. Nothing in a plug-in.
    void showAudioSettings();
    // [message thread] Hides the audio settings, gives a focus they held back to the
    // control that opened them, and lets them go once the click that closed them has been
    // handled.
    void closeAudioSettings();

    // How many restored states the processor has handed this window, and the last one. [message thread]
    int getRestoredStateCount() const noexcept { return restoredStateCount; }
    const juce::ValueTree& getLastRestoredState() const noexcept { return lastRestoredState; }

    double getZoom() const noexcept { return zoom; }
    int getRememberedExpandedHeight() const noexcept { return expandedHeight; }
    bool isBrowserCollapsing() const noexcept { return browserCollapsing; }
    juce::Rectangle<int> getLastLogicalBounds() const noexcept { return lastLogicalBounds; }
    bool isSizeTrackingActive() const noexcept { return sizeTrackingActive; }

    // [message thread] The user area of the display showing the window (the main display
    // while it is not on screen); bounds the zoom.
    juce::Rectangle<int> getAvailableDisplayArea() const;
    // [message thread] Tests replace the display area; an empty function restores the real one.
    void setDisplayAreaForTesting (std::function<juce::Rectangle<int>()> area) { displayAreaForTesting = std::move (area); }

    // [message thread] The rig editor's zoom request: clamped to 0.5..4 and to the display
    // (less the standalone window's own frame, which then stays on the display).
    void zoomChanged (double requested);
    // [message thread] The rig editor's browser animation: `collapsing` while it folds away.
    void browserExpansionChanged (bool expanded, double amount, bool collapsing);
    // [message thread] Starts saving sizes (posted after construction) and brings a
    // standalone window that opened partly off its display onto it.
    void startSizeTracking();

    // A "zoom" preference as the editor applies it.
    static double clampZoom (double zoom) noexcept;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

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

    // Holds a use of the shared style resources for the window's lifetime.
    struct SharedStyle
    {
        SharedStyle();
        ~SharedStyle();
    };

    juce::Rectangle<int> logicalSize() const;
    void applyResizeLimits();
    // The standalone application's window around this one; nullptr in a host, whose window
    // is the host's to size and place.
    juce::Component* standaloneWindow() const;
    static juce::BorderSize<int> nativeFrame (const juce::Component& top);
    // What the standalone window adds around this one (its title bar, the muted-input bar
    // and any frame of the desktop's); nothing in a host.
    juce::Point<int> windowFrame() const;
    // [message thread] Moves a standalone window that runs off its display back onto it.
    void keepWindowOnDisplay();
    bool refitZoom (double requested);
    void grabFocusOnce();
    void selectPhoneDestination (Karvo::Pelorin::PhoneDestination destination);
    void refreshNavigationToggles();
    // The audio settings (when shown) take the whole window in their full arrangement.
    void layoutAudioSettings();
    bool audioSettingsShowing() const noexcept { return audioSettingsOverlay != nullptr && audioSettingsOverlay->isVisible(); }
    // Tab while the audio settings show: starts keyboard navigation inside them, or leaves
    // a Tab that moves within them to their own traverser.
    bool handleTabInAudioSettings();

    OpenMark openMark;
    SharedStyle sharedStyle;
    PluginProcessor& pluginProcessor;
    std::unique_ptr<Karvo::Pelorin::Tone3000::Controller> controller;
    double zoom = 1.0;
    std::unique_ptr<Karvo::Pelorin::AmpEditorComponent> ampEditor;
    std::unique_ptr<Karvo::Pelorin::PhoneNavigationBar> phoneNavigationBar;
    std::unique_ptr<Karvo::Pelorin::UpdateAvailableBadge> updateBadge;
    juce::Rectangle<int> lastLogicalBounds;
    int expandedHeight = defaultExpandedHeight;
    bool sizeTrackingActive = false;
    bool skipNextSizeSave = false;
    bool browserCollapsing = false;
    bool focusPending = true;
    bool phoneLayout = false;
    Karvo::Pelorin::PhoneDestination phoneDestination = Karvo::Pelorin::PhoneDestination::Rig;
    bool tunerOpen = false;
    int restoredStateCount = 0;
    juce::ValueTree lastRestoredState;
    std::function<juce::Rectangle<int>()> displayAreaForTesting;
    std::unique_ptr<Karvo::Pelorin::AudioSettingsOverlay> audioSettingsOverlay;
    juce::WeakReference<juce::Component> audioSettingsOpener; // had the focus when they opened

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
