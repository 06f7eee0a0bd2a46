#pragma once

// The TONE3000 controller: while the editor is open, the one object that signs the user
// in, keeps the session, sends the service's requests and publishes what the tone browser
// shows. Its public operations are the whole interface; the work is done by the parts it
// owns, each in its own files: the view of the cached tone lists (CachedTones), the request
// gate (token, renewal and one resend, the rate limit), the sign-in flow (the web browser
// attempt through the broker), the list paging, the favourite records, the metadata queue,
// the artwork fetcher, the rig slot loader, the file inspections, the pack selections and
// the reading of picked folders as packs, off the message thread (LocalPackBuilds). The
// controller itself keeps the session, the view state and its publication, the slots'
// records, the library side and the restore, and ties the parts together. It holds the
// parts and the library's stores through pointers to types declared ahead, so a part's
// header reaches only its own files, Controller.cpp and the controller's files that call
// it; code that only listens includes ControllerListeners.h.
//
// Threads. Every public operation runs on the message thread unless its comment says
// otherwise. Requests run on the HttpClient's pool; their replies come back through post(),
// which runs a function on the message thread only while the Controller exists. Pool-thread
// continuations, the parts' among them, check the Controller's LivenessToken and hold a Use
// of it while they touch the Controller or a part, and the destructor ends the token first,
// so no continuation ever sees a half-destroyed Controller or part. The recursive `lock`
// guards the view state, the session and the caches, which pool threads and nested calls
// reach; the parts take it by reference. "(lock held)" after a thread tag means the caller
// holds it. Listeners are always called without it.

#include "library/LoadedAssetSlot.h"
#include "library/slots/LoadedAssetInfo.h"
#include "library/slots/LoadedAssetSelections.h"
#include "library/slots/LoadedAssetSummary.h"
#include "library/slots/LoadedPack.h"
#include "library/slots/RigSlotAccess.h"
#include "service/BrowserViewState.h"
#include "service/ControllerClock.h"
#include "service/ControllerListeners.h"
#include "service/HttpClient.h"
#include "service/LivenessToken.h"
#include "service/LocalCallbackServer.h"
#include "service/OAuthLoginAttempt.h"
#include "service/OAuthSession.h"

#include <juce_data_structures/juce_data_structures.h>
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

// The stores and the records the controller keeps through pointers, and its parts: their
// headers reach only the files that use them.
class LibraryStore;
class RecentModelsStore;
class SavedToneLibrary;
struct BrowserSessionState;
struct LibraryToneIndex;
struct RecentToneList;
struct SavedToneLists;
class FileInspectionCache;
class CachedTones;
class ListPaging;
class MetadataRefreshQueue;
class FavoriteRecords;
class RequestGate;
class RigSlotLoader;
class SignInFlow;
class ArtworkFetcher;
class LocalPackBuilds;

class Controller : private juce::Timer
{
public:
    // The tone browser panel listens through the first, the rig editor through the second.
    using Listener = ControllerListener;
    using LoadedAssetListener = Tone3000::LoadedAssetListener;

    // The rig's five slot access interfaces, in the rig's order; any may be null.
    using SlotAccess = RigSlotAccess;

    // [message thread] The controller of an open editor: loads into the rig through
    // `access`, brings up the library at its location (reading and rescanning the
    // collections) and the recent models, and keeps the browser tree in `sessionState`
    // (may be null).
    Controller (SlotAccess access, BrowserSessionState* sessionState);

    // [message thread] Signed out, nothing requested; the stored session is read later,
    // when the browser first shows (restoreSessionFromKeychain).
    Controller();

    // [message thread] Ends the liveness token (continuations still running finish first),
    // stops the callback listener and removes the HTTP jobs (up to 3000 ms).
    ~Controller();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    void addLoadedAssetListener (LoadedAssetListener* listener);
    void removeLoadedAssetListener (LoadedAssetListener* listener);

    // [any thread] A copy of the view state with the current request counts.
    BrowserViewState getViewState() const;

    // Sign-in ------------------------------------------------------------------------------

    // The sign-in and retry control: reloads the list when signed in, starts a new attempt
    // or re-validates the session where the state allows a retry.
    void login();

    // Starts a web browser sign-in attempt: PKCE values, the broker's start call, the page
    // in the system web browser, then polling (1 s, 5 s after 10 s, given up after 120 s).
    // Without a working secure random source it ends in Error, retry allowed.
    void beginLogin();

    // An outcome reported by the broker for the current attempt.
    void handleOAuthCallback (const OAuthCallbackResult& result);

