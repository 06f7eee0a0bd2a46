// The Controller's life, its publication, and the authenticated request layer.

#include "service/Controller.h"

#include "service/ResponseMessages.h"
#include "service/ServiceEndpoints.h"
#include "service/ServiceTrace.h"
#include "service/SystemBrowser.h"
#include "ui/SettingsStore.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

bool isRateLimited (const HttpResponse& reply)
{
    return reply.statusCode == 429 || reply.statusClass == HttpStatusClass::rateLimited;
}

HttpResponse madeUpReply (int statusCode, HttpStatusClass statusClass, const juce::String& message)
{
    HttpResponse reply;
    reply.statusCode = statusCode;
    reply.statusClass = statusClass;
    reply.errorMessage = message;
    return reply;
}

} // namespace

Controller::Controller()
    : openBrowser (openInSystemBrowser)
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

HttpRequest Controller::makeAuthorizedGetRequest (const juce::URL& url) const
{
    HttpRequest request;
    request.url = juce::URL (url); // a copy made by construction: JUCE 7.0.5's URL assignment copies an empty post-data block with a null memcpy
    {
        const juce::ScopedLock guard (lock);
        request.headers.set ("Authorization", "Bearer " + session.accessToken);
    }
    request.headers.set ("Content-Type", "application/json");
    return request;
}

void Controller::submitAuthenticated (HttpRequest request, std::function<void (HttpResponse)> onReply, bool retryAuthOnce)
{
    OAuthSession current;
    {
        const juce::ScopedLock guard (lock);
        current = session;
    }

    const auto fresh = current.isAccessTokenUsable (now());
    const auto description = describeRequestForLog (request);
    traceServiceLine ("submitAuthenticated: request=" + description + " retryAuthOnce=" + (retryAuthOnce ? "yes" : "no")
                      + " hasAccess=" + (current.accessToken.isNotEmpty() ? "yes" : "no")
                      + " accessNeedsRefresh=" + (fresh ? "no" : "yes"));

    if (fresh)
    {
        sendWithToken (std::move (request), current.accessToken, std::move (onReply), retryAuthOnce);
        return;
    }

    // The token that a refresh brings is used for this request whatever lifetime the
    // service gave it: a service that hands out short-lived (or undated) tokens must not
    // make every request refresh again and again and never be sent.
    traceServiceLine ("submitAuthenticated: refreshing session before " + description);
    refreshSession ([this, alive = liveness.handle(), request, onReply, retryAuthOnce, description] (bool refreshed)
    {
        const auto use = alive.tryUse();

        if (! use)
            return;

        const auto token = refreshed ? currentAccessToken() : juce::String();

        if (token.isEmpty())
        {
            const auto reply = madeUpReply (401, HttpStatusClass::unauthorized, "Authentication expired.");
            traceServiceLine ("submitAuthenticated: refresh failed before " + description + "; returning synthetic response "
                              + describeResponseForLog (reply, false));
            if (onReply)
                onReply (reply);
            return;
        }

        sendWithToken (request, token, onReply, retryAuthOnce);
    }, false);
}

void Controller::sendWithToken (HttpRequest request, const juce::String& accessToken, std::function<void (HttpResponse)> onReply,
                                bool retryAuthOnce)
{
    // The token goes only to the service's own host. A redirect elsewhere does not carry
    // it either: libcurl drops custom Authorization headers when the host changes.
    if (isServiceApiHost (request.url))
        request.headers.set ("Authorization", "Bearer " + accessToken);
    else
        request.headers.remove ("Authorization");

    const auto description = describeRequestForLog (request);
    auto resend = request;
    httpClient.submit (std::move (request), [this, alive = liveness.handle(), resend = std::move (resend), onReply = std::move (onReply),
                                             retryAuthOnce, description] (HttpResponse reply) mutable
    {
        const auto use = alive.tryUse();

        if (! use)
            return;

        traceServiceLine ("submitAuthenticated response: request=" + description + " "
                          + describeResponseForLog (reply, reply.statusClass != HttpStatusClass::success));

        if (isRateLimited (reply))
            post ([this, reply] { noteRateLimited (reply); });

        const auto rejected = reply.statusClass == HttpStatusClass::unauthorized || reply.statusClass == HttpStatusClass::forbidden;

        if (retryAuthOnce && rejected)
        {
            traceServiceLine ("submitAuthenticated: retrying after auth refresh for " + description);
            refreshSession ([this, alive, resend, onReply, reply] (bool refreshed)
            {
                const auto innerUse = alive.tryUse();

                if (! innerUse)
                    return;

                const auto token = refreshed ? currentAccessToken() : juce::String();

                if (token.isEmpty())
                {
                    if (onReply)
                        onReply (reply);
                    return;
                }

                sendWithToken (resend, token, onReply, false);
            }, false);
            return;
        }

        if (onReply)
            onReply (std::move (reply));
    });
}

juce::String Controller::currentAccessToken() const
{
    const juce::ScopedLock guard (lock);
    return session.accessToken;
}

void Controller::submitDownload (HttpRequest request, std::function<void (HttpResponse)> onReply)
{
    const auto description = describeRequestForLog (request);
    traceServiceLine ("submitDownload: direct request=" + description);

    if (request.url.toString (true).trim().isEmpty())
    {
        if (onReply)
            onReply (madeUpReply (0, HttpStatusClass::badRequest, "TONE3000 did not return a usable download URL."));
        return;
    }

    httpClient.submit (std::move (request), [this, alive = liveness.handle(), onReply = std::move (onReply), description] (HttpResponse reply)
    {
        traceServiceLine ("submitDownload response: request=" + description + " "
                          + describeResponseForLog (reply, reply.statusClass != HttpStatusClass::success));

        if (const auto use = alive.tryUse(); use && isRateLimited (reply))
            post ([this, reply] { noteRateLimited (reply); });

        if (onReply)
            onReply (std::move (reply));
    });
}

void Controller::submitTokenRequest (HttpRequest request, std::function<void (HttpResponse)> completion)
{
    httpClient.submit (std::move (request), [this, alive = liveness.handle(), completion = std::move (completion)] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse(); use && isRateLimited (reply))
            post ([this, reply] { noteRateLimited (reply); });

        if (completion)
            completion (std::move (reply));
    });
}

void Controller::noteRateLimited (const HttpResponse& reply)
{
    const auto noted = now();
    const auto retryAfter = retryAfterTime (reply.headers.getValue ("Retry-After", {}).trim(), noted);
    const auto until = retryAfter.valid ? retryAfter.milliseconds : noted + 30000;
    {
        const juce::ScopedLock guard (lock);
        viewState.rateLimitAnnounced = retryAfter.valid;
        viewState.rateLimitNotedAt = noted;
        viewState.rateLimitedUntil = juce::jmax (until, noted + 1000);
    }
    publishStateChange();
}

void Controller::setClockForTesting (std::shared_ptr<ControllerClock> replacement)
{
    // One clock for the sign-in and for the request counts the browser shows.
    httpClient.setClockForTesting (replacement);
    clock = std::move (replacement);
}
void Controller::setBrowserOpenerForTesting (std::function<bool (const juce::URL&)> opener) { openBrowser = std::move (opener); }
void Controller::setSecureRandomSourceForTesting (SecureRandomSource source) { secureRandom = std::move (source); }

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
