#pragma once

// Which preset file is loaded and whether the sound was changed since, for the life of
// the plug-in instance. The processor owns one by value and saves it in every
// "PluginState" as the child "PelorinPresetSession", so it survives closing the editor
// and reloading the project; the preset menu updates it on the message thread.
//
// Invariant kept by every writer: loadedPresetWasModified is false whenever
// loadedPresetFilePath is empty.

#include <juce_data_structures/juce_data_structures.h>

namespace Karvo::Pelorin
{

struct PelorinPresetSessionState
{
    // Guards the two fields. Recursive, so a holder may call the members below.
    juce::CriticalSection lock;

    // Full path of the loaded preset file; empty when none is loaded.
    juce::String loadedPresetFilePath;

    // The sound was changed after the preset was loaded.
    bool loadedPresetWasModified = false;

    // [any thread] Appends a "PelorinPresetSession" child to `pluginState`; nothing when
    // no preset is recorded or `pluginState` is invalid.
    void writeToState (juce::ValueTree& pluginState);

    // [any thread] Replaces the record with the first "PelorinPresetSession" child of
    // `pluginState`; a state without one clears the record.
    void readFromState (const juce::ValueTree& pluginState);
};

} // namespace Karvo::Pelorin
