#pragma once

// The library location setting ("tone3000-settings.json", key "libraryDirectory") and the
// choice of the library root when a controller starts.
//
// The user may point the library anywhere by editing the file. A value that names no
// existing folder, or a folder inside a temporary location (which the system empties),
// is refused; the library then uses its default root and the file is rewritten to name
// it, after the library has started, so the bad value is not tried again.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

struct LibraryLocation
{
    // The root in use and whether the setting must be rewritten to name it.
    juce::File root;
    bool rewriteSetting = false;

    // [message thread] Reads `settingsFile` and chooses the root; creates the root folder.
    static LibraryLocation resolve (const juce::File& settingsFile);

    // [any thread] Whether `folder` is, or lies inside, a temporary location: the system
    // temporary folder, "/private/tmp" or "/tmp".
    static bool isInsideTemporaryLocation (const juce::File& folder);

    // [message thread] Writes the setting naming `root` when `rewriteSetting` is set.
    void repairSettingIfNeeded (const juce::File& settingsFile) const;
};

} // namespace Karvo::Pelorin::Tone3000
