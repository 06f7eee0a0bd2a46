/*
 * Carries the record of the loaded preset in and out of the plug-in's state tree as one child
 * node. Writing and reading share the two property names below, so changing either one would make
 * saved states read without that value.
 */
#include "presets/PelorinPresetSessionState.h"

#include "presets/PresetStateNodes.h"

namespace Karvo::Pelorin
{
namespace
{
constexpr const char* pathKey = "loadedPresetFilePath";
constexpr const char* modifiedKey = "loadedPresetWasModified";
} // namespace

void PelorinPresetSessionState::writeToState (juce::ValueTree& pluginState)
{
    juce::ValueTree session;

    {
        const juce::ScopedLock scope (lock);

        if (loadedPresetFilePath.isEmpty())
            return;

        // Path and mark are copied under one lock, so the node never pairs the path of one preset
        // with the mark of another.
        session = juce::ValueTree (PresetStateNodes::presetSession)
                      .setProperty (pathKey, loadedPresetFilePath, nullptr)
                      .setProperty (modifiedKey, loadedPresetWasModified, nullptr);
    }

    // Outside the lock: the caller's tree may have listeners.
    if (pluginState.isValid())
        pluginState.appendChild (session, nullptr);
}

void PelorinPresetSessionState::readFromState (const juce::ValueTree& pluginState)
{
    const auto session = pluginState.getChildWithName (PresetStateNodes::presetSession);

    const juce::ScopedLock scope (lock);

    if (! session.isValid())
    {
        loadedPresetFilePath = {};
        loadedPresetWasModified = false;
        return;
    }

    // A damaged node of other value types still reads: text of anything, bool of anything.
    loadedPresetFilePath = session.getProperty (pathKey).toString();
    // The path must be read first: a node with an empty path and a mark of true yields false,
    // which keeps the invariant.
    loadedPresetWasModified = loadedPresetFilePath.isNotEmpty() && static_cast<bool> (session.getProperty (modifiedKey, false));
}

} // namespace Karvo::Pelorin
