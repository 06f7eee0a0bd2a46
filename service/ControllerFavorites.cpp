// Favourites: the star changes at once in every copy of the tone, one request per tone is
// in flight, and the reply of the latest change either confirms the mark (and brings the
// library's Favorites collection in step) or rolls it back with the service's sentence.
// Changes made while a request is out are coalesced: its reply sends the latest wish.

#include "service/Controller.h"

#include "library/LibraryStore.h"
#include "library/SafePaths.h"
#include "service/CachedTones.h"
#include "service/FavoriteRecords.h"
#include "service/ResponseMessages.h"
#include "service/ServiceEndpoints.h"
#include "service/ToneFilters.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// A default-made juce::File has an empty path, which counts here as no file.
bool isFileOnDisk (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

juce::URL buildFavoriteUrl (std::int64_t toneId)
{
    return tone3000ApiUrl ("/tones/" + juce::String (toneId) + "/favorite");
}

} // namespace

// Needs the lock held by the caller. Other sources keep tones whose star was taken away, so they
// are left alone.
void Controller::syncFavoriteToneLists()
{
    if (viewState.source != BrowserSource::favorites)
        return;

    favoriteRecords->removeSettledUnfavorites (viewState.toneListsByCategory);
}

// Marks first and asks afterwards: the star shows the wish with its sync flag set, and
// handleFavoriteResponse later confirms it or turns it back.
void Controller::toggleFavorite (std::int64_t toneId, bool favorite)
{
    int revision;
    bool firstInFlight;
    {
        const juce::ScopedLock guard (lock);
        if (viewState.authState != AuthState::signedIn)
            return;

        // The wish gets its own revision, and firstInFlight tells whether this call must send it
        // or an earlier request's reply will.
        const auto wish = favoriteRecords->noteWish (toneId, favorite);
        revision = wish.revision;
        firstInFlight = wish.firstInFlight;

        const auto mark = [favorite] (Tone& tone)
        {
            tone.favorited = favorite;
            tone.favoriteSyncInProgress = true;
        };
        cachedTones->forEach (toneId, mark);
        // Loaded slots hold their own copy of the tone, which the cached lists do not reach.
        for (auto& record : slotRecords)
            if (record.info.hasTone && record.info.tone.id == toneId)
                mark (record.info.tone);

        // The visible list holds copies too, so it is rebuilt to show the new mark.
        rebuildVisibleTones();
    }
    publishStateChange();

    // On, off, on in quick succession sends one request for the first press; its reply then finds
    // the newest wish and sends that one, skipping the middle press.
    if (firstInFlight)
        submitFavoriteRequest (toneId, favorite, revision);
}

void Controller::submitFavoriteRequest (std::int64_t toneId, bool favorite, int revision)
{
    auto request = makeAuthorizedGetRequest (buildFavoriteUrl (toneId));
    // The same address serves both directions: PUT sets the star, DELETE clears it. The GET helper
    // is used for its authorization, and its method is then replaced.
    request.method = favorite ? HttpMethod::PUT : HttpMethod::DELETE;

    submitAuthenticated (std::move (request), [this, alive = liveness.handle(), toneId, favorite, revision] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse())
            post ([this, toneId, favorite, revision, reply = std::move (reply)] { handleFavoriteResponse (toneId, favorite, revision, reply); });
    }, true);
}

// Runs in three steps: resend if a newer wish exists, update the library without the lock, then
// settle the mark in slots and lists under the lock.
void Controller::handleFavoriteResponse (std::int64_t toneId, bool favorite, int revision, const HttpResponse& response)
{
    {
        const juce::ScopedLock guard (lock);
        // A newer wish makes this reply irrelevant, whether it succeeded or failed.
        if (const auto resend = favoriteRecords->newerWish (toneId, revision))
        {
            // The lock is given up while the request is submitted and taken back on return, before
            // the outer guard releases it.
            juce::ScopedUnlock unlocked (lock);
            submitFavoriteRequest (toneId, resend->favorite, resend->revision);
            return;
        }
    }

    // Clearing a star the service no longer knows (404) has reached its goal; a 404 while setting
    // one is a failure.
    const bool success = response.statusClass == HttpStatusClass::success
                      || (response.statusClass == HttpStatusClass::notFound && ! favorite);

    std::optional<LibraryToneIndex> favoritesIndex;
    BrowserViewState copy;

    // File copies and index work happen outside the lock, so other threads are not held up by the
    // disk.
    if (success && libraryStore != nullptr)
    {
        if (favorite)
            promoteTemporaryFilesToFavorites (toneId);
        else
            removeToneFromFavorites (toneId);

        // Keeps the search text and filter the index was collected with; they are compared with
        // the live state before the index is used.
        copy = getViewState();
        if (copy.source == BrowserSource::favorites)
            favoritesIndex = libraryStore->collectLibraryTones (copy.searchText, copy.a2ModelsOnly, ModelCollection::favorites);
    }

    {
        const juce::ScopedLock guard (lock);
        // A failure returns to the opposite of what was asked: a refused PUT ends as not
        // favorited, a refused DELETE as favorited.
        const bool finalState = success ? favorite : ! favorite;
        favoriteRecords->settle (toneId, finalState);

        for (auto& record : slotRecords)
            if (record.info.hasTone && record.info.tone.id == toneId)
            {
                record.info.tone.favorited = finalState;
                record.info.tone.favoriteSyncInProgress = false;
            }

        // In the favorites list a cleared tone disappears; in other sources it stays and loses its
        // mark.
        if (success && ! favorite && viewState.source == BrowserSource::favorites)
            cachedTones->remove (toneId);
        else
            cachedTones->forEach (toneId, [finalState] (Tone& tone)
            {
                tone.favorited = finalState;
                tone.favoriteSyncInProgress = false;
            });

        // If the source, search text or filter changed while the lock was free, the collected
        // index describes another list and is not placed.
        if (success && favorite && favoritesIndex.has_value() && viewState.source == BrowserSource::favorites
            && viewState.searchText == copy.searchText && viewState.a2ModelsOnly == copy.a2ModelsOnly && toneId > 0)
        {
            const Tone* indexed = nullptr;
            for (const auto& [key, list] : favoritesIndex->tonesByCategory)
                for (const auto& tone : list)
                    if (tone.id == toneId && indexed == nullptr)
                        indexed = &tone;

            const auto models = favoritesIndex->modelsByTone.find ((long long) toneId);
            // Declared here so that the reference below has an empty array to bind to when the
            // tone has no models.
            const juce::Array<Model> none;
            const auto& indexModels = models != favoritesIndex->modelsByTone.end() ? models->second : none;
            const auto group = indexed != nullptr ? browserCategoryFor (indexed->category) : BrowserCategory::all;

            // The tone must pass both the source's visibility rule and the chosen category. One of
            // category "other" is placed only under "all".
            if (indexed != nullptr
                && isToneVisibleForSource (*indexed, indexModels.begin(), indexModels.size(), BrowserSource::favorites, viewState.authState)
                && (viewState.category == BrowserCategory::all
                    || (indexed->category != AssetCategory::other && group == viewState.category)))
            {
                auto placed = *indexed;
                placed.favorited = true;
                placed.favoriteSyncInProgress = false;
                cachedTones->replace (placed);
                // An index without models leaves the models already cached for the tone in place.
                if (! indexModels.isEmpty())
                    viewState.modelsByTone[toneId] = indexModels;
                refreshSlotFileFlags();
            }
        }

        applyLibraryAvailabilityFlags();
        // Rebuilt last, so the visible copies pick up the final marks and any tone placed or
        // removed above.
        rebuildVisibleTones();

        if (! success)
        {
            viewState.statusMessage = userMessageForResponse (response);
            viewState.canRetry = false;
        }
    }
    publishStateChange();
}