    // Exchanges the authorisation code for the session, saves it, fetches the user. The
    // reply is dropped when a newer attempt was begun meanwhile.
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

    // Tells the broker once how the web browser sign-in ended; nothing when none is open.
    void publishOAuthBrowserCompletion (bool success, const juce::String& message, const std::optional<HttpResponse>& reply);

    // Renews the access token with the refresh token; `completion` (may be empty) gets the
    // outcome. [not the audio thread] (the message thread, or a pool thread after a rejected reply)
    void refreshSession (std::function<void (bool)> completion, bool updateVisibleState);

    // Requests ---------------------------------------------------------------------------

    // A service request with the bearer token, refreshed first when stale and refreshed
    // and resent once after a 401/403 when `retryAuthOnce`. A refresh's new token is sent
    // whatever its lifetime; only a refresh that failed or brought no access token ends
    // the request, unsent, with a made-up 401 "Authentication expired.". `onReply` gets
    // one reply (none when the Controller goes first), on whatever thread: callers post
    // their work.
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

    // Publishes now: the slot snapshot, the browser tree into the session state, the view
    // state to every Listener (each its own copy with fresh request counts), and the slots
    // to the LoadedAssetListeners when they changed. Call without the lock.
    void publishStateChange();

    // Publishes 50 ms later, once for any number of calls before then.
    void notifyListenersSoon();

    // What the three slots hold, as the rig editor shows it.
    LoadedAssetSelections getLoadedAssetSelections() const;

    // The "Tone3000Browser" tree of the view and the slots, as the host project keeps it.
    juce::ValueTree createStateTree() const;

    // Saved tones -----------------------------------------------------------------------

    // [message thread] (lock held) Recomputes the library flags and whether the source can
    // show results.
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

    // Library and slots ------------------------------------------------------------------

    // Files dropped on a slot tile: ".nam" (and impulse responses for pedal and cab).
    void loadFileIntoPedalSlot (const juce::File& file);
    void loadFileIntoAmpSlot (const juce::File& file);
    void loadFileIntoCabSlot (const juce::File& file);
    // Loads the file into the slot and, with a pack folder and its models, records the pack.
    void loadLocalFileIntoSlot (LoadedAssetSlot slot, const juce::File& file, const juce::File& packFolder,
                                const juce::Array<Model>& packModels);
    // [message thread] (lock held) Records the slot's local pack, or removes it without a
    // folder or models.
    void updateLocalPackSelection (LoadedAssetSlot slot, const juce::File& packFolder, const juce::File& file,
                                   const juce::Array<Model>& packModels);
    // One file of the local browser into its target's slot, without a pack.
    void loadLocalBrowserFile (const juce::File& file, LocalBrowserTarget target);
    // The folder as the target slot's pack: read off the message thread, then the selected
    // file or the pack's first is loaded and the pack recorded, unless the slot was given
    // something newer meanwhile (another folder, a file, a pack step, a restore).
    void setLoadedLocalPack (const juce::File& folder, LocalBrowserTarget target, const juce::File& selectedFile);

    // The pack selector of one slot.
    LoadedModelPackSelection getLoadedModelPackSelection (LoadedAssetSlot slot) const;
    void loadPackModelIntoSlot (LoadedAssetSlot slot, int index);
    // Steps to the next loadable model and loads it after 45 ms without a further step.
    void schedulePendingSlotLoad (LoadedAssetSlot slot, int step);
    void cancelPendingSlotLoad (LoadedAssetSlot slot);
    // [message thread] (lock held) The tone's models as the controller holds them.
    juce::Array<Model> getCachedModelsForTone (std::int64_t toneId) const;

    // A library model (its local file set) into the slot its category names; records the
    // slot and, when asked, the recent pack.
    void loadLibraryModelIntoSlot (const Model& model, bool recordInRecents);
    // Applies `mutate` to every cached copy of the model; publishes when any changed, at once
    // or, with `publishSoon` (a download's progress), coalesced 50 ms later.
    void updateModel (std::int64_t toneId, const Model& model, const std::function<void (Model&)>& mutate, bool publishSoon = false);
    void setPendingSlotDownload (LoadedAssetSlot slot, std::int64_t toneId, const Model& model, bool isDownloading, bool isLoading);
    void markPendingSlotDownloadLoading (LoadedAssetSlot slot, std::int64_t toneId, const Model& model);
    void clearPendingSlotDownload (LoadedAssetSlot slot, std::int64_t toneId, const Model& model);

