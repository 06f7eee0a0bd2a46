#pragma once

// The gate every service request of the controller passes: it adds the session's bearer
// token (on the service's own host only), renews a stale token before sending, and after
// a 401/403 renews it once and sends once more; it reports rate-limited replies to its
// owner. Token and broker requests, and downloads without a token, go through it unchanged.
//
// Contract. Each submit gets at most one reply, on whatever thread it arrives (a pool
// thread, or the calling thread for a reply made up at once): callers post their work.
// The token a renewal brings is sent whatever lifetime it has; a renewal that failed or
// brought no token ends the request unsent with a made-up 401 "Authentication expired.".
// Once the owner's liveness token has ended, no reply reaches a caller of
// submitAuthenticated and no hook is called; the completions of downloads and token
// requests still run (they hold nothing of the owner's).
// The session and the lock are the owner's: the gate only reads the session under it.

#include "service/ControllerClock.h"
#include "service/HttpClient.h"
#include "service/HttpRequest.h"
#include "service/HttpResponse.h"
#include "service/LivenessToken.h"
#include "service/OAuthSession.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace Karvo::Pelorin::Tone3000
{

class RequestGate
{
public:
    struct Hooks
    {
        // [not the audio thread] Renews the session's access token and tells `completion`
        // whether it did; the new token is then in the session.
        std::function<void (std::function<void (bool)>)> renewToken;

        // [not the audio thread] A rate-limited reply arrived (on its pool thread, while the
        // owner exists).
        std::function<void (const HttpResponse&)> rateLimited;
    };

    // The window a rate-limited reply opens, as the browser shows it.
    struct RateLimitWindow
    {
        bool announced = false;        // the reply said when to come back
        std::int64_t notedAt = 0;
        std::int64_t until = 0;        // at least a second after notedAt
    };

    RequestGate (HttpClient& client, juce::CriticalSection& sessionLock, const OAuthSession& session,
                 const std::shared_ptr<ControllerClock>& clock, const LivenessToken& ownerLiveness, Hooks hooks);

    // [any thread] A GET with the bearer token and the JSON content type.
    HttpRequest makeAuthorizedGetRequest (const juce::URL& url) const;

    // [not the audio thread] A service request with the bearer token, renewed first when
    // stale, and renewed and resent once after a 401/403 when `retryAuthOnce`.
    void submitAuthenticated (HttpRequest request, std::function<void (HttpResponse)> onReply, bool retryAuthOnce);

    // [not the audio thread] A request sent unchanged without a token; an empty address is
    // answered at once with a made-up bad request. `onReply` runs on the pool thread
    // whether or not the owner still exists.
    void submitDownload (HttpRequest request, std::function<void (HttpResponse)> onReply);

    // [any thread] A token or broker request, sent unchanged; `completion` runs on the pool
    // thread whether or not the owner still exists.
    void submitTokenRequest (HttpRequest request, std::function<void (HttpResponse)> completion);

    // [any thread] Whether the reply says the service limits the rate.
    static bool isRateLimited (const HttpResponse& reply);

    // [any thread] The window a rate-limited reply opens at `notedAt`: until its
    // "Retry-After" time, else 30 s, and never less than a second.
    static RateLimitWindow rateLimitWindowOf (const HttpResponse& reply, std::int64_t notedAt);

private:
    void sendWithToken (HttpRequest request, const juce::String& accessToken, std::function<void (HttpResponse)> onReply,
                        bool retryAuthOnce);
    juce::String currentAccessToken() const;
    void reportIfRateLimited (const HttpResponse& reply);

    HttpClient& client;
    juce::CriticalSection& lock;
    const OAuthSession& session;
    const std::shared_ptr<ControllerClock>& clock;
    const LivenessToken& liveness;
    Hooks hooks;

    JUCE_DECLARE_NON_COPYABLE (RequestGate)
};

} // namespace Karvo::Pelorin::Tone3000
