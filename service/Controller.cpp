// The Controller's life, and its request operations, which its request gate carries out.

#include "service/Controller.h"

#include "library/LibraryStore.h"
#include "library/RecentModelsStore.h"
#include "library/slots/FileInspectionCache.h"
#include "library/slots/LocalPackBuilds.h"
#include "library/slots/RigSlotLoader.h"
#include "service/ArtworkFetcher.h"
#include "service/CachedTones.h"
#include "service/FavoriteRecords.h"
#include "service/ListPaging.h"
#include "service/MetadataRefreshQueue.h"
#include "service/RequestGate.h"
#include "service/SavedToneLibrary.h"
#include "service/SignInFlow.h"
#include "ui/SettingsStore.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// The request gate's renewal (the session's refresh, invisible) and its report of
// rate-limited replies (posted to noteRateLimited).
RequestGate::Hooks requestGateHooksOf (Controller& controller)
{
    // The hooks capture the Controller by reference, so they must not be called once it is gone;
    // the gate is a member and goes with it. The report is posted with its own copy of the reply,
    // because it may come from a pool thread while publication belongs to the message thread.
    RequestGate::Hooks hooks;
    hooks.renewToken = [&controller] (std::function<void (bool)> completion) { controller.refreshSession (std::move (completion), false); };
    hooks.rateLimited = [&controller] (const HttpResponse& reply) { controller.post ([&controller, reply] { controller.noteRateLimited (reply); }); };
    return hooks;
}

// The sign-in flow's calls back: the sign-in state, publication, the user fetch, post.
SignInFlow::Hooks signInFlowHooksOf (Controller& controller)
{
    // Apart from post, these hooks run at once on the thread that calls them, so work that starts
    // on a pool thread has to go through post first.
    SignInFlow::Hooks hooks;
    hooks.setAuthState = [&controller] (AuthState state, juce::String message, bool canRetry)
    { controller.setAuthState (state, std::move (message), canRetry); };
    hooks.publishStateChange = [&controller] { controller.publishStateChange(); };
    hooks.fetchUser = [&controller] { controller.fetchUser(); };
    hooks.post = [&controller] (std::function<void()> fn) { controller.post (std::move (fn)); };
    return hooks;
}

} // namespace

// Members are built in the order the header declares them, whatever the order written here. The
// gate must therefore stay declared before the sign-in flow and the artwork fetcher, which receive
// a reference to it, and the view state before the cached tones, which refer to two of its maps.
// The lambdas take `this` while it is still under construction, so a part must not call them from
// its own constructor.
Controller::Controller()
    : library (SavedToneLibrary::makeEmpty()),
      cachedTones (std::make_unique<CachedTones> (viewState.toneListsByCategory, viewState.modelsByTone)),
      listPaging (std::make_unique<ListPaging>()),
      metadataRefreshes (std::make_unique<MetadataRefreshQueue>()),
      favoriteRecords (std::make_unique<FavoriteRecords>()),
      fileInspections (std::make_unique<FileInspectionCache>()),
      requestGate (std::make_unique<RequestGate> (httpClient, lock, session, clock, liveness, requestGateHooksOf (*this))),
      rigSlotLoader (std::make_unique<RigSlotLoader> (slotAccess)),
      signInFlow (std::make_unique<SignInFlow> (SignInFlow::Shared { lock, viewState, session, loginAttempt, loginAttemptNumber,
                                                                     brokerPollStartMilliseconds, signInNotice, localCallbackServer, clock },
                                                *requestGate, liveness, signInFlowHooksOf (*this))),
      artworkFetcher (std::make_unique<ArtworkFetcher> (lock, *requestGate, liveness, [this] (const Tone& tone, const HttpResponse& reply)
                                                        { post ([this, tone, reply] { handleImageResponse (tone, reply); }); })),
      localPackBuilds (std::make_unique<LocalPackBuilds> (
          liveness.handle(), [this] (std::function<void()> fn) { post (std::move (fn)); },
          [this] (LoadedAssetSlot slot, const LocalPackBuilds::Pick& pick, const juce::Array<Model>& models)
          { installLocalPack (slot, pick.folder, pick.selectedFile, models); }))
{
    viewState.sortOrder = SettingsStore::readBrowserSort();
    // applyLibraryAvailabilityFlags expects its caller to hold the lock.
    const juce::ScopedLock guard (lock);
    applyLibraryAvailabilityFlags();
}

Controller::~Controller()
{
    // Comes first so that posted functions still in the queue find the token ended and do nothing.
    // Do not hold the lock here: this waits for running continuations, and one of them may be
    // waiting for the lock.
    liveness.end();
    localCallbackServer.stop();
    httpClient.removeAllJobs (3000);
}

