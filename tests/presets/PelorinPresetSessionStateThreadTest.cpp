// The record is changed by the preset menu on the message thread while the host saves
// or restores the plug-in state on a thread of its own. Meant for the ThreadSanitizer
// build too.

#include "presets/PelorinPresetSessionState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Karvo::Pelorin::PelorinPresetSessionState;

// Path n is recorded as modified exactly when n is odd, so a reader can tell a
// consistent record from a torn one.
juce::String pathFor (int n) { return "/presets/" + juce::String (n) + ".pelorinpreset"; }

bool isConsistent (const juce::String& path, bool modified)
{
    if (path.isEmpty())
        return ! modified;

    const int n = path.fromLastOccurrenceOf ("/", false, false).getIntValue();
    return path == pathFor (n) && modified == (n % 2 == 1);
}

TEST (PelorinPresetSessionStateThreads, menuAndHostShareTheRecord)
{
    PelorinPresetSessionState record;
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };

    std::thread presetMenu ([&] {
        for (int n = 0; n < 20000; ++n)
        {
            const juce::ScopedLock scope (record.lock);
            record.loadedPresetFilePath = n % 5 == 0 ? juce::String() : pathFor (n);
            record.loadedPresetWasModified = n % 5 != 0 && n % 2 == 1;
        }
        stop = true;
    });

    std::thread hostSaver ([&] {
        while (! stop)
        {
            juce::ValueTree state ("PluginState");
            record.writeToState (state);
            const auto session = state.getChildWithName ("PelorinPresetSession");
            if (session.isValid() && ! isConsistent (session["loadedPresetFilePath"], session["loadedPresetWasModified"]))
                ++torn;
        }
    });

    std::thread hostRestorer ([&] {
        for (int n = 1; ! stop; n += 2)
        {
            juce::ValueTree state ("PluginState");
            state.appendChild (juce::ValueTree ("PelorinPresetSession")
                                   .setProperty ("loadedPresetFilePath", pathFor (n), nullptr)
                                   .setProperty ("loadedPresetWasModified", true, nullptr),
                               nullptr);
            record.readFromState (state);
        }
    });

    for (auto* t : { &presetMenu, &hostSaver, &hostRestorer })
        t->join();

    EXPECT_EQ (torn.load(), 0);
    const juce::ScopedLock scope (record.lock);
    EXPECT_TRUE (isConsistent (record.loadedPresetFilePath, record.loadedPresetWasModified));
}

} // namespace
