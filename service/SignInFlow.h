#pragma once

// The web browser sign-in: an authorisation-code attempt with PKCE, opened in the system web
// browser, completed by polling the broker (every second, every five after ten seconds,
// given up after two minutes), then the code exchanged for the session at the service's
// token endpoint. The broker hears once how the attempt ended. Replies and timers of an
// attempt that a newer one replaced are dropped.
//
// The attempt, its number, the poll start, the notice to show after signing in, the
// session and the view state are the owner's, under the owner's lock; the flow keeps the
// attempt's web browser phase (the state the broker is told about) and the system web browser
// opener. Its replies and delays run on the message thread while the owner exists.

#include "service/AuthState.h"
#include "service/BrowserViewState.h"
#include "service/ControllerClock.h"
#include "service/LivenessToken.h"
#include "service/LocalCallbackServer.h"
#include "service/OAuthLoginAttempt.h"
#include "service/OAuthSession.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Karvo::Pelorin::Tone3000
{

class RequestGate;

class SignInFlow
{
public:
    // What the flow asks of its owner, each on the message thread.
    struct Hooks
    {
        std::function<void (AuthState state, juce::String message, bool canRetry)> setAuthState;
        std::function<void()> publishStateChange; // the view state changed
        std::function<void()> fetchUser;          // a session was made: sign the user in
        std::function<void (std::function<void()>)> post;
    };

    // The owner's members the flow works on.
    struct Shared
    {
        juce::CriticalSection& lock;
        BrowserViewState& viewState;
        OAuthSession& session;
        OAuthLoginAttempt& attempt;
        int& attemptNumber;
        std::int64_t& pollStartMilliseconds;
        juce::String& signInNotice;
        LocalCallbackServer& callbackServer;
        const std::shared_ptr<ControllerClock>& clock;
    };

    SignInFlow (Shared shared, RequestGate& gate, const LivenessToken& ownerLiveness, Hooks hooks);

    // [message thread] Starts an attempt: PKCE values, the broker's start call, the page in
    // the system web browser, then polling. Without a working secure random source, or a
    // web browser that opens, it ends in Error with retry allowed.
    void begin();

    // [message thread] An outcome reported by the broker for the current attempt.
    void handleCallback (const OAuthCallbackResult& result);

    // [message thread] Exchanges the authorisation code for the session, saves it and asks
    // the owner to fetch the user.
    void exchangeCode (const juce::String& code);

    // [message thread] Tells the broker once how the web browser sign-in ended; nothing when
    // none is open.
    void reportWebBrowserCompletion (bool success, const juce::String& message, const std::optional<HttpResponse>& reply);

    // [message thread] Ends the web browser phase of any attempt without telling the broker
    // (signing out).
    void abandon();

    void setWebBrowserOpenerForTesting (std::function<bool (const juce::URL&)> opener) { openWebBrowser = std::move (opener); }
    void setSecureRandomSourceForTesting (SecureRandomSource source) { secureRandom = std::move (source); }

private:
    int currentAttemptNumber() const;
    bool isCurrentAttempt (int attemptNumber) const;
    void requestStartValidation();
    void startTimeout();
    void schedulePoll (int attemptNumber);
    void poll (int attemptNumber);
    void handlePollReply (int attemptNumber, const HttpResponse& reply);
    void handleExchangeReply (const HttpResponse& reply);
    void endWebBrowserPhase();
    void fail (AuthState state, const juce::String& message, const std::optional<HttpResponse>& reply);
    void callAfterDelay (int delayMs, std::function<void()> fn);
    std::int64_t now() const { return shared.clock->nowMilliseconds(); }

    Shared shared;
    RequestGate& gate;
    const LivenessToken& liveness;
    Hooks hooks;
    juce::String activeBrowserState; // the attempt's state until the broker heard how it ended
    std::function<bool (const juce::URL&)> openWebBrowser;
    SecureRandomSource secureRandom = systemSecureRandomBytes; // the attempt's verifier and state

    JUCE_DECLARE_NON_COPYABLE (SignInFlow)
};

} // namespace Karvo::Pelorin::Tone3000
