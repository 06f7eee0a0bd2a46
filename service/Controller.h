#pragma once

// The TONE3000 controller: while the editor is open, the one object that signs the user
// in, keeps the session, sends the service's requests and publishes what the tone browser
// shows. This is its service side: sign-in through the broker, the session in the
// system's secret store, token refresh, the authenticated request layer with its rate-limit
// window, and the saved-tone lists of the library.
//
// Threads. Every public operation runs on the message thread unless its comment says
// otherwise. Requests run on the HttpClient's pool; their replies come back through post(),
// which runs a function on the message thread only while the Controller exists. Pool-thread
// continuations check the Controller's LivenessToken and hold a Use of it while they touch
// the Controller, and the destructor ends the token first, so no continuation ever sees a
// half-destroyed Controller. The recursive `lock` guards the view state and the session,
// which pool threads read; listeners are always called without it.

#include "service/BrowserViewState.h"
#include "service/ControllerClock.h"
#include "service/HttpClient.h"
#include "service/LivenessToken.h"
#include "service/LocalCallbackServer.h"
#include "service/OAuthLoginAttempt.h"
#include "service/OAuthSession.h"
#include "service/SavedToneLibrary.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace Karvo::Pelorin::Tone3000
{

class Controller
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // [message thread] A copy of the state just published.
        virtual void controllerChanged (const BrowserViewState& state) = 0;
    };

    // [message thread] Signed out, nothing requested; the stored session is read later,
    // when the browser first shows (restoreSessionFromKeychain).
    Controller();

    // [message thread] Ends the liveness token (continuations still running finish first),
    // stops the callback listener and removes the HTTP jobs (up to 3000 ms).
    ~Controller();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // [any thread] A copy of the view state with the current request counts.
    BrowserViewState getViewState() const;

    // Sign-in ------------------------------------------------------------------------------

    // The sign-in and retry control: reloads the list when signed in, starts a new attempt
    // or re-validates the session where the state allows a retry.
    void login();

    // Starts a browser sign-in attempt: PKCE values, the broker's start call, the page in
    // the browser, then polling (1 s, 5 s after 10 s, given up after 120 s).
    void beginLogin();

    // An outcome reported by the broker for the current attempt.
    void handleOAuthCallback (const OAuthCallbackResult& result);

    // Exchanges the authorisation code for the session, saves it, fetches the user.
    void exchangeCode (const juce::String& code);

    // Shows "Refreshing" and, on the next message, loads the stored session.
    void restoreSessionFromKeychain();
    void restoreSessionFromKeychainNow();

    // Signs out: stops the sign-in, deletes the stored session and shows the saved tones.
    void signOut();

    // Sets the sign-in state, message and retry flag, and publishes.
    void setAuthState (AuthState state, juce::String message, bool canRetry);

    // Requests the signed-in user; its reply signs the user in.
    void fetchUser();

    // Tells the broker once how the browser sign-in ended; nothing when none is open.
    void publishOAuthBrowserCompletion (bool success, const juce::String& message, const std::optional<HttpResponse>& reply);

    // [message thread, or a pool thread after a rejected reply] Renews the access token
    // with the refresh token; `completion` (may be empty) gets the outcome.
    void refreshSession (std::function<void (bool)> completion, bool updateVisibleState);

    // Requests ---------------------------------------------------------------------------

    // A service request with the bearer token, refreshed first when stale and refreshed
    // and resent once after a 401/403 when `retryAuthOnce`. `onReply` gets one reply (none
    // when the Controller goes first), on whatever thread: callers post their work.
    void submitAuthenticated (HttpRequest request, std::function<void (HttpResponse)> onReply, bool retryAuthOnce);

    // A request sent unchanged without a token (artwork, direct downloads).
    void submitDownload (HttpRequest request, std::function<void (HttpResponse)> onReply);

    // [any thread] A token or broker request, sent unchanged; the completion runs on the
    // pool thread whether or not the Controller still exists.
    void submitTokenRequest (HttpRequest request, std::function<void (HttpResponse)> completion);

    // [any thread] Runs `fn` later on the message thread if the Controller still exists.
    void post (std::function<void()> fn);

    // Opens the rate-limit window of a 429 reply and publishes.
    void noteRateLimited (const HttpResponse& reply);

    // A GET with the bearer token and the JSON content type.
    HttpRequest makeAuthorizedGetRequest (const juce::URL& url) const;

    // Publishes the view state now (with fresh request counts). Call without the lock.
    void publishStateChange();

    // Saved tones -----------------------------------------------------------------------

    // [lock held] Recomputes the library flags and whether the source can show results.
    void applyLibraryAvailabilityFlags();

    // Rebuilds the recent list from the library, then publishes.
    void reloadRecentModels (const juce::String& statusText);

    // Rebuilds the saved-tone lists for the source and category, publishes, then queues
    // metadata requests for tones the library knows only by id.
    void refreshLibraryTones (const juce::String& statusText);

    // Queues one metadata request per tone id while signed in.
    void queueMetadataRefresh (Tone tone);

    // Requests the first page (or the next with `loadMore`) of the current source. Only
    // the library's sources are listed by this side of the Controller.
    void submitCurrentSourceRequest (bool loadMore);

    // Testing ----------------------------------------------------------------------------

    void setClockForTesting (std::shared_ptr<ControllerClock> clock);
    void setBrowserOpenerForTesting (std::function<bool (const juce::URL&)> opener);
    void setLibraryForTesting (std::unique_ptr<SavedToneLibrary> library);
    void setSessionForTesting (const OAuthSession& session);
    void setBrowserSelectionForTesting (BrowserSource source, BrowserCategory category, const juce::String& searchText);
    void setLoadedSlotsForTesting (const std::array<std::optional<Tone>, 3>& tones, const std::array<juce::File, 3>& files);
    OAuthSession getSessionForTesting() const;
    const OAuthLoginAttempt& getLoginAttemptForTesting() const { return loginAttempt; }
    const HttpClient& getHttpClient() const { return httpClient; }

