/*
 * Sends requests through the shared HttpClient, with the session's token or without one. On the
 * authenticated path submitAuthenticated copies the session and has a stale token renewed, then
 * sendWithToken sends; a rejected reply can lead to one more renewal and a second pass through
 * sendWithToken with the retry switched off. Replies arrive later, perhaps after the owner has
 * gone, so each callback carries a liveness handle and must obtain a use from it before it touches
 * the gate.
 */
#include "service/RequestGate.h"

#include "service/ResponseMessages.h"
#include "service/ServiceEndpoints.h"
#include "service/ServiceTrace.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// Lets a request that was never sent end in the caller's ordinary reply handling; the fields not
// set here keep their defaults.
HttpResponse madeUpReply (int statusCode, HttpStatusClass statusClass, const juce::String& message)
{
    HttpResponse reply;
    reply.statusCode = statusCode;
    reply.statusClass = statusClass;
    reply.errorMessage = message;
    return reply;
}

} // namespace

// All but the hooks are held by reference, so the client, lock, session, clock pointer and
// liveness token must outlive the gate's use of them. A clock the owner swaps in is seen at the
// next call.
RequestGate::RequestGate (HttpClient& clientToUse, juce::CriticalSection& sessionLock, const OAuthSession& sessionToRead,
                          const std::shared_ptr<ControllerClock>& clockToRead, const LivenessToken& ownerLiveness, Hooks hooksToUse)
    : client (clientToUse),
      lock (sessionLock),
      session (sessionToRead),
      clock (clockToRead),
      liveness (ownerLiveness),
      hooks (std::move (hooksToUse))
{
}

bool RequestGate::isRateLimited (const HttpResponse& reply)
{
    return reply.statusCode == 429 || reply.statusClass == HttpStatusClass::rateLimited;
}

RequestGate::RateLimitWindow RequestGate::rateLimitWindowOf (const HttpResponse& reply, std::int64_t notedAt)
{
    const auto retryAfter = retryAfterTime (reply.headers.getValue ("Retry-After", {}).trim(), notedAt);
    const auto until = retryAfter.valid ? retryAfter.milliseconds : notedAt + 30000;
    // With notedAt 100000, a valid time of 100200 is raised to 101000, and no valid time gives
    // 130000.
    return { retryAfter.valid, notedAt, juce::jmax (until, notedAt + 1000) };
}

void RequestGate::reportIfRateLimited (const HttpResponse& reply)
{
    if (isRateLimited (reply) && hooks.rateLimited)
        hooks.rateLimited (reply);
}

HttpRequest RequestGate::makeAuthorizedGetRequest (const juce::URL& url) const
{
    HttpRequest request;
    request.url = juce::URL (url); // a copy made by construction: JUCE 7.0.5's URL assignment copies an empty post-data block with a null memcpy
    // The token goes in without an expiry check. If the request then passes through sendWithToken,
    // the header is set again there, or removed for a foreign host.
    request.headers.set ("Authorization", "Bearer " + currentAccessToken());
    request.headers.set ("Content-Type", "application/json");
    return request;
}

juce::String RequestGate::currentAccessToken() const
{
    // The copy is made while the lock is held, so a renewal on another thread cannot change the
    // text halfway through.
    const juce::ScopedLock guard (lock);
    return session.accessToken;
}

void RequestGate::submitAuthenticated (HttpRequest request, std::function<void (HttpResponse)> onReply, bool retryAuthOnce)
{
    OAuthSession current;
    {
        // One copy keeps token and expiry from the same session, and the lock is released before
        // any hook or network call.
        const juce::ScopedLock guard (lock);
        current = session;
    }

    // An expiry of 1000000 makes the token usable up to 940000. An unknown expiry, 0, gives a
    // limit of -60000, so such a token is always renewed first.
    const auto fresh = current.isAccessTokenUsable (clock->nowMilliseconds());
    const auto description = describeRequestForLog (request);
    traceServiceLine ("submitAuthenticated: request=" + description + " retryAuthOnce=" + (retryAuthOnce ? "yes" : "no")
                      + " hasAccess=" + (current.accessToken.isNotEmpty() ? "yes" : "no")
                      + " accessNeedsRefresh=" + (fresh ? "no" : "yes"));

    if (fresh)
    {
        sendWithToken (std::move (request), current.accessToken, std::move (onReply), retryAuthOnce);
        return;
    }

    // The token that a renewal brings is used for this request whatever lifetime the
    // service gave it: a service that hands out short-lived (or undated) tokens must not
    // make every request renew again and again and never be sent.
    traceServiceLine ("submitAuthenticated: refreshing session before " + description);
    // renewToken must be set, as it is called unchecked, unlike rateLimited. retryAuthOnce is
    // passed on unchanged, so one request may renew twice: here, and again after a rejection.
    hooks.renewToken ([this, alive = liveness.handle(), request, onReply, retryAuthOnce, description] (bool renewed)
    {
        // Held to the end of the callback, because the code below reads the owner's session and
        // sends through this gate.
        const auto use = alive.tryUse();

        if (! use)
            return;

        // The hook reports only a bool, so the new token is read from the session. After a failed
        // renewal the old token still there is ignored.
        const auto token = renewed ? currentAccessToken() : juce::String();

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
    });
}