    // A model picked in the browser: loaded when on disk, else downloaded, promoted and loaded.
    void downloadModel (std::int64_t toneId, const Model& model);
    // A model picked in a slot's pack selector; the newest pick for a slot wins.
    void downloadModelForLoadedPackSlot (LoadedAssetSlot slot, std::int64_t toneId, const Model& model);
    // A model download: with the token only under the service's API base.
    void submitModelDownload (HttpRequest request, std::function<void (HttpResponse)> onResponse);

    // [message thread] (lock held) What a slot holds (any other slot: the default record).
    LoadedAssetInfo getLoadedAssetInfo (LoadedAssetSlot slot) const;
    LoadedAssetSummary getLoadedPedalAssetSummary() const;
    LoadedAssetSummary getLoadedAmpAssetSummary() const;
    LoadedAssetSummary getLoadedCabAssetSummary() const;

    LibraryStore* getLibraryStore() const { return libraryStore.get(); }
    RecentModelsStore* getRecentModelsStore() const { return recentModels.get(); }

    // Browsing ---------------------------------------------------------------------------

    // Switches the source, brings the library's saved metadata up to date for the saved
    // sources, and requests the source's first page.
    void setBrowserSource (BrowserSource source);
    // Switches the layout; publishes only when it changed.
    void setViewMode (BrowserViewMode mode);
    // [message thread] (lock held) Rebuilds the visible tones from the cached lists, keeping
    // their order.
    void refreshVisibleToneList();

    // The first or next page of the search, and of the user's favorited or created tones.
    void submitSearchRequest (int revision, BrowserCategory category, int page);
    void submitUserToneListRequest (int revision, BrowserSource source, int page);
    void handleSearchResponse (int revision, BrowserCategory category, bool appendRequested, HttpResponse response);
    void handleUserToneListResponse (int revision, BrowserSource source, bool appendRequested, HttpResponse response);

    // The recent source while signed in: the service's downloaded list with its favourite
    // state, joined with the recent packs and the library.
    void submitDownloadedTonesRequest (int revision);

    // Models of a tone: opening and closing its list, and the list of a slot's tone.
    void submitModelsRequest (std::int64_t toneId, bool trackRevision);
    // With `loadFirstModel`, opening also loads the tone's first model, once its list is known.
    void toggleToneModels (std::int64_t toneId, bool loadFirstModel = false);
    void showModelsForTone (LoadedAssetSlot slot);
    // Downloads and loads the first model of the tone when its list arrives (or now).
    void loadFirstModelOfTone (std::int64_t toneId);
    // [any thread] The usable models that a models reply's body holds for the tone, and the
    // tone that a metadata reply's body describes, read as their replies are.
    static juce::Array<Model> modelsOfReply (const juce::String& body, AssetCategory category, std::int64_t toneId,
                                             const juce::String& format);
    static Tone toneOfReply (const juce::String& body, AssetCategory fallbackCategory);

    // The tone's picture into the image cache, announced to every copy of the tone.
    void downloadImageIfNeeded (const Tone& tone);

    // Marks the tone favourite (or not) at once and settles it with the service.
    void toggleFavorite (std::int64_t toneId, bool favorite);

    // Removes a downloaded model's files and entries from the library.
    void deleteModelFromLibrary (std::int64_t toneId, Model model);
    void removeSlotModelFromLibrary (LoadedAssetSlot slot, const Model& model);

    // Restores the view and the slots' records from a "Tone3000Browser" tree (nothing for
    // an invalid one), then publishes. Loads nothing into the rig.
    void restoreBrowserState (const juce::ValueTree& tree);
    // The same with the first "Tone3000Browser" child of a plug-in state.
    void restoreFromPluginState (const juce::ValueTree& pluginState);

    // Where embedded artwork of a restored state is written.
    static juce::File stateArtworkFolder();

    // The tone browser panel's controls ------------------------------------------------
    // Each takes the lock only for its one field; the panel then requests or publishes.

    // Stores the category (all for any but all, pedal, amp-and-cab, amp and cab); true when
    // it changed.
    bool setBrowserCategory (BrowserCategory category);
    // Stores the sort order; true when it changed.
    bool setBrowserSortOrder (SortOrder order);
    // How a debounced search text differed from the stored one.
    enum class SearchTextChange
    {
        unchanged,
        surroundingSpaceOnly,
        changed
    };
    // Stores the text. When it differs only in surrounding white space no request is due,
    // but the session state takes the browser tree so the project keeps the text.
    SearchTextChange setBrowserSearchText (const juce::String& text);
    // Stores the expanded flag; when it changed, the session state takes the browser tree
    // and the state is published.
    void setBrowserExpanded (bool expanded);

