// The recent source while signed in: the local recent packs show at once, then the
// service's downloaded list arrives, the favorited list is walked page by page to learn
// which of those tones are favourites, and both are joined with the packs and the library.
//
// The favourite walk stops at a page cap, and when a reply does not show the page asked
// for (a service that kept answering page 1 would otherwise be asked for ever, and a list
// that shrank during the walk answers with an earlier page). A walk that stopped early, or
// whose page failed, is incomplete: it sets favourite flags it learned but clears none,
// since a tone on an unread page may still be a favourite. What a walk learned is kept in
// the favourites' map of settled states.

#include "service/Controller.h"

#include "library/LibraryStore.h"
#include "library/RecentModelsStore.h"
#include "library/RecentPack.h"
#include "service/FavoriteRecords.h"
#include "service/ListPageSizes.h"
#include "service/ListPaging.h"
#include "service/ListReplyTrim.h"
#include "service/SavedToneLibrary.h"
#include "service/ServiceEndpoints.h"
#include "service/ToneFilters.h"
#include "service/ToneListQueries.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// Page 50 is still read and its favourites used; only a request for page 51 is refused.
constexpr int maximumFavoriteStatePages = 50;

// A default-constructed File has an empty path and answers false before the disk is asked.
bool existsAsFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

// Each tone goes under its own category in the order of the incoming list, so the order within a
// category survives the split. The models map is keyed by tone id and needs no splitting.
SavedToneLists groupedByCategory (const RecentToneList& list)
{
    SavedToneLists lists;
    for (const auto& tone : list.tones)
        lists.tonesByCategory[(int) tone.category].add (tone);
    lists.modelsByTone = list.modelsByTone;
    return lists;
}

} // namespace

// Takes the lock itself, and its answer can go stale as soon as it returns. It therefore only
// saves needless work; the code that installs a result checks again inside its own locked block.
bool Controller::isCurrentRecentRequest (int revision) const
{
    const juce::ScopedLock guard (lock);
    return revision == requestRevision && viewState.authState == AuthState::signedIn && viewState.source == BrowserSource::recent;
}

// The callers below hold the lock around this call, so the lists change in one step with the
// request's own state.
void Controller::installRecentToneList (const RecentToneList& list, const juce::String& statusText)
{
    applySavedToneLists (groupedByCategory (list), statusText);
}

// The page argument is ignored: this source asks for page 1 of the downloaded list and nothing
// after it.
void Controller::submitDownloadedTonesRequest (int)
{
    // The packs are read for a copy of the view, before the lock is taken, so that disk work does
    // not hold it.
    const auto copy = getViewState();
    RecentToneList local;
    // All categories are loaded whatever the view shows, because the result is split by category
    // when it is installed.
    if (libraryStore != nullptr && recentModels != nullptr)
        local = recentModels->loadRecentPacks (*libraryStore, copy.searchText, BrowserCategory::all, copy.a2ModelsOnly);

    int revision;
    {
        const juce::ScopedLock guard (lock);
        // From here on earlier replies are stale: if revision 7 was in flight and this makes it 8,
        // the reply that captured 7 fails the comparison in isCurrentRecentRequest.
        revision = ++requestRevision;
        installRecentToneList (local, "Updating recent downloads...");
        listPaging->startRequest (revision, false);
        viewState.loading = true;
        viewState.loadingMore = false;
        viewState.hasMorePages = false;
        viewState.canRetry = false;
    }
    // Published after the lock is released, so that whoever reacts to the change does not run with
    // it held.
    publishStateChange();

    const auto url = tone3000ApiUrl ("/tones/downloaded").withParameter ("page", "1").withParameter ("page_size", juce::String (ListPageSizes::downloaded));
    submitAuthenticated (makeAuthorizedGetRequest (url), [this, alive = liveness.handle(), revision] (HttpResponse reply)
    {
        // The reply arrives later, so the callback touches this object only while the liveness
        // handle grants a use; otherwise the reply is dropped.
        if (const auto use = alive.tryUse())
        {
            keepLeadingListRecords (reply, ListPageSizes::downloaded);
            post ([this, revision, reply = std::move (reply)] { handleDownloadedTonesResponse (revision, reply); });
        }
    }, true);
}

