// The Controller's sign-in state and session: state changes, restoring the stored
// session, token refresh, the user fetch and the report to the broker.

#include "service/Controller.h"

#include "library/LibraryStore.h"
#include "rig/PluginIdentity.h"
#include "service/BoundedJson.h"
#include "service/JsonValues.h"
#include "service/MetadataRefreshQueue.h"
#include "service/ResponseMessages.h"
#include "service/ServiceEndpoints.h"
#include "service/ServiceTrace.h"
#include "service/SessionKeychain.h"
#include "service/SignInFlow.h"
#include "service/TokenRequests.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

const juce::String refreshingMessage { "Refreshing your TONE3000 sign-in..." };
const juce::String logInAgainMessage { "Please log in to TONE3000 again." };
const juce::String notSavedNotice { "Signed in, but your sign-in could not be saved for next time." };

// Separates failures that may pass from the rest. The choice matters in login():
// serviceUnavailable retries with the tokens at hand, while error starts a new web sign-in.
bool isServiceUnavailableClass (HttpStatusClass statusClass)
{
    return statusClass == HttpStatusClass::timeout || statusClass == HttpStatusClass::rateLimited
        || statusClass == HttpStatusClass::serverError || statusClass == HttpStatusClass::networkError;
}

bool showsSavedLists (BrowserSource source)
{
    return source == BrowserSource::favorites || source == BrowserSource::created;
}

} // namespace

// Takes the lock itself and publishes after releasing it, so call it without holding the lock.
// Every state other than signedIn also ends the loading and paging flags, so no list keeps showing
// a load in progress.
void Controller::setAuthState (AuthState state, juce::String message, bool canRetry)
{
    traceServiceLine ("setAuthState: " + authStateLabel (state) + " canRetry=" + (canRetry ? "yes" : "no") + " message=" + message);
    {
        const juce::ScopedLock guard (lock);
        viewState.authState = state;
        // Copied here before the move on the next line empties `message`; swapping the two would
        // lose the sign-in text.
        viewState.authMessage = message;
        viewState.statusMessage = std::move (message);
        viewState.canRetry = canRetry;
        viewState.authCanRetry = canRetry;

        // Saved lists are filtered by sign-in state, so they are emptied while that state is still
        // undecided.
        if ((state == AuthState::signingIn || state == AuthState::refreshing) && showsSavedLists (viewState.source))
            viewState.clearResults();

        applyLibraryAvailabilityFlags();

        if (state != AuthState::signedIn)
        {
            viewState.loading = false;
            viewState.loadingMore = false;
            viewState.hasMorePages = false;
        }
    }
    publishStateChange();
}

// Shows the refreshing state and starts its time limit before the keychain is read, which happens
// in a posted step. The user therefore sees that something is under way, and a restore that gets
// stuck still ends in a retry.
void Controller::restoreSessionFromKeychain()
{
    {
        const juce::ScopedLock guard (lock);
        viewState.authState = AuthState::refreshing;
        viewState.statusMessage = refreshingMessage;
        viewState.authMessage = refreshingMessage;
        viewState.canRetry = false;
        viewState.authCanRetry = false;

        if (showsSavedLists (viewState.source))
            viewState.clearResults();

        applyLibraryAvailabilityFlags();
    }
    publishStateChange();
    startVisibleRefreshTimeout();
    post ([this] { restoreSessionFromKeychainNow(); });
}

// Takes one of four ways: nothing stored shows the saved lists signed out; a usable access token
// goes straight to the user fetch; an expired one with a refresh token is renewed first; an
// expired one without it asks for a new login.
void Controller::restoreSessionFromKeychainNow()
{
    OAuthSession stored;

    if (! SessionKeychain::load (stored))
    {
        BrowserSource source;
        {
            const juce::ScopedLock guard (lock);
            applyLibraryAvailabilityFlags();
            source = viewState.source;
        }

        if (source == BrowserSource::recent)
            reloadRecentModels ("Showing recent models.");
        else if (showsSavedLists (source))
            refreshLibraryTones ("Showing saved tones.");

        // Comes after the reload because applySavedToneLists writes the status text too; in this
        // order the hint to log in is what stays on show.
        setAuthState (AuthState::signedOut, "Showing saved tones. Log in to browse TONE3000.", false);
        return;
    }

    {
        // Stored before the token is judged, because refreshSession takes the refresh token from
        // the member and not from `stored`.
        const juce::ScopedLock guard (lock);
        session = stored;
    }

    if (stored.isAccessTokenUsable (now()))
    {
        fetchUser();
    }
    else if (stored.refreshToken.isEmpty())
    {
        {
            const juce::ScopedLock guard (lock);
            session = {};
        }
        setAuthState (AuthState::authExpired, logInAgainMessage, false);
    }
    else
    {
        // With no completion given, a successful renewal goes on to fetchUser by itself.
        refreshSession ({}, true);
    }
}

