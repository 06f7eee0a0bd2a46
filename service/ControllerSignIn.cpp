// The browser sign-in: an authorisation-code attempt with PKCE, completed by polling the
// broker, then the code exchange at the service's token endpoint.

#include "service/Controller.h"

#include "service/ResponseMessages.h"
#include "service/ServiceEndpoints.h"
#include "service/SessionKeychain.h"
#include "service/TokenRequests.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr int loginGuardMs = 10000;
constexpr int fastPollMs = 1000;
constexpr int slowPollMs = 5000;
constexpr std::int64_t fastPollPeriodMs = 10000;
constexpr std::int64_t pollLimitMs = 120000;

const juce::String tooLongMessage { "TONE3000 login took too long, aborted. You can retry anytime." };

bool isRetryableIdleState (AuthState state)
{
    return state == AuthState::signedOut || state == AuthState::authExpired || state == AuthState::offline
        || state == AuthState::serviceUnavailable || state == AuthState::error;
}

} // namespace

void Controller::login()
{
    const auto state = getViewState();

    if (state.authState == AuthState::signedIn)
    {
        submitCurrentSourceRequest (false);
        return;
    }

    if (! state.canRetry)
        return;

    switch (state.authState)
    {
        case AuthState::signedOut:
        case AuthState::authExpired:
        case AuthState::offline:
        case AuthState::error:
            beginLogin();
            break;

        case AuthState::serviceUnavailable:
        {
            OAuthSession current;
            {
                const juce::ScopedLock guard (lock);
                current = session;
            }

            if (current.isAccessTokenUsable (now()))
                fetchUser();
            else if (current.refreshToken.isNotEmpty())
                refreshSession ({}, true);
            else
                restoreSessionFromKeychain();
            break;
        }

        case AuthState::signingIn:
        case AuthState::refreshing:
        case AuthState::signedIn:
            break;
    }
}

void Controller::beginLogin()
{
    if (tone3000ClientId().isEmpty() || redirectUri().isEmpty() || brokerBaseUrl().isEmpty())
    {
        setAuthState (AuthState::error, "TONE3000 sign-in is not available in this version.", false);
        return;
    }

    localCallbackServer.stop();
    auto attempt = OAuthLoginAttempt::make (tone3000ClientId(), redirectUri(), secureRandom);

    if (! attempt.has_value())
    {
        setAuthState (AuthState::error, "TONE3000 sign-in could not be completed. Please try again.", true);
        return;
    }

    loginAttempt = std::move (*attempt);
    activeBrowserState = loginAttempt.state;
    brokerPollStartMilliseconds = 0;
    {
        const juce::ScopedLock guard (lock);
        viewState.browserSignInPending = true;
    }

    setAuthState (AuthState::signingIn, "Opening secure TONE3000 sign-in...", false);
    {
        const juce::ScopedLock guard (lock);
        ++loginAttemptNumber;
    }

    startLoginTimeout();
    requestOAuthStartValidation();

    if (! openBrowser || ! openBrowser (loginAttempt.authorizeUrl))
    {
        localCallbackServer.stop();
        activeBrowserState.clear();
        endBrowserPhase();
        setAuthState (AuthState::error, "Could not open TONE3000 sign-in in your browser.", true);
        return;
    }

    brokerPollStartMilliseconds = now();
    scheduleBrokerPoll (currentLoginAttemptNumber());
}

int Controller::currentLoginAttemptNumber() const
{
    const juce::ScopedLock guard (lock);
    return loginAttemptNumber;
}

bool Controller::isCurrentLoginAttempt (int attemptNumber) const
{
    return currentLoginAttemptNumber() == attemptNumber;
}

void Controller::requestOAuthStartValidation()
{
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("state", loginAttempt.state);
    const auto request = HttpRequest::makeJsonPost (brokerOAuthUrl ("/start"), juce::JSON::toString (juce::var (body.release()), true));
    const auto attemptNumber = currentLoginAttemptNumber();

    submitTokenRequest (request, [this, alive = liveness.handle(), attemptNumber] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse())
            post ([this, attemptNumber, reply = std::move (reply)]
            {
                if (! isCurrentLoginAttempt (attemptNumber))
                    return;

                if (reply.statusClass == HttpStatusClass::success)
                {
                    continueLoginAfterOAuthStartValidation();
                    return;
                }

                brokerPollStartMilliseconds = 0;
                failSignIn (AuthState::error, userMessageForResponse (reply), reply);
            });
    });
}

void Controller::continueLoginAfterOAuthStartValidation()
{
    if (getViewState().authState == AuthState::signingIn)
        setAuthState (AuthState::signingIn, "Complete TONE3000 sign-in in your browser.", false);
}

void Controller::startLoginTimeout()
{
    const auto attemptNumber = currentLoginAttemptNumber();

    callAfterDelay (loginGuardMs, [this, attemptNumber]
    {
        bool overdue;
        {
            const juce::ScopedLock guard (lock);
            overdue = viewState.authState == AuthState::signingIn && loginAttemptNumber == attemptNumber;
        }

        if (overdue)
            setAuthState (AuthState::error, "TONE3000 login taking longer than expected. If something went wrong you can retry.", true);
    });
}