// A success installs nothing yet: the downloaded tones are carried through the favourite walk and
// shown when it ends. A failure ends the request here with the local packs.
void Controller::handleDownloadedTonesResponse (int revision, const HttpResponse& response)
{
    // A stale reply leaves without touching the paging state, which by then belongs to a newer
    // request or another view.
    if (! isCurrentRecentRequest (revision))
        return;

    if (response.statusClass != HttpStatusClass::success)
    {
        // The packs are read again instead of being kept from the request, so they follow the
        // search text and the filter as they are now.
        const auto copy = getViewState();
        RecentToneList local;
        if (libraryStore != nullptr && recentModels != nullptr)
            local = recentModels->loadRecentPacks (*libraryStore, copy.searchText, BrowserCategory::all, copy.a2ModelsOnly);
        {
            const juce::ScopedLock guard (lock);
            // The lock was free while the packs were read, so the request may have been replaced,
            // or the user may have signed out or changed source. Checking in the same locked block
            // as endRequest keeps an old reply from ending a newer request.
            if (! listPaging->isInFlight (revision) || viewState.authState != AuthState::signedIn || viewState.source != BrowserSource::recent)
                return;
            listPaging->endRequest();
            installRecentToneList (local, "Showing local recent downloads.");
            viewState.canRetry = true;
        }
        publishStateChange();
        return;
    }

    auto page = parsePageInfo (response.body, std::nullopt, ListPageSizes::downloaded);
    if (libraryStore != nullptr)
        for (auto& tone : page.tones)
            tone = libraryStore->withCachedImage (tone);

    submitRecentFavoriteStateRequest (revision, page.tones, 1, {});
}

// The walk's progress (page number, downloaded tones, favourites so far) travels by value in the
// arguments and captures, not in members. A walk that is dropped halfway leaves no partial list to
// clean up.
void Controller::submitRecentFavoriteStateRequest (int revision, juce::Array<Tone> downloaded, int page, juce::Array<Tone> favorites)
{
    const auto url = buildUserToneListUrl (BrowserSource::favorites, page, ListPageSizes::favoriteState);
    submitAuthenticated (makeAuthorizedGetRequest (url),
                         [this, alive = liveness.handle(), revision, downloaded, page, favorites] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse())
        {
            keepLeadingListRecords (reply, ListPageSizes::favoriteState);
            post ([this, revision, downloaded, page, favorites, reply = std::move (reply)]
                  { handleRecentFavoriteStateResponse (revision, downloaded, page, favorites, reply); });
        }
    }, true);
}

// Takes one page and either asks for the next or ends the walk. With three pages it runs for pages
// 1, 2 and 3, and the third call finds 3 >= 3 and applies the result as complete.
void Controller::handleRecentFavoriteStateResponse (int revision, juce::Array<Tone> downloaded, int page,
                                                    juce::Array<Tone> favorites, const HttpResponse& response)
{
    if (! isCurrentRecentRequest (revision))
        return;

    // If page 3 fails, the favourites from pages 1 and 2 are still applied.
    if (response.statusClass != HttpStatusClass::success)
    {
        applyRecentFavoriteState (revision, downloaded, favorites, false);
        return;
    }

    const auto reply = parsePageInfo (response.body, std::nullopt, ListPageSizes::favoriteState);
    auto found = filterTonesForSource (reply.tones.begin(), reply.tones.size(), BrowserSource::favorites, {});

    if (libraryStore != nullptr)
    {
        for (auto& tone : found)
            tone = libraryStore->withCachedImage (tone);
        // Recorded page by page, so a later failure does not lose what this page told the library.
        libraryStore->recordFavoriteTones (found);
    }

    // Added before the page number is checked: tones on an unexpected page are favourites all the
    // same, even though that page ends the walk.
    favorites.addArray (found);

    // Only the page asked for counts: a list that shrank meanwhile answers with another
    // page, and its pages after the last one read were never seen.
    if (reply.page != page)
    {
        applyRecentFavoriteState (revision, downloaded, favorites, false);
        return;
    }

    // A total of 0 also ends the walk as complete at page 1, so an empty favourites list clears
    // the flags.
    if (reply.page >= reply.totalPages)
    {
        applyRecentFavoriteState (revision, downloaded, favorites, true);
        return;
    }

    // Tested after the last-page check, so a list of exactly 50 pages counts as complete, while
    // one of 51 ends here as incomplete.
    if (page >= maximumFavoriteStatePages)
    {
        applyRecentFavoriteState (revision, downloaded, favorites, false);
        return;
    }

    submitRecentFavoriteStateRequest (revision, downloaded, page + 1, favorites);
}

