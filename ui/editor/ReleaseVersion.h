#pragma once

// Release version texts as the update badge compares them: "v1.4", "2", "1.0.1-rc1".

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin
{

struct ReleaseVersion
{
    int major = 0, minor = 0, patch = 0;
    bool valid = false;

    bool isNewerThan (const ReleaseVersion& other) const noexcept;
};

// [any thread] Drops one leading "v" and any "-"/"+" suffix; one to three dot-separated
// decimal numbers, the missing ones 0. Anything else is invalid.
ReleaseVersion parseReleaseVersion (const juce::String& text);

// [any thread] The version as the badge shows it after "Download v": without a leading "v"
// of its own, so an announced "v1.2.0" does not read "vv1.2.0".
juce::String displayedReleaseVersion (const juce::String& text);

} // namespace Karvo::Pelorin