private:
    void submitAuthenticated (HttpRequest request, std::function<void (HttpResponse)> onReply, bool retryAuthOnce, int refreshesLeft);
    void applyRefreshReply (const HttpResponse& reply, const std::function<void (bool)>& completion);
    void applyUserReply (const HttpResponse& reply);
    void startVisibleRefreshTimeout();
    void requestOAuthStartValidation();
    void continueLoginAfterOAuthStartValidation();
    void startLoginTimeout();
    void scheduleBrokerPoll (int attemptNumber);
    void pollBrokerCallback (int attemptNumber);
    void handlePollReply (int attemptNumber, const HttpResponse& reply);
    void endBrowserPhase();
    void failSignIn (AuthState state, const juce::String& message, const std::optional<HttpResponse>& reply);
    void applySavedToneLists (const SavedToneLists& lists, const juce::String& statusText);
    void applyFavoriteOverrides (std::map<int, juce::Array<Tone>>& lists);
    void syncFavoriteToneLists();
    void refreshSlotFileFlags();
    void submitMetadataRefresh();
    void callAfterDelay (int delayMs, std::function<void()> fn);
    std::int64_t now() const;

    HttpClient httpClient;
    std::unique_ptr<SavedToneLibrary> library = SavedToneLibrary::makeEmpty();
    LocalCallbackServer localCallbackServer;
    juce::CriticalSection lock;
    BrowserViewState viewState;
    OAuthSession session;
    OAuthLoginAttempt loginAttempt;
    int loginAttemptNumber = 0;
    int visibleRefreshGeneration = 0;
    int requestRevision = 0;
    std::int64_t brokerPollStartMilliseconds = 0;
    juce::String signInNotice;
    juce::String activeBrowserState;

    // What the slots hold: the tone of each slot's loaded pack (pedal, amp, cab), the
    // files loaded in them, and the model lists of the loaded packs' tones.
    std::array<std::optional<Tone>, 3> loadedSlotTones;
    std::array<juce::File, 3> loadedSlotFiles;
    std::map<std::int64_t, juce::Array<Model>> loadedPackModelsByTone;

    juce::Array<Tone> metadataRefreshQueue;
    std::set<std::int64_t> metadataRefreshIds;

    juce::ListenerList<Listener> listeners;
    std::shared_ptr<ControllerClock> clock = ControllerClock::system();
    std::function<bool (const juce::URL&)> openBrowser;

    // Last member: ended first in the destructor, before anything above goes.
    LivenessToken liveness;

    JUCE_DECLARE_NON_COPYABLE (Controller)
};

} // namespace Karvo::Pelorin::Tone3000