    // Testing ----------------------------------------------------------------------------
    void updateViewStateForTesting (const std::function<void (BrowserViewState&)>& change);
    int getMetadataRefreshesInFlightForTesting() const;
    int getImageDownloadsInFlightForTesting() const;
    void setPendingSlotDownloadForTesting (LoadedAssetSlot slot);
    bool hasPendingSlotDownloadForTesting (LoadedAssetSlot slot) const;
    // Whether a folder picked for the slot is still being read; once false, nothing picked
    // before reaches the slot.
    bool isBuildingLocalPackForTesting (LoadedAssetSlot slot) const;

    void setClockForTesting (std::shared_ptr<ControllerClock> clock);
    void setWebBrowserOpenerForTesting (std::function<bool (const juce::URL&)> opener);
    void setSecureRandomSourceForTesting (SecureRandomSource source);
    void setLibraryForTesting (std::unique_ptr<SavedToneLibrary> library);
    void setSessionForTesting (const OAuthSession& session);
    void setBrowserSelectionForTesting (BrowserSource source, BrowserCategory category, const juce::String& searchText);
    void setLoadedSlotsForTesting (const std::array<std::optional<Tone>, 3>& tones, const std::array<juce::File, 3>& files);
    OAuthSession getSessionForTesting() const;
    const OAuthLoginAttempt& getLoginAttemptForTesting() const { return loginAttempt; }
    const HttpClient& getHttpClient() const { return httpClient; }
    const FileInspectionCache& getFileInspectionsForTesting() const { return *fileInspections; }

private:
    // What the controller records of one slot.
    struct SlotRecord
    {
        juce::String filePath;       // the library or local-pack file loaded; empty for others
        LoadedAssetSummary summary;
        LoadedAssetInfo info;
        juce::File artworkFile;
        juce::MemoryBlock artworkPng;
        std::int64_t artworkToneId = 0;
    };

    void timerCallback() override;
    // [message thread] The tone a library model shows in its slot, with the artwork found
    // for it in `artwork`: the slots' and the lists' copies, the best picture first.
    Tone slotToneForModel (const Model& model, juce::File& artwork) const;
    static LoadedAssetSummary librarySlotSummary (const Model& model, const Tone& tone);
    // [message thread] The model's tone as a recent pack, when it is a service model of a
    // known gear.
    void recordRecentPack (const Model& model, const Tone& tone);
    void loadSlotFile (LoadedAssetSlot slot, const juce::File& file);
    // Whether the slot's loader took the file (an impulse response may be refused).
    bool loadSlotFileReportingSuccess (LoadedAssetSlot slot, const juce::File& file);
    void recordSlotFile (LoadedAssetSlot slot, const juce::File& file, AssetCategory category, const juce::String& formatWord, bool slimmable);
    // A folder's pack, read: the selected file (or the first) into the slot, the pack recorded.
    void installLocalPack (LoadedAssetSlot slot, const juce::File& folder, const juce::File& selectedFile,
                           const juce::Array<Model>& models);
    // [message thread] (lock held) The slot files into the model lists' selected flags.
    void syncLoadedSlotFiles();
    LoadedAssetSummary loadedAssetSummary (LoadedAssetSlot slot) const;
    juce::String favoriteFileForSlot (const juce::String& slotFile, const LoadedAssetInfo& info) const;
    void finishModelDownload (std::int64_t toneId, const Model& model, const juce::File& file, const HttpResponse& reply,
                              std::optional<LoadedAssetSlot> packSlot);
    bool hasPendingDownloadFor (LoadedAssetSlot slot, std::int64_t toneId, const Model& model) const;
    void startModelDownload (std::int64_t toneId, const Model& model, const juce::String& road, std::optional<LoadedAssetSlot> packSlot);

    void applyRefreshReply (const HttpResponse& reply, const std::function<void (bool)>& completion);
    void applyUserReply (const HttpResponse& reply);
    void startVisibleRefreshTimeout();
    void applySavedToneLists (const SavedToneLists& lists, const juce::String& statusText);
    void syncFavoriteToneLists();
    void refreshSlotFileFlags();
    void submitMetadataRefresh();
    void callAfterDelay (int delayMs, std::function<void()> fn);
    std::int64_t now() const;