void RequestGate::sendWithToken (HttpRequest request, const juce::String& accessToken, std::function<void (HttpResponse)> onReply,
                                 bool retryAuthOnce)
{
    // The token goes only to the service's own host. A redirect elsewhere does not carry
    // it either: libcurl drops custom Authorization headers when the host changes.
    if (isServiceApiHost (request.url))
        request.headers.set ("Authorization", "Bearer " + accessToken);
    else
        request.headers.remove ("Authorization");

    const auto description = describeRequestForLog (request);
    // Copied before the request is moved into the client; the second send gives the copy a new
    // Authorization header.
    auto resend = request;
    client.submit (std::move (request), [this, alive = liveness.handle(), resend = std::move (resend), onReply = std::move (onReply),
                                         retryAuthOnce, description] (HttpResponse reply) mutable
    {
        const auto use = alive.tryUse();

        if (! use)
            return;

        traceServiceLine ("submitAuthenticated response: request=" + description + " "
                          + describeResponseForLog (reply, reply.statusClass != HttpStatusClass::success));
        // Stands before the retry branch, so the first reply and the resent one are both checked.
        reportIfRateLimited (reply);

        const auto rejected = reply.statusClass == HttpStatusClass::unauthorized || reply.statusClass == HttpStatusClass::forbidden;

        if (retryAuthOnce && rejected)
        {
            traceServiceLine ("submitAuthenticated: retrying after auth refresh for " + description);
            hooks.renewToken ([this, alive, resend, onReply, reply] (bool renewed)
            {
                const auto innerUse = alive.tryUse();

                if (! innerUse)
                    return;

                const auto token = renewed ? currentAccessToken() : juce::String();

                if (token.isEmpty())
                {
                    // The caller gets the service's own rejection here, not a made-up 401, since
                    // the request did reach the service.
                    if (onReply)
                        onReply (reply);
                    return;
                }

                // Passing false ends the cycle: a second 401 or 403 goes straight to the caller.
                sendWithToken (resend, token, onReply, false);
            });
            return;
        }

        if (onReply)
            onReply (std::move (reply));
    });
}

void RequestGate::submitDownload (HttpRequest request, std::function<void (HttpResponse)> onReply)
{
    const auto description = describeRequestForLog (request);
    traceServiceLine ("submitDownload: direct request=" + description);

    // This reply is delivered on the calling thread before submitDownload returns, so a caller
    // must not hold a lock that its onReply needs.
    if (request.url.toString (true).trim().isEmpty())
    {
        if (onReply)
            onReply (madeUpReply (0, HttpStatusClass::badRequest, "TONE3000 did not return a usable download URL."));
        return;
    }

    client.submit (std::move (request), [this, alive = liveness.handle(), onReply = std::move (onReply), description] (HttpResponse reply)
    {
        traceServiceLine ("submitDownload response: request=" + description + " "
                          + describeResponseForLog (reply, reply.statusClass != HttpStatusClass::success));

        // Only the report needs the gate. The use ends with this statement, so onReply runs
        // without it, and runs even when the owner has gone.
        if (const auto use = alive.tryUse())
            reportIfRateLimited (reply);

        if (onReply)
            onReply (std::move (reply));
    });
}

void RequestGate::submitTokenRequest (HttpRequest request, std::function<void (HttpResponse)> completion)
{
    client.submit (std::move (request), [this, alive = liveness.handle(), completion = std::move (completion)] (HttpResponse reply)
    {
        // The same split as in submitDownload: the report depends on the owner, the completion
        // does not. A rejected token request is not retried here.
        if (const auto use = alive.tryUse())
            reportIfRateLimited (reply);

        if (completion)
            completion (std::move (reply));
    });
}

} // namespace Karvo::Pelorin::Tone3000
