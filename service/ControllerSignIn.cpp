// The sign-in and retry control, and the web browser sign-in, which the sign-in flow carries out.

#include "service/Controller.h"

#include "service/SignInFlow.h"

namespace Karvo::Pelorin::Tone3000
{
void Controller::login()
{
    const auto state = getViewState();

    // For a user who is already signed in, the control reloads the current source instead.
    if (state.authState == AuthState::signedIn)
    {
        submitCurrentSourceRequest (false);
        return;
    }

    if (! state.authCanRetry)
        return;

    switch (state.authState)
    {
        case AuthState::signedOut:
        case AuthState::authExpired:
        case AuthState::offline:
        case AuthState::error:
            beginLogin();
            break;

        // An outage says nothing against the tokens, so they are tried before any web sign-in: a
        // usable access token repeats the user fetch, an expired one is renewed, and with neither
        // the keychain is read again.
        case AuthState::serviceUnavailable:
        {
            // Copied under the lock and used after it, because the calls below take the lock
            // themselves.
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

        // A sign-in under way is left to finish. The signedIn case has returned above and stands
        // here to complete the switch.
        case AuthState::signingIn:
        case AuthState::refreshing:
        case AuthState::signedIn:
            break;
    }
}

void Controller::beginLogin() { signInFlow->begin(); }
void Controller::handleOAuthCallback (const OAuthCallbackResult& result) { signInFlow->handleCallback (result); }
void Controller::exchangeCode (const juce::String& code) { signInFlow->exchangeCode (code); }

void Controller::publishOAuthBrowserCompletion (bool success, const juce::String& message, const std::optional<HttpResponse>& reply)
{
    signInFlow->reportWebBrowserCompletion (success, message, reply);
}

} // namespace Karvo::Pelorin::Tone3000
