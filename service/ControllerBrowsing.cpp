// The browser's sources and layout, the visible list rebuilt from the cached lists, and
// the requests of the tone lists: the search of the browse source and the user's
// favorited and created lists, each paged. Signed out, no request leaves: the saved
// sources show the library instead and browse is emptied for the sign-in card.
//
// Every list request takes a new revision; its reply is applied only while that revision
// is still the latest (ControllerListReplies.cpp), so a newer request silences older ones.

#include "service/Controller.h"

#include "library/LibraryStore.h"
#include "service/CachedTones.h"
#include "service/ListPageSizes.h"
#include "service/ListPaging.h"
#include "service/ListReplyTrim.h"
#include "service/ServiceEndpoints.h"
#include "service/ToneFilters.h"
#include "service/ToneListQueries.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// Maps the order by its enum number, so renumbering SortOrder changes the word sent to the
// service. Value 0 and unknown numbers fall to best-match.
juce::String sortWord (SortOrder order)
{
    switch ((int) order)
    {
        case 1: return "newest";
        case 2: return "oldest";
        case 3: return "trending";
        case 4: return "downloads-all-time";
        default: return "best-match";
    }
}

} // namespace

// The caller holds the lock, since this reads and replaces shared view state. Under "all" the
// present order of the list is kept; under one category the list is derived afresh from the cached
// lists.
void Controller::rebuildVisibleTones()
{
    if (viewState.category == BrowserCategory::all)
        refreshVisibleToneList();
    else
        viewState.tones = tonesForBrowserCategory (viewState.toneListsByCategory, viewState.category);
}

// Keeps the order the user already sees, swaps each entry for its cached copy, drops entries no
// longer cached and appends the cached tones not yet shown. Visible 5, 9, 2 with 2, 5, 7 cached
// becomes 5, 2, 7. The caller holds the lock.
void Controller::refreshVisibleToneList()
{
    // The first cached copy of each id, found through one map so the rebuild stays linear
    // in the number of tones.
    std::map<std::int64_t, const Tone*> cachedById;
    // emplace ignores an id it already holds, so the lowest category key wins. The pointers stay
    // valid because the cached lists are not changed in this method.
    for (int key = 0; key <= 7; ++key)
        if (const auto found = viewState.toneListsByCategory.find (key); found != viewState.toneListsByCategory.end())
            for (const auto& tone : found->second)
                cachedById.emplace (tone.id, &tone);

    // Built apart from viewState.tones, which is still being read for its order.
    juce::Array<Tone> rebuilt;
    std::set<std::int64_t> present;

    for (const auto& visible : viewState.tones)
        if (const auto cached = cachedById.find (visible.id); cached != cachedById.end() && present.insert (visible.id).second)
            rebuilt.add (*cached->second);

    // Tones new to the list follow in category key order; `present` stops a tone cached under two
    // categories from appearing twice.
    for (int key = 0; key <= 7; ++key)
        if (const auto found = viewState.toneListsByCategory.find (key); found != viewState.toneListsByCategory.end())
            for (const auto& tone : found->second)
                if (present.insert (tone.id).second)
                    rebuilt.add (tone);

    viewState.tones = std::move (rebuilt);
}

// Selecting the source that is already active is not skipped: its first page is requested again.
void Controller::setBrowserSource (BrowserSource source)
{
    {
        const juce::ScopedLock guard (lock);
        viewState.source = source;
        applyLibraryAvailabilityFlags();
    }

    if (source == BrowserSource::favorites || source == BrowserSource::created)
    {
        // The saved metadata follows what the lists last showed before they are rebuilt.
        auto copy = getViewState();

        // Works on the copied state, so the library is updated without holding the lock.
        if (libraryStore != nullptr)
            CachedTones (copy.toneListsByCategory, copy.modelsByTone).forEachListedModel ([this] (const Tone& tone, const Model& model)
            {
                if (model.downloadState == ModelDownloadState::downloaded)
                    libraryStore->syncToneMetadata (model, tone, buildToneSearchText (tone, model), tone.localImagePath);
            });
    }

    // The request for a first page clears the cached lists, which is why the metadata above is
    // saved before it.
    submitCurrentSourceRequest (false);
}

// The inner scope releases the lock before the change is published.
void Controller::setViewMode (BrowserViewMode mode)
{
    {
        const juce::ScopedLock guard (lock);
        if (viewState.viewMode == mode)
            return;
        viewState.viewMode = mode;
    }
    publishStateChange();
}