void Controller::scheduleBrokerPoll (int attemptNumber)
{
    const auto slow = brokerPollStartMilliseconds > 0 && now() - brokerPollStartMilliseconds >= fastPollPeriodMs;
    callAfterDelay (slow ? slowPollMs : fastPollMs, [this, attemptNumber] { pollBrokerCallback (attemptNumber); });
}

void Controller::pollBrokerCallback (int attemptNumber)
{
    {
        const juce::ScopedLock guard (lock);
        const auto state = viewState.authState;
        const auto stateAllowsPoll = state == AuthState::signingIn || (isRetryableIdleState (state) && viewState.canRetry);

        if (loginAttemptNumber != attemptNumber || ! viewState.browserSignInPending || activeBrowserState.isEmpty() || ! stateAllowsPoll)
            return;
    }

    if (brokerPollStartMilliseconds > 0 && now() - brokerPollStartMilliseconds >= pollLimitMs)
    {
        failSignIn (AuthState::error, tooLongMessage, std::nullopt);
        return;
    }

    HttpRequest request;
    request.url = brokerOAuthUrl ("/poll").withParameter ("state", loginAttempt.state);
    request.headers.set ("Content-Type", "application/json");

    submitTokenRequest (request, [this, alive = liveness.handle(), attemptNumber] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse())
            post ([this, attemptNumber, reply = std::move (reply)] { handlePollReply (attemptNumber, reply); });
    });
}

void Controller::handlePollReply (int attemptNumber, const HttpResponse& reply)
{
    // A poll of an attempt that a newer one replaced: whatever it says is not about the
    // attempt the user is waiting for.
    if (! isCurrentLoginAttempt (attemptNumber))
        return;

    switch (reply.statusClass)
    {
        case HttpStatusClass::notFound:
            scheduleBrokerPoll (attemptNumber);
            return;

        case HttpStatusClass::timeout:
        case HttpStatusClass::rateLimited:
        case HttpStatusClass::serverError:
        case HttpStatusClass::networkError:
            failSignIn (AuthState::serviceUnavailable, userMessageForResponse (reply), reply);
            return;

        case HttpStatusClass::badRequest:
        case HttpStatusClass::unauthorized:
        case HttpStatusClass::forbidden:
        case HttpStatusClass::unknown:
            failSignIn (AuthState::error, userMessageForResponse (reply), reply);
            return;

        case HttpStatusClass::success:
            break;
    }

    const auto result = OAuthCallbackResult::fromPollReply (reply, loginAttempt.state);

    if (result.isPending())
        scheduleBrokerPoll (attemptNumber);
    else
        handleOAuthCallback (result);
}

void Controller::handleOAuthCallback (const OAuthCallbackResult& result)
{
    if (result.state != loginAttempt.state)
        return;

    localCallbackServer.stop();
    brokerPollStartMilliseconds = 0;
    endBrowserPhase();

    if (result.error.isNotEmpty())
    {
        failSignIn (AuthState::error, "TONE3000 sign-in failed. Please try again.", std::nullopt);
        return;
    }

    if (result.canceled && result.code.isEmpty())
    {
        publishOAuthBrowserCompletion (false, "TONE3000 sign-in was canceled.", std::nullopt);
        setAuthState (AuthState::signedOut, "TONE3000 sign-in was canceled.", false);
        return;
    }

    setAuthState (AuthState::signingIn, "Completing TONE3000 sign-in...", false);
    exchangeCode (result.code);
}

void Controller::exchangeCode (const juce::String& code)
{
    if (code.isEmpty())
    {
        failSignIn (AuthState::error, "TONE3000 sign-in could not be completed. Please try again.", std::nullopt);
        return;
    }

    const auto url = tone3000ApiUrl ("/oauth/token")
                         .withParameter ("grant_type", "authorization_code")
                         .withParameter ("code", code)
                         .withParameter ("code_verifier", loginAttempt.codeVerifier)
                         .withParameter ("redirect_uri", loginAttempt.redirectUri)
                         .withParameter ("client_id", tone3000ClientId());
    const auto attemptNumber = currentLoginAttemptNumber();

    submitTokenRequest (makeFormUrlEncodedRequest (url), [this, alive = liveness.handle(), attemptNumber] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse())
            post ([this, attemptNumber, reply = std::move (reply)]
            {
                if (! isCurrentLoginAttempt (attemptNumber))
                    return;

                if (reply.statusClass != HttpStatusClass::success)
                {
                    failSignIn (AuthState::error, userMessageForResponse (reply), reply);
                    return;
                }

                const auto parsed = parseTokenResponse (reply.body, now());
                {
                    const juce::ScopedLock guard (lock);
                    session = parsed.accessToken.isEmpty() ? OAuthSession() : parsed;
                }

                if (parsed.accessToken.isEmpty())
                {
                    failSignIn (AuthState::error, "TONE3000 sign-in did not return a usable session.", std::nullopt);
                    return;
                }

                signInNotice.clear();

                if (! SessionKeychain::save (parsed).saved)
                    signInNotice = "Signed in, but your sign-in could not be saved for next time.";

                fetchUser();
            });
    });
}

void Controller::failSignIn (AuthState state, const juce::String& message, const std::optional<HttpResponse>& reply)
{
    publishOAuthBrowserCompletion (false, message, reply);
    setAuthState (state, message, true);
}

} // namespace Karvo::Pelorin::Tone3000
