// Tones known only partly (library records, bare search results, slot tones) are fetched
// again from the service, at most ten at a time, and the fresh record is merged into every
// copy the controller holds and into the library. A 404 means the service no longer has
// the tone: it becomes a manual tone and no favourite.

#include "service/Controller.h"

#include "library/LibraryStore.h"
#include "service/CachedTones.h"
#include "service/FavoriteRecords.h"
#include "service/MetadataRefreshQueue.h"
#include "service/ServiceEndpoints.h"
#include "service/ToneFilters.h"
#include "service/ToneListQueries.h"
#include "service/ToneMetadataMerge.h"

namespace Karvo::Pelorin::Tone3000
{

Tone Controller::toneOfReply (const juce::String& body, AssetCategory fallbackCategory)
{
    return toneOfMetadataReply (body, fallbackCategory);
}

// Takes the next batch from the queue and sends one request per tone. Each reply ends in
// handleMetadataResponse, which calls this again, so the queue drains by itself until takeBatch
// returns nothing.
void Controller::submitMetadataRefresh()
{
    juce::Array<Tone> batch;
    {
        // The lock covers only the queue; the requests go out after it is released.
        const juce::ScopedLock guard (lock);
        batch = metadataRefreshes->takeBatch();
    }

    for (const auto& tone : batch)
    {
        const auto request = makeAuthorizedGetRequest (tone3000ApiUrl ("/tones/" + juce::String (tone.id)));
        submitAuthenticated (request, [this, alive = liveness.handle(), tone] (HttpResponse reply)
        {
            const bool parsed = reply.statusClass == HttpStatusClass::success;
            // The body is parsed before the posted step and touches no controller state. Only the
            // post uses this, so only the post needs the liveness handle.
            auto fresh = parsed ? toneOfMetadataReply (reply.body, tone.category) : Tone();

            if (const auto use = alive.tryUse())
                post ([this, tone, reply = std::move (reply), fresh = std::move (fresh), parsed]
                      { handleMetadataResponse (tone, reply, fresh, parsed); });
        }, false);
    }
}

void Controller::handleMetadataResponse (const Tone& queued, const HttpResponse& response, Tone fresh, bool parsed)
{
    const auto id = queued.id;
    AuthState authState;
    {
        // The tone is reported finished whatever the reply was, also when the user signed out
        // meanwhile; otherwise it would go on counting as in flight.
        const juce::ScopedLock guard (lock);
        metadataRefreshes->finished (id);
        authState = viewState.authState;
    }

    if (authState == AuthState::signedIn)
    {
        if (response.statusClass == HttpStatusClass::success && ! parsed)
            fresh = toneOfMetadataReply (response.body, queued.category);

        // Only a 404 changes what the tone is. Any other failure, or a record that
        // isUsableMetadata refuses for this id, leaves the tone's data as it was and just ends the
        // sync marks in the slots.
        if (response.statusClass == HttpStatusClass::notFound)
            markToneGoneFromService (id);
        else if (response.statusClass != HttpStatusClass::success || ! isUsableMetadata (fresh, id))
            clearSlotFavoriteSyncMarks (id);
        else
            applyRefreshedTone (queued, fresh);

        notifyListenersSoon();
    }

    submitMetadataRefresh();
}

void Controller::clearSlotFavoriteSyncMarks (std::int64_t toneId)
{
    // The JUCE lock is re-entrant, so markToneGoneFromService can call this while it already holds
    // it.
    const juce::ScopedLock guard (lock);
    for (auto& record : slotRecords)
        if (record.info.hasTone && record.info.tone.id == toneId)
            record.info.tone.favoriteSyncInProgress = false;
}

void Controller::markToneGoneFromService (std::int64_t toneId)
{
    const juce::ScopedLock guard (lock);
    favoriteRecords->noteGone (toneId);
    clearSlotFavoriteSyncMarks (toneId);
    cachedTones->forEach (toneId, [] (Tone& tone)
    {
        tone.manual = true;
        tone.favorited = false;
    });
    rebuildVisibleTones();
}

// Merges under the lock, then writes to the library and asks for the image with the lock released,
// working on the local copies merged and models.
void Controller::applyRefreshedTone (const Tone& queued, const Tone& fresh)
{
    const auto id = queued.id;
    Tone merged;
    juce::Array<Model> models;
    {
        const juce::ScopedLock guard (lock);
        // The queued copy is the fallback for a tone that is no longer listed. A listed copy may
        // have changed since the tone was queued, so it takes precedence.
        auto existing = queued;
        cachedTones->forEach (id, [&existing] (const Tone& tone) { existing = tone; });

        merged = mergeToneMetadata (existing, fresh);

        if (libraryStore != nullptr)
            merged = libraryStore->withCachedImage (merged);

        if (merged.id > 0)
        {
            // A wish still pending beats the service's answer: if the user has just removed the
            // favourite and the fresh record still reports it, pendingWish holds false and
            // merged.favorited becomes false.
            if (const auto pending = favoriteRecords->pendingWish (id))
                merged.favorited = *pending;
            merged.favoriteSyncInProgress = favoriteRecords->isSyncing (id);
        }

        for (auto& record : slotRecords)
            if (record.info.hasTone && record.info.tone.id == id)
            {
                // The whole tone is overwritten below, so the slot's own two favourite flags are
                // saved first and put back after.
                const auto favorited = record.info.tone.favorited;
                const auto syncing = record.info.tone.favoriteSyncInProgress;
                record.info.tone = merged;
                record.info.tone.favorited = favorited;
                record.info.tone.favoriteSyncInProgress = syncing;
            }

        replaceListedTone (id, merged);
        syncFavoriteToneLists();
        // Copied while the lock is held: modelsOf gives a pointer into the cache, and the loop
        // over the models runs after the release.
        if (const auto* known = cachedTones->modelsOf (id))
            models = *known;
        rebuildVisibleTones();
        refreshSlotFileFlags();
    }

    if (libraryStore != nullptr)
    {
        // A tone that is no longer a favourite is still recorded when the library keeps one of its
        // assets in the favourites collection.
        if (merged.favorited || libraryStore->hasAssetForTone (id, ModelCollection::favorites))
            libraryStore->recordFavoriteTones (merged, merged.localImagePath);
        for (const auto& model : models)
            if (model.downloadState == ModelDownloadState::downloaded)
                libraryStore->syncToneMetadata (model, merged, buildToneSearchText (merged, model), merged.localImagePath);
    }

    downloadImageIfNeeded (merged);
}

// The caller holds the lock. A tone that is not listed stays unlisted: the removal doubles as the
// test, so a refresh never brings a new tone into the view.
void Controller::replaceListedTone (std::int64_t toneId, const Tone& merged)
{
    if (! cachedTones->remove (toneId))
        return;

    // The fresh record may move the tone to another category, or show that another user
    // made it: it is listed again only where the current view still shows it.
    const auto group = browserCategoryFor (merged.category);
    // The names decide only when both are known. With either one empty, the record's created flag
    // decides instead, so a created tone without a user name still counts as the user's own.
    const bool otherUser = viewState.userName.isNotEmpty() && merged.userName.isNotEmpty() ? viewState.userName != merged.userName
                                                                                            : ! merged.created;
    // With the view on one category, a tone whose fresh category falls in another group has been
    // removed above and is not added again; under "all" the group does not matter.
    const bool excluded = (viewState.category != BrowserCategory::all && group != viewState.category)
                       || (viewState.source == BrowserSource::created && otherUser);
    if (! excluded)
        cachedTones->add ((int) merged.category, merged);
}

int Controller::getMetadataRefreshesInFlightForTesting() const
{
    const juce::ScopedLock guard (lock);
    return metadataRefreshes->inFlight();
}

} // namespace Karvo::Pelorin::Tone3000
