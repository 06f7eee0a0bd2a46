/*
 * Runs one web browser sign-in as a chain of short steps, none of which waits: each ends by
 * setting a delay or sending a request that continues the chain. begin() makes the attempt and
 * opens the page, poll() and handlePollReply() repeat until the broker has an outcome, and
 * handleCallback(), exchangeCode() and handleExchangeReply() turn that outcome into a saved
 * session. Delays and requests carry the attempt number they were made for, so late ones can be
 * told apart. The shared lock is released before a hook is called.
 */
#include "service/SignInFlow.h"

#include "service/RequestGate.h"
#include "service/ResponseMessages.h"
#include "service/ServiceEndpoints.h"
#include "service/SessionKeychain.h"
#include "service/SystemWebBrowser.h"
#include "service/TokenRequests.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr int loginGuardMs = 10000;
constexpr int fastPollMs = 1000;
constexpr int slowPollMs = 5000;
constexpr std::int64_t fastPollPeriodMs = 10000;
// Tested only when a poll fires, so the attempt ends at the first poll at or after 120000 ms, not
// on the millisecond.
constexpr std::int64_t pollLimitMs = 120000;

const juce::String tooLongMessage { "TONE3000 login took too long, aborted. You can retry anytime." };

// States in which poll() may go on although the view no longer shows a sign-in in progress,
// provided retry is allowed too. The overdue message of startTimeout() asks for such a state while
// the user may still be busy in the browser.
bool isRetryableIdleState (AuthState state)
{
    return state == AuthState::signedOut || state == AuthState::authExpired || state == AuthState::offline
        || state == AuthState::serviceUnavailable || state == AuthState::error;
}

} // namespace

// The copied Shared holds references, so the flow still works on the owner's own members. The
// owner, the gate and the liveness token must outlive it.
SignInFlow::SignInFlow (Shared sharedMembers, RequestGate& gateToUse, const LivenessToken& ownerLiveness, Hooks hooksToUse)
    : shared (sharedMembers), gate (gateToUse), liveness (ownerLiveness), hooks (std::move (hooksToUse)), openWebBrowser (openInSystemWebBrowser)
{
}

// `fn` usually captures `this`, so the handle is tested when the delay ends and `fn` is dropped if
// the owner has gone by then.
void SignInFlow::callAfterDelay (int delayMs, std::function<void()> fn)
{
    shared.clock->callAfterDelay (delayMs, [alive = liveness.handle(), fn = std::move (fn)]
    {
        if (alive.isAlive())
            fn();
    });
}

void SignInFlow::begin()
{
    // A missing setting cannot be cured by trying again, so this error does not allow retry,
    // unlike the later ones in begin().
    if (tone3000ClientId().isEmpty() || redirectUri().isEmpty() || brokerBaseUrl().isEmpty())
    {
        hooks.setAuthState (AuthState::error, "TONE3000 sign-in is not available in this version.", false);
        return;
    }

    shared.callbackServer.stop();
    auto attempt = OAuthLoginAttempt::make (tone3000ClientId(), redirectUri(), secureRandom);

    if (! attempt.has_value())
    {
        hooks.setAuthState (AuthState::error, "TONE3000 sign-in could not be completed. Please try again.", true);
        return;
    }

    shared.attempt = std::move (*attempt);
    activeBrowserState = shared.attempt.state;
    // 0 means polling has no start time yet, which switches off both the slow interval and the
    // time limit.
    shared.pollStartMilliseconds = 0;
    {
        const juce::ScopedLock guard (shared.lock);
        shared.viewState.browserSignInPending = true;
    }

    hooks.setAuthState (AuthState::signingIn, "Opening secure TONE3000 sign-in...", false);
    {
        const juce::ScopedLock guard (shared.lock);
        // Must come before startTimeout(), requestStartValidation() and schedulePoll(), which read
        // the number. From here on, replies and timers of the previous attempt no longer match.
        ++shared.attemptNumber;
    }

    startTimeout();
    requestStartValidation();

    if (! openWebBrowser || ! openWebBrowser (shared.attempt.authorizeUrl))
    {
        shared.callbackServer.stop();
        // With the state cleared here, instead of going through fail(), no completion report is
        // sent to the broker.
        activeBrowserState.clear();
        endWebBrowserPhase();
        hooks.setAuthState (AuthState::error, "Could not open TONE3000 sign-in in your browser.", true);
        return;
    }

    // The time limit counts from the opened browser, not from the click that began the attempt.
    shared.pollStartMilliseconds = now();
    schedulePoll (currentAttemptNumber());
}

int SignInFlow::currentAttemptNumber() const
{
    const juce::ScopedLock guard (shared.lock);
    return shared.attemptNumber;
}

bool SignInFlow::isCurrentAttempt (int attemptNumber) const
{
    return currentAttemptNumber() == attemptNumber;
}