// Each start raises the generation, which disarms the timers before it. If a first wait captured 1
// and a retry raised the counter to 2, the first timer finds 1 against 2 and does nothing, so the
// retry gets its full 20 seconds.
void Controller::startVisibleRefreshTimeout()
{
    int generation;
    {
        const juce::ScopedLock guard (lock);
        generation = ++visibleRefreshGeneration;
    }

    callAfterDelay (20000, [this, generation]
    {
        bool stillWaiting;
        {
            const juce::ScopedLock guard (lock);
            stillWaiting = viewState.authState == AuthState::refreshing && visibleRefreshGeneration == generation;
        }

        // Called after the lock is released, since setAuthState takes it. Allowing a retry here
        // lets login() try again with the session it has.
        if (stillWaiting)
            setAuthState (AuthState::serviceUnavailable, "Refreshing your TONE3000 sign-in took too long. Please try again.", true);
    });
}

// Renews the access token. With a completion, the caller is told the outcome and carries on
// itself; without one, success leads to fetchUser. The visible state changes at the start only
// when `updateVisibleState` is set, but a failure always shows.
void Controller::refreshSession (std::function<void (bool)> completion, bool updateVisibleState)
{
    juce::String refreshToken;
    {
        const juce::ScopedLock guard (lock);
        refreshToken = session.refreshToken;
    }

    if (refreshToken.isEmpty())
    {
        // This may run on a thread other than the message thread, where the state change is posted
        // instead. The completion below may then be called before the new state is visible.
        if (juce::MessageManager::existsAndIsCurrentThread())
            setAuthState (AuthState::authExpired, logInAgainMessage, false);
        else
            post ([this] { setAuthState (AuthState::authExpired, logInAgainMessage, false); });

        if (completion)
            completion (false);
        return;
    }

    if (updateVisibleState)
    {
        setAuthState (AuthState::refreshing, refreshingMessage, false);
        startVisibleRefreshTimeout();
    }

    const auto url = tone3000ApiUrl ("/oauth/token")
                         .withParameter ("grant_type", "refresh_token")
                         .withParameter ("refresh_token", refreshToken)
                         .withParameter ("client_id", tone3000ClientId());

    submitTokenRequest (makeFormUrlEncodedRequest (url), [this, alive = liveness.handle(), completion = std::move (completion)] (HttpResponse reply)
    {
        // The reply may arrive after the controller is gone, so `this` is touched only while the
        // handle can still be used. The work itself is posted rather than done in the callback.
        if (const auto use = alive.tryUse())
            post ([this, reply = std::move (reply), completion] { applyRefreshReply (reply, completion); });
    });
}

// Success replaces the session, a refusal ends it, and an outage leaves it as it was for another
// attempt.
void Controller::applyRefreshReply (const HttpResponse& reply, const std::function<void (bool)>& completion)
{
    switch (reply.statusClass)
    {
        case HttpStatusClass::success:
        {
            auto parsed = parseTokenResponse (reply.body, now());
            OAuthSession renewed;
            {
                const juce::ScopedLock guard (lock);

                // A token reply may leave out the refresh token, which means that the old one
                // stays in force. Without this the next renewal would find an empty token and
                // report the sign-in as expired.
                if (parsed.refreshToken.isEmpty())
                    parsed.refreshToken = session.refreshToken;

                session = parsed;
                renewed = session;
            }

            signInNotice.clear();

            // A failed save does not undo the sign-in. The notice is kept for applyUserReply,
            // which shows it in place of the usual signed-in text.
            if (! SessionKeychain::save (renewed).saved)
                signInNotice = notSavedNotice;

            if (completion)
                completion (true);
            else
                fetchUser();
            // Returns rather than breaks, so that the completion(false) after the switch is not
            // called as well.
            return;
        }

        case HttpStatusClass::badRequest:
        case HttpStatusClass::unauthorized:
        case HttpStatusClass::forbidden:
            // The service refused the token, so the stored copy goes too; otherwise the next
            // restore would load it and be refused again.
            signInNotice.clear();
            SessionKeychain::remove();
            {
                const juce::ScopedLock guard (lock);
                session = {};
            }
            setAuthState (AuthState::authExpired, logInAgainMessage, false);
            break;

        // The session is kept, so a retry from serviceUnavailable can use the same refresh token.
        case HttpStatusClass::timeout:
        case HttpStatusClass::rateLimited:
        case HttpStatusClass::serverError:
        case HttpStatusClass::networkError:
            setAuthState (AuthState::serviceUnavailable, userMessageForResponse (reply), true);
            break;

        case HttpStatusClass::notFound:
        case HttpStatusClass::unknown:
            setAuthState (AuthState::error, userMessageForResponse (reply), true);
            break;
    }

    // Reached by the failing cases only.
    if (completion)
        completion (false);
}