    // Browsing: list paging, recent walk, models, metadata, artwork, favourites, restore.
    struct ToneListPage
    {
        juce::Array<Tone> tones;
        int page = 1;
        int totalPages = 1;
    };
    // The page's numbers and its mapped tones, of at most the first `pageSize` records.
    static ToneListPage parsePageInfo (const juce::String& body, std::optional<AssetCategory> requested, int pageSize);
    // [message thread] (lock held) The visible tones again from the cached lists, for the
    // current category.
    void rebuildVisibleTones();
    void applyLibraryStateToTones (const LibraryToneIndex& library);
    // `listWord` names the list in the trace: "category=amp", "source=favorites".
    void showListFailure (const juce::String& handler, int revision, const juce::String& listWord, const HttpResponse& response);
    // The reply's trace line and its parse summary, for a successful list reply.
    static void traceListReply (const juce::String& handler, int revision, const juce::String& listWord, const HttpResponse& response,
                                std::optional<AssetCategory> requested);
    // One line on what a list reply's body held, tone by tone (the first six); changes nothing.
    static juce::String describeToneListParse (const juce::String& body, std::optional<AssetCategory> requested);
    void syncLibraryMetadata (const juce::Array<Tone>& tones, const LibraryToneIndex& index);
    void handleDownloadedTonesResponse (int revision, const HttpResponse& response);
    void submitRecentFavoriteStateRequest (int revision, juce::Array<Tone> downloaded, int page, juce::Array<Tone> favorites);
    void handleRecentFavoriteStateResponse (int revision, juce::Array<Tone> downloaded, int page, juce::Array<Tone> favorites,
                                            const HttpResponse& response);
    void applyRecentFavoriteState (int revision, const juce::Array<Tone>& downloaded, const juce::Array<Tone>& favorites,
                                   bool favoritesComplete);
    void installRecentToneList (const RecentToneList& list, const juce::String& statusText);
    bool isCurrentRecentRequest (int revision) const;
    void sendModelsRequest (std::int64_t toneId, int revision, AssetCategory category, juce::String format,
                            std::optional<HttpResponse> firstReply);
    void handleModelsResponse (std::int64_t toneId, int revision, AssetCategory category, juce::String format, const HttpResponse& response);
    void mergeModelsResponses (std::int64_t toneId, int revision, AssetCategory category, juce::String format,
                               const HttpResponse& defaultReply, const HttpResponse& architectureTwoReply);
    void filterCompatibleModels (std::int64_t toneId, const Tone& tone, juce::Array<Model> models);
    bool markToneModelsLoading (std::int64_t toneId);
    // [message thread] (lock held) Appends the tone of the slot's service pack to `ids` when
    // its models are still to be fetched (none cached, or only what a restored state gave),
    // marking it loading; `library` seeds the list with the tone's models on disk meanwhile.
    void collectLoadedPackToneIds (juce::Array<std::int64_t>& ids, const LibraryToneIndex& library, const LoadedAssetInfo& info);
    bool clearToneModelsPending (std::int64_t toneId, bool collapse);
    void storeModelsForTone (std::int64_t toneId, const juce::Array<Model>& models);
    juce::Array<Model> storeSortedModelsForTone (std::int64_t toneId, const LibraryToneIndex& library);
    bool isStaleModelsReply (std::int64_t toneId, int revision);
    void handleMetadataResponse (const Tone& queued, const HttpResponse& response, Tone fresh, bool parsed);
    // [message thread] The tone's slot copies are no longer syncing their favourite.
    void clearSlotFavoriteSyncMarks (std::int64_t toneId);
    // [message thread] The service no longer has the tone: a manual tone, no favourite.
    void markToneGoneFromService (std::int64_t toneId);
    // [message thread] The fresh record into every copy of the tone and into the library.
    void applyRefreshedTone (const Tone& queued, const Tone& fresh);
    // [message thread] (lock held) The listed copies of the tone replaced by `merged`, where
    // the view shows it.
    void replaceListedTone (std::int64_t toneId, const Tone& merged);
    void handleImageResponse (const Tone& tone, const HttpResponse& response);
    void updateToneEverywhere (AssetCategory category, std::int64_t toneId, const std::function<void (Tone&)>& change);
    void submitFavoriteRequest (std::int64_t toneId, bool favorite, int revision);
    void handleFavoriteResponse (std::int64_t toneId, bool favorite, int revision, const HttpResponse& response);
    void promoteTemporaryFilesToFavorites (std::int64_t toneId);
    void removeToneFromFavorites (std::int64_t toneId);
    // [message thread] The labels of what the rig's slot holds when the controller has no
    // record of it; `summary` unchanged when the slot is empty or no slot.
    LoadedAssetSummary rigSlotSummary (LoadedAssetSlot slot, LoadedAssetSummary summary) const;
    // [message thread] (lock held) Sets the seeded models of a restored slot's tone.
    void seedSlotToneModels (const LoadedAssetInfo& info, const juce::File& slotFile, AssetCategory defaultCategory);