// The browser is opened without waiting for this reply. Success only changes the message, while a
// failure ends the attempt.
void SignInFlow::requestStartValidation()
{
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("state", shared.attempt.state);
    const auto request = HttpRequest::makeJsonPost (brokerOAuthUrl ("/start"), juce::JSON::toString (juce::var (body.release()), true));
    const auto attemptNumber = currentAttemptNumber();

    // The number is captured by value now; read on arrival, it would be that of whichever attempt
    // is current then. `use` stays in scope while the reply is handed to hooks.post.
    gate.submitTokenRequest (request, [this, alive = liveness.handle(), attemptNumber] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse())
            hooks.post ([this, attemptNumber, reply = std::move (reply)]
            {
                if (! isCurrentAttempt (attemptNumber))
                    return;

                if (reply.statusClass == HttpStatusClass::success)
                {
                    bool stillSigningIn;
                    {
                        const juce::ScopedLock guard (shared.lock);
                        stillSigningIn = shared.viewState.authState == AuthState::signingIn;
                    }
                    // A late success must not turn an error already shown back into a sign-in in
                    // progress.
                    if (stillSigningIn)
                        hooks.setAuthState (AuthState::signingIn, "Complete TONE3000 sign-in in your browser.", false);
                    return;
                }

                shared.pollStartMilliseconds = 0;
                // fail() clears activeBrowserState, so a poll already scheduled returns at its
                // first test.
                fail (AuthState::error, userMessageForResponse (reply), reply);
            });
    });
}

// Only changes what the user sees; the attempt itself goes on. Someone who needs 30 seconds in the
// browser sees the error at 10 seconds, yet polling continues and the sign-in still completes.
void SignInFlow::startTimeout()
{
    const auto attemptNumber = currentAttemptNumber();

    callAfterDelay (loginGuardMs, [this, attemptNumber]
    {
        bool overdue;
        {
            const juce::ScopedLock guard (shared.lock);
            overdue = shared.viewState.authState == AuthState::signingIn && shared.attemptNumber == attemptNumber;
        }

        if (overdue)
            hooks.setAuthState (AuthState::error, "TONE3000 login taking longer than expected. If something went wrong you can retry.", true);
    });
}

// Called once by begin() and then only after a poll's reply, so an attempt has at most one poll
// waiting or under way. With 9999 ms elapsed the next poll comes after 1000 ms, with 10000 ms
// after 5000 ms.
void SignInFlow::schedulePoll (int attemptNumber)
{
    const auto start = shared.pollStartMilliseconds;
    const auto slow = start > 0 && now() - start >= fastPollPeriodMs;
    callAfterDelay (slow ? slowPollMs : fastPollMs, [this, attemptNumber] { poll (attemptNumber); });
}

void SignInFlow::poll (int attemptNumber)
{
    {
        const juce::ScopedLock guard (shared.lock);
        const auto& view = shared.viewState;
        const auto stateAllowsPoll = view.authState == AuthState::signingIn || (isRetryableIdleState (view.authState) && view.authCanRetry);

        // Returning without scheduling another poll ends the chain for good.
        if (shared.attemptNumber != attemptNumber || ! view.browserSignInPending || activeBrowserState.isEmpty() || ! stateAllowsPoll)
            return;
    }

    if (shared.pollStartMilliseconds > 0 && now() - shared.pollStartMilliseconds >= pollLimitMs)
    {
        fail (AuthState::error, tooLongMessage, std::nullopt);
        return;
    }

    HttpRequest request;
    request.url = brokerOAuthUrl ("/poll").withParameter ("state", shared.attempt.state);
    request.headers.set ("Content-Type", "application/json");

    gate.submitTokenRequest (request, [this, alive = liveness.handle(), attemptNumber] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse())
            hooks.post ([this, attemptNumber, reply = std::move (reply)] { handlePollReply (attemptNumber, reply); });
    });
}

void SignInFlow::handlePollReply (int attemptNumber, const HttpResponse& reply)
{
    // A poll of an attempt that a newer one replaced: whatever it says is not about the
    // attempt the user is waiting for.
    if (! isCurrentAttempt (attemptNumber))
        return;

    switch (reply.statusClass)
    {
        // Not found is treated like a pending result: the broker has no outcome to give yet.
        case HttpStatusClass::notFound:
            schedulePoll (attemptNumber);
            return;

        case HttpStatusClass::timeout:
        case HttpStatusClass::rateLimited:
        case HttpStatusClass::serverError:
        case HttpStatusClass::networkError:
            // One such reply is enough to end the browser phase; the poll is not repeated.
            fail (AuthState::serviceUnavailable, userMessageForResponse (reply), reply);
            return;

        case HttpStatusClass::badRequest:
        case HttpStatusClass::unauthorized:
        case HttpStatusClass::forbidden:
        case HttpStatusClass::unknown:
            fail (AuthState::error, userMessageForResponse (reply), reply);
            return;

        case HttpStatusClass::success:
            break;
    }

    const auto result = OAuthCallbackResult::fromPollReply (reply, shared.attempt.state);

    if (result.isPending())
        schedulePoll (attemptNumber);
    else
        handleCallback (result);
}

