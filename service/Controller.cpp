// The Controller's life, and its request operations, which its request gate carries out.

#include "service/Controller.h"

#include "ui/SettingsStore.h"

namespace Karvo::Pelorin::Tone3000
{
Controller::Controller()
{
    viewState.sortOrder = SettingsStore::readBrowserSort();
    const juce::ScopedLock guard (lock);
    applyLibraryAvailabilityFlags();
}

Controller::~Controller()
{
    liveness.end();
    localCallbackServer.stop();
    httpClient.removeAllJobs (3000);
}

void Controller::addListener (Listener* listener) { listeners.add (listener); }
void Controller::removeListener (Listener* listener) { listeners.remove (listener); }

BrowserViewState Controller::getViewState() const
{
    const auto stats = httpClient.getRequestStats();
    const juce::ScopedLock guard (lock);
    auto copy = viewState;
    copy.requestsThisMinute = stats.requestsThisMinute;
    copy.averageRequestsPerMinute = stats.averagePerMinute;
    return copy;
}

void Controller::post (std::function<void()> fn)
{
    juce::MessageManager::callAsync ([alive = liveness.handle(), fn = std::move (fn)]
    {
        // The Controller is destroyed on this thread, so it cannot go while fn runs.
        if (alive.isAlive() && fn)
            fn();
    });
}

void Controller::callAfterDelay (int delayMs, std::function<void()> fn)
{
    clock->callAfterDelay (delayMs, [alive = liveness.handle(), fn = std::move (fn)]
    {
        if (alive.isAlive())
            fn();
    });
}

std::int64_t Controller::now() const
{
    return clock->nowMilliseconds();
}

RequestGate::Hooks Controller::requestGateHooks()
{
    RequestGate::Hooks hooks;
    hooks.renewToken = [this] (std::function<void (bool)> completion) { refreshSession (std::move (completion), false); };
    hooks.rateLimited = [this] (const HttpResponse& reply) { post ([this, reply] { noteRateLimited (reply); }); };
    return hooks;
}

HttpRequest Controller::makeAuthorizedGetRequest (const juce::URL& url) const
{
    return requestGate.makeAuthorizedGetRequest (url);
}

void Controller::submitAuthenticated (HttpRequest request, std::function<void (HttpResponse)> onReply, bool retryAuthOnce)
{
    requestGate.submitAuthenticated (std::move (request), std::move (onReply), retryAuthOnce);
}

void Controller::submitDownload (HttpRequest request, std::function<void (HttpResponse)> onReply)
{
    requestGate.submitDownload (std::move (request), std::move (onReply));
}

void Controller::submitTokenRequest (HttpRequest request, std::function<void (HttpResponse)> completion)
{
    requestGate.submitTokenRequest (std::move (request), std::move (completion));
}

void Controller::noteRateLimited (const HttpResponse& reply)
{
    const auto window = RequestGate::rateLimitWindowOf (reply, now());
    {
        const juce::ScopedLock guard (lock);
        viewState.rateLimitAnnounced = window.announced;
        viewState.rateLimitNotedAt = window.notedAt;
        viewState.rateLimitedUntil = window.until;
    }
    publishStateChange();
}

void Controller::setClockForTesting (std::shared_ptr<ControllerClock> replacement)
{
    // One clock for the sign-in and for the request counts the browser shows.
    httpClient.setClockForTesting (replacement);
    clock = std::move (replacement);
}
void Controller::setWebBrowserOpenerForTesting (std::function<bool (const juce::URL&)> opener)
{
    signInFlow.setWebBrowserOpenerForTesting (std::move (opener));
}

void Controller::setSecureRandomSourceForTesting (SecureRandomSource source)
{
    signInFlow.setSecureRandomSourceForTesting (std::move (source));
}

void Controller::setLibraryForTesting (std::unique_ptr<SavedToneLibrary> replacement)
{
    const juce::ScopedLock guard (lock);
    library = std::move (replacement);
    applyLibraryAvailabilityFlags();
}

void Controller::setSessionForTesting (const OAuthSession& replacement)
{
    const juce::ScopedLock guard (lock);
    session = replacement;
}

void Controller::setBrowserSelectionForTesting (BrowserSource source, BrowserCategory category, const juce::String& searchText)
{
    const juce::ScopedLock guard (lock);
    viewState.source = source;
    viewState.category = category;
    viewState.searchText = searchText;
    applyLibraryAvailabilityFlags();
}

void Controller::setLoadedSlotsForTesting (const std::array<std::optional<Tone>, 3>& tones, const std::array<juce::File, 3>& files)
{
    const juce::ScopedLock guard (lock);
    loadedSlotTones = tones;
    loadedSlotFiles = files;
}

OAuthSession Controller::getSessionForTesting() const
{
    const juce::ScopedLock guard (lock);
    return session;
}

} // namespace Karvo::Pelorin::Tone3000