// Settles the cases that need no list request first, then takes a revision, chooses search or user
// list, marks the state as loading and submits. The order matters: the submit methods read the
// loading flags set here.
void Controller::submitCurrentSourceRequest (bool loadMore)
{
    const auto copy = getViewState();
    const bool signedIn = copy.authState == AuthState::signedIn;

    if (copy.source == BrowserSource::recent)
    {
        // The recent list is not paged here, so asking for more leaves it as it is.
        if (loadMore)
            return;

        if (! signedIn)
            reloadRecentModels ("Showing recent models.");
        else
            submitDownloadedTonesRequest (0);
        return;
    }

    if ((copy.source == BrowserSource::favorites || copy.source == BrowserSource::created) && ! signedIn)
    {
        if (! loadMore)
            refreshLibraryTones ("Showing saved tones.");
        return;
    }

    if (copy.source == BrowserSource::browse && ! signedIn)
    {
        {
            const juce::ScopedLock guard (lock);
            viewState.clearResults();
            applyLibraryAvailabilityFlags();
        }
        publishStateChange();
        return;
    }

    // One page at a time: a scroll that asks again while a page is on its way, or after the last
    // page, sends nothing.
    if (loadMore && (copy.loading || copy.loadingMore || ! copy.hasMorePages))
        return;

    enum class Road { none, search, userList };
    auto road = Road::none;
    int page = 1;
    int revision;
    {
        const juce::ScopedLock guard (lock);
        // Taking the number under the lock silences earlier list replies, even if no request
        // follows below.
        revision = ++requestRevision;
        const bool userList = copy.source == BrowserSource::favorites || copy.source == BrowserSource::created;

        if (loadMore)
        {
            // The next page comes from the paging record kept for this source; without one, the
            // road stays none and the end of the list is reported.
            if (const auto next = listPaging->nextPage (copy.source); next.has_value() && (userList || copy.source == BrowserSource::browse))
            {
                road = userList ? Road::userList : Road::search;
                page = *next;
            }
        }
        else if (userList || copy.source == BrowserSource::browse)
        {
            // A first page starts paging over and forgets model requests that belonged to the
            // tones about to be cleared.
            listPaging->restart();
            pendingModelRequests.clear();
            autoLoadPendingToneIds.clear();
            road = userList ? Road::userList : Road::search;
        }

        if (road == Road::none)
        {
            // With hasMorePages false, the check above turns away further requests for more.
            viewState.loadingMore = false;
            viewState.hasMorePages = false;
            viewState.statusMessage = viewState.tones.isEmpty() ? "No results found." : "No more results found.";
        }
    }

    if (road == Road::none)
    {
        publishStateChange();
        return;
    }

    {
        const juce::ScopedLock guard (lock);
        // Exactly one of the two flags is set. loadingMore also tells the submit methods whether
        // the reply is to be appended.
        viewState.loading = ! loadMore;
        viewState.loadingMore = loadMore;
        viewState.statusMessage = loadMore ? "Loading more results..." : "Searching TONE3000...";
        viewState.canRetry = false;

        if (! loadMore)
        {
            // A new first page empties the old results at once; loading more leaves them on show.
            viewState.tones.clear();
            viewState.toneListsByCategory.clear();
            viewState.modelsByTone.clear();
            viewState.hasMorePages = false;
        }

        // Registers the revision with the paging record, which the reply handler asks through
        // takeReply before applying a page.
        listPaging->startRequest (revision, loadMore);
    }
    publishStateChange();

    if (road == Road::userList)
        submitUserToneListRequest (revision, copy.source, page);
    else
        submitSearchRequest (revision, copy.category, page);
}

// Expects loadingMore to be set already. The search text and sort order are read now, while
// revision, category and page come from the caller.
void Controller::submitSearchRequest (int revision, BrowserCategory category, int page)
{
    const auto copy = getViewState();
    int extended = 0;
    const auto filter = gearsParameterForCategory (extended, category);

    auto url = tone3000ApiUrl ("/tones/search")
                   .withParameter ("query", copy.searchText.trim())
                   .withParameter ("page", juce::String (juce::jmax (1, page)))
                   .withParameter ("page_size", juce::String (ListPageSizes::search))
                   .withParameter ("sort", sortWord (copy.sortOrder));
    // Empty filters are left out of the address instead of being sent as empty values.
    if (filter.gears.isNotEmpty())
        url = url.withParameter ("gears", filter.gears);
    if (filter.architecture.isNotEmpty())
        url = url.withParameter ("architecture", filter.architecture);

    // Captured with the request, because the state may have changed by the time the reply is
    // handled.
    const bool appendRequested = copy.loadingMore;
    submitAuthenticated (makeAuthorizedGetRequest (url), [this, alive = liveness.handle(), revision, category, appendRequested] (HttpResponse reply)
    {
        // The callback can outlive the controller; its members are touched only if the liveness
        // handle still grants use.
        if (const auto use = alive.tryUse())
        {
            // Cutting comes before posting, so the handler receives the shortened body.
            keepLeadingListRecords (reply, ListPageSizes::search);
            post ([this, revision, category, appendRequested, reply = std::move (reply)]
                  { handleSearchResponse (revision, category, appendRequested, reply); });
        }
    }, true);
}

// Sends no search text or category; the reply handler filters the page by both. Append mode is
// captured as in the search request.
void Controller::submitUserToneListRequest (int revision, BrowserSource source, int page)
{
    const auto copy = getViewState();
    const bool appendRequested = copy.loadingMore;
    submitAuthenticated (makeAuthorizedGetRequest (buildUserToneListUrl (source, page, ListPageSizes::userList)),
                         [this, alive = liveness.handle(), revision, source, appendRequested] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse())
        {
            keepLeadingListRecords (reply, ListPageSizes::userList);
            post ([this, revision, source, appendRequested, reply = std::move (reply)]
                  { handleUserToneListResponse (revision, source, appendRequested, reply); });
        }
    }, true);
}

// Runs the change with the lock held, and neither rebuilds the visible list nor publishes.
void Controller::updateViewStateForTesting (const std::function<void (BrowserViewState&)>& change)
{
    const juce::ScopedLock guard (lock);
    change (viewState);
}

} // namespace Karvo::Pelorin::Tone3000