void SignInFlow::handleCallback (const OAuthCallbackResult& result)
{
    // A code issued for another attempt must not be exchanged with this attempt's verifier.
    if (result.state != shared.attempt.state)
        return;

    shared.callbackServer.stop();
    shared.pollStartMilliseconds = 0;
    // activeBrowserState stays set on purpose of the steps below: a failure in them, or in the
    // exchange, still has to be reported to the broker.
    endWebBrowserPhase();

    if (result.error.isNotEmpty())
    {
        fail (AuthState::error, "TONE3000 sign-in failed. Please try again.", std::nullopt);
        return;
    }

    // A result that carries a code goes on to the exchange even when it is also marked canceled.
    if (result.canceled && result.code.isEmpty())
    {
        reportWebBrowserCompletion (false, "TONE3000 sign-in was canceled.", std::nullopt);
        hooks.setAuthState (AuthState::signedOut, "TONE3000 sign-in was canceled.", false);
        return;
    }

    hooks.setAuthState (AuthState::signingIn, "Completing TONE3000 sign-in...", false);
    exchangeCode (result.code);
}

void SignInFlow::exchangeCode (const juce::String& code)
{
    if (code.isEmpty())
    {
        fail (AuthState::error, "TONE3000 sign-in could not be completed. Please try again.", std::nullopt);
        return;
    }

    // The verifier and redirect address must be those the authorize page was opened with, or the
    // token endpoint refuses the code. makeFormUrlEncodedRequest() sends these parameters in the
    // body, not in the address.
    const auto url = tone3000ApiUrl ("/oauth/token")
                         .withParameter ("grant_type", "authorization_code")
                         .withParameter ("code", code)
                         .withParameter ("code_verifier", shared.attempt.codeVerifier)
                         .withParameter ("redirect_uri", shared.attempt.redirectUri)
                         .withParameter ("client_id", tone3000ClientId());
    const auto attemptNumber = currentAttemptNumber();

    gate.submitTokenRequest (makeFormUrlEncodedRequest (url), [this, alive = liveness.handle(), attemptNumber] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse())
            hooks.post ([this, attemptNumber, reply = std::move (reply)]
            {
                if (isCurrentAttempt (attemptNumber))
                    handleExchangeReply (reply);
            });
    });
}

void SignInFlow::handleExchangeReply (const HttpResponse& reply)
{
    if (reply.statusClass != HttpStatusClass::success)
    {
        fail (AuthState::error, userMessageForResponse (reply), reply);
        return;
    }

    const auto parsed = parseTokenResponse (reply.body, now());
    {
        const juce::ScopedLock guard (shared.lock);
        // A reply without an access token may still carry a refresh token or an expiry, so a blank
        // session is stored instead of a partial one.
        shared.session = parsed.accessToken.isEmpty() ? OAuthSession() : parsed;
    }

    if (parsed.accessToken.isEmpty())
    {
        fail (AuthState::error, "TONE3000 sign-in did not return a usable session.", std::nullopt);
        return;
    }

    shared.signInNotice.clear();

    // A failed save does not undo the sign-in: the session in memory serves this run, and the
    // notice tells the user.
    if (! SessionKeychain::save (parsed).saved)
        shared.signInNotice = "Signed in, but your sign-in could not be saved for next time.";

    hooks.fetchUser();
}

void SignInFlow::reportWebBrowserCompletion (bool success, const juce::String& message, const std::optional<HttpResponse>& reply)
{
    if (activeBrowserState.isEmpty())
        return;

    const auto state = activeBrowserState;
    // Cleared before the report is sent, so a second call for the same attempt returns at the top.
    activeBrowserState.clear();
    shared.pollStartMilliseconds = 0;
    endWebBrowserPhase();

    auto report = std::make_unique<juce::DynamicObject>();
    report->setProperty ("state", state);
    report->setProperty ("status", success ? "success" : "error");
    report->setProperty ("message", message);

    // Without a reply, as when polling runs out of time, the report holds only state, status and
    // message.
    if (reply.has_value())
    {
        report->setProperty ("httpStatus", reply->statusCode);
        report->setProperty ("error", errorCodeOfResponse (*reply));
    }

    gate.submitTokenRequest (HttpRequest::makeJsonPost (brokerOAuthUrl ("/complete"), juce::JSON::toString (juce::var (report.release()), true)), {});
}

void SignInFlow::abandon()
{
    shared.callbackServer.stop();
    shared.pollStartMilliseconds = 0;
    activeBrowserState.clear();
    endWebBrowserPhase();
}

void SignInFlow::endWebBrowserPhase()
{
    bool wasPending;
    {
        const juce::ScopedLock guard (shared.lock);
        wasPending = shared.viewState.browserSignInPending;
        shared.viewState.browserSignInPending = false;
    }

    // Publishes only on a real change: handleCallback() followed by a failure report comes through
    // here twice, and the second pass is silent.
    if (wasPending)
        hooks.publishStateChange();
}

// The report must clear activeBrowserState, because an error with retry allowed is a state in
// which poll() would otherwise carry on.
void SignInFlow::fail (AuthState state, const juce::String& message, const std::optional<HttpResponse>& reply)
{
    reportWebBrowserCompletion (false, message, reply);
    hooks.setAuthState (state, message, true);
}

} // namespace Karvo::Pelorin::Tone3000