// Copies the tone's temporary files into the Favorites collection and leaves the originals.
// libraryStore must not be null; the caller checks it.
void Controller::promoteTemporaryFilesToFavorites (std::int64_t toneId)
{
    Tone found;
    bool haveTone = false;
    {
        // The tone is copied out under the lock because find returns a pointer into shared lists.
        // A listed copy is preferred to one held by a slot.
        const juce::ScopedLock guard (lock);
        if (const auto* listed = cachedTones->find (toneId))
        {
            found = *listed;
            haveTone = true;
        }
        for (const auto& record : slotRecords)
            if (! haveTone && record.info.hasTone && record.info.tone.id == toneId)
            {
                found = record.info.tone;
                haveTone = true;
            }
    }

    if (haveTone)
        libraryStore->recordFavoriteTones (found, found.localImagePath);

    // Entries are copied out first, since upsertAsset in the loop below may change the asset list
    // being walked.
    std::vector<LibraryAsset> temporary;
    for (const auto& asset : libraryStore->assets)
        if (asset.collection == ModelCollection::temporary && asset.toneId == toneId)
            temporary.push_back (asset);

    const auto favoritesFolder = libraryStore->collectionDirectory (ModelCollection::favorites);

    for (const auto& entry : temporary)
    {
        const auto source = libraryStore->assetFile (entry);
        if (! isFileOnDisk (source))
            continue;

        const auto target = libraryStore->categoryDirectory (ModelCollection::favorites, entry.category).getChildFile (source.getFileName());
        target.getParentDirectory().createDirectory();
        // A target outside the Favorites folder is skipped before an existing file is deleted or
        // the source is copied.
        if (! SafePaths::isInside (favoritesFolder, target))
            continue;
        if (target.existsAsFile())
            target.deleteFile();
        if (! source.copyFileTo (target))
            continue;

        auto promoted = entry;
        promoted.collection = ModelCollection::favorites;
        // Stored relative to the collection folder and with forward slashes, so amp\a.nam on
        // Windows is written as amp/a.nam.
        promoted.path = target.getRelativePathFrom (favoritesFolder).replaceCharacter ('\\', '/');
        const auto image = libraryStore->cacheImage (libraryStore->assetImageFile (entry), favoritesFolder);
        // An image that could not be cached leaves an empty path, and the asset is still recorded.
        promoted.imageCachePath = isFileOnDisk (image) ? image.getRelativePathFrom (favoritesFolder).replaceCharacter ('\\', '/') : juce::String();
        promoted.updatedAtMilliseconds = juce::Time::currentTimeMillis();
        libraryStore->upsertAsset (promoted);
    }
}

// Needs a non-null libraryStore. The predicate does the file removal as well as the test, relying
// on remove_if calling it once per asset.
void Controller::removeToneFromFavorites (std::int64_t toneId)
{
    bool removed = false;
    auto& assets = libraryStore->assets;
    assets.erase (std::remove_if (assets.begin(), assets.end(), [&] (const LibraryAsset& asset)
    {
        return libraryStore->removeToneFilesIfMatching (ModelCollection::favorites, toneId, removed, asset);
    }), assets.end());

    // The index is written after the entries are erased, and not at all when nothing was removed.
    if (removed)
        libraryStore->writeIndex (ModelCollection::favorites);
}

} // namespace Karvo::Pelorin::Tone3000
