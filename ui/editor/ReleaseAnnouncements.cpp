/*
 * Keeps the latest version text and calls the subscribers in token order on the announcing thread.
 */
#include "ReleaseAnnouncements.h"

namespace Karvo::Pelorin
{

ReleaseAnnouncements& ReleaseAnnouncements::get()
{
    static ReleaseAnnouncements instance;
    return instance;
}

void ReleaseAnnouncements::announce (const juce::String& version)
{
    latest = version;
    // Walking a copy lets a callback subscribe or unsubscribe without invalidating the loop; the
    // lookup skips one removed meanwhile, and a newcomer waits for the next announcement.
    const auto copy = subscribers;

    for (const auto& [token, callback] : copy)
        if (subscribers.count (token) != 0 && callback)
            callback (isUpdateAvailable(), false, false);
}

int ReleaseAnnouncements::subscribe (Callback callback)
{
    subscribers[nextToken] = std::move (callback);
    return nextToken++;
}

void ReleaseAnnouncements::unsubscribe (int token)
{
    subscribers.erase (token);
}

} // namespace Karvo::Pelorin