// Builds the final list: downloaded tones first, then the local packs not yet among them, both
// through addTone. It is installed only if the request is still in flight at the end.
void Controller::applyRecentFavoriteState (int revision, const juce::Array<Tone>& downloaded, const juce::Array<Tone>& favorites,
                                           bool favoritesComplete)
{
    // An early way out that spares the disk reads; the revision is checked under the lock further
    // down.
    const auto copy = getViewState();
    if (copy.authState != AuthState::signedIn || copy.source != BrowserSource::recent)
        return;

    std::set<std::int64_t> favoriteIds;
    for (const auto& tone : favorites)
        if (tone.id >= 1)
            favoriteIds.insert (tone.id);

    RecentToneList local;
    LibraryToneIndex index;
    if (libraryStore != nullptr && recentModels != nullptr)
    {
        local = recentModels->loadRecentPacks (*libraryStore, copy.searchText, BrowserCategory::all, copy.a2ModelsOnly);
        index = libraryStore->collectLibraryTonesFor ({}, copy.a2ModelsOnly);
    }

    const auto search = copy.searchText.trim();
    RecentToneList list;
    std::set<std::int64_t> listed;

    // The order matters: earlier state is merged first and the walk's verdict is set last, so that
    // the verdict overrides whatever the merge brought in.
    const auto addTone = [&] (Tone tone, const juce::Array<Model>* extraModels)
    {
        RecentModelsStore::mergeFavoriteState (tone, copy.toneListsByCategory, copy.modelsByTone, ! favoritesComplete);

        if (const auto models = index.modelsByTone.find ((long long) tone.id); models != index.modelsByTone.end())
        {
            // The library's count only fills a gap: with 3 local models a count of 0 becomes 3,
            // but a count of 12 stays 12.
            if (tone.availableModelsCount < 1)
                tone.availableModelsCount = models->second.size();
            // A model still loading counts as well. The flag is only raised here, never cleared.
            for (const auto& model : models->second)
                if (existsAsFile (model.localFilePath) || model.downloadState == ModelDownloadState::downloaded
                    || model.downloadState == ModelDownloadState::loading)
                    tone.hasDownloadedModels = true;
            RecentModelsStore::appendModels (list.modelsByTone, tone.id, models->second);
        }

        if (extraModels != nullptr)
            RecentModelsStore::appendModels (list.modelsByTone, tone.id, *extraModels);

        // A tone the walk did not find is cleared only after a complete walk; after an incomplete
        // one it keeps what the merge gave it.
        if (favoriteIds.count (tone.id) != 0)
            tone.favorited = true;
        else if (favoritesComplete)
            tone.favorited = false;

        listed.insert (tone.id);
        list.tones.add (tone);
    };

    for (auto tone : downloaded)
    {
        // The first of two records with the same id wins.
        if (tone.id < 1 || listed.count (tone.id) != 0)
            continue;
        // Only "nam" tones are held to the A2 count; a tone of another format passes with a count
        // of 0.
        if (copy.a2ModelsOnly && tone.format.trim().equalsIgnoreCase ("nam") && tone.a2ModelsCount < 1)
            continue;
        const bool inLibrary = index.modelsByTone.count ((long long) tone.id) != 0;
        if (search.isNotEmpty() && ! toneMatchesSearchText (tone, search) && ! inLibrary)
            continue;

        tone.modelsExpanded = false;
        tone.modelsRequested = false;
        tone.modelsLoading = false;
        tone.modelsError = {};
        addTone (tone, nullptr);
    }

    // A pack already listed is skipped, so the service's record of the tone wins over the local
    // one.
    for (const auto& pack : local.tones)
        if (listed.count (pack.id) == 0)
        {
            const auto models = local.modelsByTone.find (pack.id);
            addTone (pack, models != local.modelsByTone.end() ? &models->second : nullptr);
        }

    if (libraryStore != nullptr)
        syncLibraryMetadata (list.tones, index);

    {
        const juce::ScopedLock guard (lock);
        if (! listPaging->isInFlight (revision) || viewState.authState != AuthState::signedIn || viewState.source != BrowserSource::recent)
            return;

        listPaging->endRequest();
        for (const auto id : favoriteIds)
            favoriteRecords->learn (id, true);
        // Example: after a complete walk that found only 5, a list with ids 5, 9 and -3 learns
        // true for 5 and false for 9. Nothing is learned for -3, since ids below 1 are not service
        // tones.
        if (favoritesComplete)
            for (const auto& tone : list.tones)
                if (tone.id >= 1 && favoriteIds.count (tone.id) == 0)
                    favoriteRecords->learn (tone.id, false);

        installRecentToneList (list, list.tones.isEmpty() ? "No results found." : "Showing recent downloads.");
    }
    publishStateChange();
}

} // namespace Karvo::Pelorin::Tone3000
