#pragma once

// The plug-in's preset menu: the generic preset bar set up for this product.
// - Presets are ".pelorinpreset" files in "Presets" of the product's documents folder;
//   XML presets are read and left as XML.
// - A preset is the "PluginState" tree with each slot's loader nodes reduced to one
//   embedded asset, the browser node cut down to its slot records (placed last) and no
//   tuner, standalone transport or preset session node. Applying one keeps the browser's
//   current view (category, source, search text, view mode, expansion).
// - Loads less than 120 ms apart are debounced: of a burst, the first loads at once and
//   the last 120 ms after it was asked for; those in between fail and never load.
// - The processor's preset session record follows the loaded preset and its modified
//   mark, and is put back into the bar when the editor opens or a state is restored. A
//   recorded path is trusted only when it names a regular preset file that reads as a
//   tree (a host project may carry any path); otherwise the record is cleared.
// Everything runs on the message thread.

#include "presets/PelorinPresetSessionState.h"
#include "presets/PresetBrowserStateSource.h"
#include "presets/Presets.h"

namespace Karvo::Pelorin
{

class PelorinPresetMenu : public BrixPresetMenu::Presets, public BrixPresetMenu::Presets::Listener, private juce::Timer
{
public:
    static constexpr double debounceMs = 120.0;
    static constexpr int browserTopOffsetInParent = 40;

    // [message thread] The preset folder is documents/Korvel/Pelorin/Presets (or the
    // folder set for testing); the session record is put into the bar at once.
    PelorinPresetMenu (juce::AudioProcessor& processor, PresetBrowserStateSource& controller, PelorinPresetSessionState& session);
    ~PelorinPresetMenu() override;

    // [message thread] Puts the session record into the bar; clears a record whose file
    // is gone or is no preset.
    void restoreSessionPreset();

    void getStateForPreset (juce::MemoryBlock& destination) override;
    void setStateFromPreset (const void* data, size_t sizeInBytes) override;

    void presetModifiedChanged (bool modified) override;
    bool presetLoadRequested (const juce::File& file, bool immediately, Completion callback) override;
    void presetLoaded (const juce::File& file) override;

    // [message thread] The painting hooks installed on the bar (public for snapshots).
    static void paintPresetBackground (juce::Graphics& g, juce::Rectangle<int> bounds, bool mouseOver, bool browserOpen);
    static void setPresetTextColour (juce::Graphics& g, bool mouseOver, bool browserOpen);

    // [any thread] documents/Korvel/Pelorin/Presets, or the folder set for testing.
    static juce::File getPresetFolder();
    // [message thread] Menus built afterwards use `folder`; no folder brings the real one back.
    static void setPresetFolderForTesting (const juce::File& folder);

    // [message thread] The debounce reads `clock` (milliseconds) instead of the
    // high-resolution counter; an empty one brings the counter back.
    static void setClockForTesting (std::function<double()> clock);

    bool hasPendingLoad() const noexcept { return pendingPresetPath.isNotEmpty(); }

private:
    void timerCallback() override;
    void applyAppearanceColours();

    PresetBrowserStateSource& controller;
    PelorinPresetSessionState& sessionState;
    juce::String pendingPresetPath;
    Completion pendingLoadCallback;
    double lastPresetLoadMs = -1.0;
};

} // namespace Karvo::Pelorin