void Controller::addListener (Listener* listener) { listeners.add (listener); }
void Controller::removeListener (Listener* listener) { listeners.remove (listener); }

BrowserViewState Controller::getViewState() const
{
    // Fetched before locking, so the client is not called with the lock held. The counts go into
    // the copy alone and leave the Controller's own view state as it was.
    const auto stats = httpClient.getRequestStats();
    const juce::ScopedLock guard (lock);
    auto copy = viewState;
    copy.requestsThisMinute = stats.requestsThisMinute;
    copy.averageRequestsPerMinute = stats.averagePerMinute;
    return copy;
}

void Controller::post (std::function<void()> fn)
{
    // The function runs in a later message even when post is called on the message thread, so the
    // caller's own code finishes first. The lambda holds a handle of its own because the message
    // can outlive the Controller.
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
        // Unlike post, this does not test `fn`, so callers must pass a callable one: an empty
        // std::function throws when called.
        if (alive.isAlive())
            fn();
    });
}

std::int64_t Controller::now() const
{
    // Time is read through the replaceable clock, so a test's clock governs the rate-limit window
    // as well.
    return clock->nowMilliseconds();
}

HttpRequest Controller::makeAuthorizedGetRequest (const juce::URL& url) const
{
    // This and the next three operations only forward to the gate, which spares their callers its
    // header.
    return requestGate->makeAuthorizedGetRequest (url);
}

void Controller::submitAuthenticated (HttpRequest request, std::function<void (HttpResponse)> onReply, bool retryAuthOnce)
{
    requestGate->submitAuthenticated (std::move (request), std::move (onReply), retryAuthOnce);
}

void Controller::submitDownload (HttpRequest request, std::function<void (HttpResponse)> onReply)
{
    requestGate->submitDownload (std::move (request), std::move (onReply));
}

void Controller::submitTokenRequest (HttpRequest request, std::function<void (HttpResponse)> completion)
{
    requestGate->submitTokenRequest (std::move (request), std::move (completion));
}

void Controller::noteRateLimited (const HttpResponse& reply)
{
    // Worked out before locking, from the reply and the current time.
    const auto window = RequestGate::rateLimitWindowOf (reply, now());
    {
        // The three fields change under one lock, so a getViewState call on another thread cannot
        // copy half of an old window and half of a new one.
        const juce::ScopedLock guard (lock);
        viewState.rateLimitAnnounced = window.announced;
        viewState.rateLimitNotedAt = window.notedAt;
        viewState.rateLimitedUntil = window.until;
    }
    // Stands outside the block because listeners must be called without the lock.
    publishStateChange();
}

void Controller::setClockForTesting (std::shared_ptr<ControllerClock> replacement)
{
    // One clock for the sign-in and for the request counts the browser shows.
    httpClient.setClockForTesting (replacement);
    // Moved last, since the move empties `replacement` and the client needs the same clock above.
    clock = std::move (replacement);
}
void Controller::setWebBrowserOpenerForTesting (std::function<bool (const juce::URL&)> opener)
{
    signInFlow->setWebBrowserOpenerForTesting (std::move (opener));
}

void Controller::setSecureRandomSourceForTesting (SecureRandomSource source)
{
    signInFlow->setSecureRandomSourceForTesting (std::move (source));
}

void Controller::setLibraryForTesting (std::unique_ptr<SavedToneLibrary> replacement)
{
    const juce::ScopedLock guard (lock);
    library = std::move (replacement);
    // The flags depend on the library, so they are recomputed before the lock is released and no
    // reader sees the new library with the old flags.
    applyLibraryAvailabilityFlags();
}

void Controller::setSessionForTesting (const OAuthSession& replacement)
{
    const juce::ScopedLock guard (lock);
    session = replacement;
}

void Controller::setBrowserSelectionForTesting (BrowserSource source, BrowserCategory category, const juce::String& searchText)
{
    // Stores the three values as given, without the limit on categories that setBrowserCategory
    // applies, and requests no list.
    const juce::ScopedLock guard (lock);
    viewState.source = source;
    viewState.category = category;
    viewState.searchText = searchText;
    applyLibraryAvailabilityFlags();
}

void Controller::setLoadedSlotsForTesting (const std::array<std::optional<Tone>, 3>& tones, const std::array<juce::File, 3>& files)
{
    // Both arrays use the slot order pedal, amp, cab and change together, so one index means the
    // same slot in each.
    const juce::ScopedLock guard (lock);
    loadedSlotTones = tones;
    loadedSlotFiles = files;
}

OAuthSession Controller::getSessionForTesting() const
{
    const juce::ScopedLock guard (lock);
    // The copy is made before the guard releases the lock, so a renewal on a pool thread cannot
    // change the session halfway through.
    return session;
}

} // namespace Karvo::Pelorin::Tone3000
