#pragma once

// Where the update badge learns of a newer release. This build has no release feed of its
// own and announces nothing; whoever learns of a release (tests, a future feed) calls
// `announce`, and every subscribed badge refreshes. Message thread only.

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

namespace Karvo::Pelorin
{

class ReleaseAnnouncements
{
public:
    using Callback = std::function<void (bool, bool, bool)>;

    // [message thread] The process-wide source.
    static ReleaseAnnouncements& get();

    // [message thread] A newer release is known (or, with an empty text, none is).
    void announce (const juce::String& version);

    bool isUpdateAvailable() const { return latest.isNotEmpty(); }
    juce::String getLatestVersion() const { return latest; }

    // [message thread] `callback` runs on every announcement until unsubscribed.
    int subscribe (Callback callback);
    void unsubscribe (int token);

private:
    juce::String latest;
    std::map<int, Callback> subscribers;
    int nextToken = 1;
};

} // namespace Karvo::Pelorin