    // The members in construction order (destruction runs in the reverse order). The
    // parts stand last, after the liveness token: each holds references to members above
    // it, and every part goes before any of them.

    // The rig's slots, loaded through, and the processor's browser tree, written by every
    // publication; neither owned.
    SlotAccess slotAccess;
    BrowserSessionState* browserSessionState = nullptr;

    // The service client, the library's stores (absent in a controller made without the
    // rig) with the saved tones read through them, and the never-started callback listener.
    HttpClient httpClient;
    std::unique_ptr<LibraryStore> libraryStore;
    std::unique_ptr<RecentModelsStore> recentModels;
    std::unique_ptr<SavedToneLibrary> library;
    LocalCallbackServer localCallbackServer;

    juce::CriticalSection lock; // recursive; see the opening comment for what it guards
    BrowserViewState viewState;
    OAuthSession session;
    OAuthLoginAttempt loginAttempt;
    int requestRevision = 0;
    int loginAttemptNumber = 0;
    int visibleRefreshGeneration = 0;
    int publishSerial = 0;
    bool publishPending = false;
    std::int64_t brokerPollStartMilliseconds = 0;
    juce::String signInNotice;
    std::shared_ptr<ControllerClock> clock = ControllerClock::system(); // the time and the delayed calls

    // What the slots hold (pedal, amp, cab): each slot's record, the tone of each slot's
    // loaded pack and the files loaded in them.
    std::array<SlotRecord, 3> slotRecords;
    std::array<std::optional<Tone>, 3> loadedSlotTones;
    std::array<juce::File, 3> loadedSlotFiles;

    // The models requests in flight, and the models known per tone of the loaded packs.
    std::set<std::int64_t> pendingModelRequests;   // tones whose models request is unanswered
    std::set<std::int64_t> autoLoadPendingToneIds; // tones whose first model loads once the list came
    std::map<std::int64_t, juce::Array<Model>> loadedPackModelsByTone;
    std::set<std::int64_t> restoredOnlyPackTones;  // pack lists known only from a restored state
    // The loaded pack of each slot, the pack steps waiting for the timer, and the pack
    // downloads in flight.
    std::map<LoadedAssetSlot, LoadedPack> loadedPacks;
    std::map<LoadedAssetSlot, int> pendingSlotLoads;
    std::map<LoadedAssetSlot, PendingSlotDownload> pendingSlotDownloads;
    std::set<juce::String> packDownloadsInFlight;

    juce::ListenerList<Listener> listeners;
    juce::ListenerList<LoadedAssetListener> loadedAssetListeners;
    std::optional<LoadedAssetSelections> lastPublishedSelections; // none until the first publication

    // Ended first in the destructor, before any member goes: no reply, timer or delayed
    // call of the controller or of the parts below it runs after that.
    LivenessToken liveness;

    // The parts, made in the constructor in this order: the view of the cached tones, the
    // caches and queues kept in parts of their own, then the parts that send requests or
    // run threads (the folder reader last: its thread starts after, and stops before, the
    // rest).
    std::unique_ptr<CachedTones> cachedTones;               // the view state's listed tones and models
    std::unique_ptr<ListPaging> listPaging;                 // the list request in flight and each source's page
    std::unique_ptr<MetadataRefreshQueue> metadataRefreshes; // the tones waiting for a fresh record, and those out
    std::unique_ptr<FavoriteRecords> favoriteRecords;       // the pending wishes, the syncs in flight and the settled states
    // What the publications read from the slots' files, kept until a file changes; the
    // summaries, which are const, read through it too.
    std::unique_ptr<FileInspectionCache> fileInspections;
    std::unique_ptr<RequestGate> requestGate;
    std::unique_ptr<RigSlotLoader> rigSlotLoader;
    std::unique_ptr<SignInFlow> signInFlow;
    std::unique_ptr<ArtworkFetcher> artworkFetcher;
    std::unique_ptr<LocalPackBuilds> localPackBuilds;

    JUCE_DECLARE_NON_COPYABLE (Controller)
};

} // namespace Karvo::Pelorin::Tone3000