// The step that settles who is signed in: a usable stored token and a renewal without a completion
// both lead here, and the signed-in state is set once the reply succeeds.
void Controller::fetchUser()
{
    submitAuthenticated (makeAuthorizedGetRequest (tone3000ApiUrl ("/user")), [this, alive = liveness.handle()] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse())
            post ([this, reply = std::move (reply)] { applyUserReply (reply); });
    }, true);
}

// On failure the tokens stay in place, and both the waiting web browser page and the plug-in show
// the same message.
void Controller::applyUserReply (const HttpResponse& reply)
{
    if (reply.statusClass != HttpStatusClass::success)
    {
        const auto message = userMessageForResponse (reply);
        publishOAuthBrowserCompletion (false, message, reply);
        setAuthState (isServiceUnavailableClass (reply.statusClass) ? AuthState::serviceUnavailable : AuthState::error, message, true);
        return;
    }

    const auto json = parseJsonWithNestingLimit (reply.body);
    {
        // The user's details are in place before the signed-in state is published, so whoever
        // reacts to it finds the name and picture already there.
        const juce::ScopedLock guard (lock);
        viewState.userId = jsonInt64 (jsonMember (json, "id"));
        viewState.userName = jsonMember (json, "username").toString();
        viewState.avatarUrl = jsonMember (json, "avatar_url").toString();
    }

    setAuthState (AuthState::signedIn, signInNotice.isNotEmpty() ? signInNotice : juce::String ("Signed in to TONE3000."), false);

    // Collected under the lock but queued after it, because queueMetadataRefresh locks again. The
    // sign-in state is checked anew since the lock was free in between. Two slots loaded from tone
    // 42 add it once.
    juce::Array<Tone> slotTones;
    {
        const juce::ScopedLock guard (lock);

        if (viewState.authState == AuthState::signedIn)
            for (const auto& slotTone : loadedSlotTones)
                if (slotTone.has_value() && slotTone->id >= 1
                    && std::none_of (slotTones.begin(), slotTones.end(), [&] (const Tone& t) { return t.id == slotTone->id; }))
                    slotTones.add (*slotTone);
    }

    for (const auto& tone : slotTones)
        queueMetadataRefresh (tone);

    publishOAuthBrowserCompletion (true, PluginIdentity::get().productName + " can now browse, download, and load TONE3000 assets.", std::nullopt);
    submitCurrentSourceRequest (false);

    // The pack selectors of the slots list the service's whole tone, not just what a
    // restored state or a single download told the controller.
    LibraryToneIndex index;
    // Without a library store the index stays empty, and the loop below works from the service
    // alone.
    if (libraryStore != nullptr)
        index = libraryStore->collectLibraryTonesFor ({}, true);

    juce::Array<std::int64_t> packToneIds;
    {
        // The ids are gathered and marked as loading under one lock, while the requests are sent
        // after it.
        const juce::ScopedLock guard (lock);

        if (viewState.authState == AuthState::signedIn)
            for (const auto& record : slotRecords)
                collectLoadedPackToneIds (packToneIds, index, record.info);
    }

    if (packToneIds.isEmpty())
        return;

    // Publishes the loading marks and the library's models before the requests go out.
    publishStateChange();
    for (const auto toneId : packToneIds)
        submitModelsRequest (toneId, false);
}

// Call with the lock held. Ids below 1 and tones already gathered for another slot are passed
// over. The library's models are stored even when no fetch turns out to be needed.
void Controller::collectLoadedPackToneIds (juce::Array<std::int64_t>& ids, const LibraryToneIndex& library, const LoadedAssetInfo& info)
{
    const auto toneId = info.serviceToneId();
    if (toneId < 1 || ids.contains (toneId))
        return;

    storeSortedModelsForTone (toneId, library);

    // Answers false for a tone whose fetched list is cached, and for one already in flight.
    if (markToneModelsLoading (toneId))
        ids.add (toneId);
}

// Any web sign-in under way is abandoned first, then the stored and the live session are dropped.
// The queued description fetches go in the same locked step as the session, so none is left
// waiting for an account that is gone.
void Controller::signOut()
{
    signInFlow->abandon();
    signInNotice.clear();
    SessionKeychain::remove();
    {
        const juce::ScopedLock guard (lock);
        session = {};
        ++requestRevision;
        metadataRefreshes->clear();
    }
    // The state changes before the lists are reloaded, so they are filtered as signed out. The
    // reload then replaces the status text, while authMessage keeps the signed-out one.
    setAuthState (AuthState::signedOut, "Signed out of TONE3000. Showing saved tones.", false);

    BrowserSource source;
    {
        const juce::ScopedLock guard (lock);
        source = viewState.source;
    }

    if (source == BrowserSource::recent)
        reloadRecentModels ("Showing recent models.");
    else if (showsSavedLists (source))
        refreshLibraryTones ("Showing saved tones.");
}

} // namespace Karvo::Pelorin::Tone3000
