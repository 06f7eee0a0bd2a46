// Tones known only partly (library records, bare search results, slot tones) are fetched
// again from the service, at most ten at a time, and the fresh record is merged into every
// copy the controller holds and into the library. A 404 means the service no longer has
// the tone: it becomes a manual tone and no favourite.

#include "service/Controller.h"

#include "service/BoundedJson.h"
#include "service/JsonValues.h"
#include "service/RecordWords.h"
#include "service/ServiceEndpoints.h"
#include "service/ToneFilters.h"
#include "service/ToneJson.h"
#include "service/ToneListQueries.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr int maximumMetadataRefreshesInFlight = 10;

bool isFileOnDisk (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

Tone parseSingleToneResponse (const juce::String& body, AssetCategory fallbackCategory)
{
    const auto root = parseJsonWithNestingLimit (body);
    if (! isJsonObject (root))
        return {};

    const auto data = jsonMember (root, "data");
    return toneFromApiJson (isJsonObject (data) ? data : root, fallbackCategory);
}

} // namespace

Tone Controller::toneOfReply (const juce::String& body, AssetCategory fallbackCategory)
{
    return parseSingleToneResponse (body, fallbackCategory);
}

Tone takeFirstQueuedTone (juce::Array<Tone>& queue)
{
    if (queue.isEmpty())
        return {};
    auto first = queue.getFirst();
    queue.remove (0);
    return first;
}

void Controller::submitMetadataRefresh()
{
    juce::Array<Tone> batch;
    {
        const juce::ScopedLock guard (lock);
        while (metadataRefreshesInFlight < maximumMetadataRefreshesInFlight && ! metadataRefreshQueue.isEmpty())
        {
            batch.add (takeFirstQueuedTone (metadataRefreshQueue));
            ++metadataRefreshesInFlight;
        }
    }

    for (const auto& tone : batch)
    {
        const auto request = makeAuthorizedGetRequest (tone3000ApiUrl ("/tones/" + juce::String (tone.id)));
        submitAuthenticated (request, [this, alive = liveness.handle(), tone] (HttpResponse reply)
        {
            const bool parsed = reply.statusClass == HttpStatusClass::success;
            auto fresh = parsed ? parseSingleToneResponse (reply.body, tone.category) : Tone();

            if (const auto use = alive.tryUse())
                post ([this, tone, reply = std::move (reply), fresh = std::move (fresh), parsed]
                      { handleMetadataResponse (tone, reply, fresh, parsed); });
        }, false);
    }
}

void Controller::handleMetadataResponse (const Tone& queued, const HttpResponse& response, Tone fresh, bool parsed)
{
    const auto id = queued.id;
    const auto clearSlotSyncMarks = [this, id]
    {
        for (auto& record : slotRecords)
            if (record.info.hasTone && record.info.tone.id == id)
                record.info.tone.favoriteSyncInProgress = false;
    };

    AuthState authState;
    {
        const juce::ScopedLock guard (lock);
        if (metadataRefreshesInFlight > 0)
            --metadataRefreshesInFlight;
        metadataRefreshIds.erase (id);
        authState = viewState.authState;
    }

    const auto finish = [this] { submitMetadataRefresh(); };

    if (authState != AuthState::signedIn)
        return finish();

    if (response.statusClass == HttpStatusClass::notFound)
    {
        {
            const juce::ScopedLock guard (lock);
            favoriteRecords.noteGone (id);
            clearSlotSyncMarks();
            for (auto& [key, list] : viewState.toneListsByCategory)
                for (auto& tone : list)
                    if (tone.id == id)
                    {
                        tone.manual = true;
                        tone.favorited = false;
                    }
            rebuildVisibleTones();
        }
        notifyListenersSoon();
        return finish();
    }

    if (response.statusClass != HttpStatusClass::success)
    {
        {
            const juce::ScopedLock guard (lock);
            clearSlotSyncMarks();
        }
        notifyListenersSoon();
        return finish();
    }

    if (! parsed)
        fresh = parseSingleToneResponse (response.body, queued.category);

    if (fresh.gear.isEmpty() || fresh.format.isEmpty() || (fresh.id != 0 && fresh.id != id))
    {
        {
            const juce::ScopedLock guard (lock);
            clearSlotSyncMarks();
        }
        notifyListenersSoon();
        return finish();
    }

    Tone merged;
    juce::Array<Model> models;
    {
        const juce::ScopedLock guard (lock);
        auto existing = queued;
        for (const auto& [key, list] : viewState.toneListsByCategory)
            for (const auto& tone : list)
                if (tone.id == id)
                    existing = tone;

        merged = fresh;
        if (merged.id == 0)
            merged.id = existing.id;
        merged.category = assetCategoryFromText (merged.gear, merged.format).value_or (existing.category);
        if (merged.title.isEmpty())
            merged.title = existing.title;
        if (merged.localImagePath.getFullPathName().isEmpty() || ! isFileOnDisk (merged.localImagePath))
            merged.localImagePath = existing.localImagePath;
        if (merged.availableModelsCount == 0)
            merged.availableModelsCount = existing.availableModelsCount;
        merged.manual = existing.manual;
        merged.created = existing.created;
        merged.favoriteSyncInProgress = existing.favoriteSyncInProgress;
        merged.hasDownloadedModels = existing.hasDownloadedModels;
        merged.hasSavedModels = existing.hasSavedModels;
        merged.favorited = fresh.favorited || existing.favorited;
        merged.modelsExpanded = existing.modelsExpanded;
        merged.modelsRequested = existing.modelsRequested;
        merged.modelsLoading = existing.modelsLoading;
        merged.modelsError = existing.modelsError;

        if (libraryStore != nullptr)
            merged = libraryStore->withCachedImage (merged);

        if (merged.id > 0)
        {
            if (const auto pending = favoriteRecords.pendingWish (id))
                merged.favorited = *pending;
            merged.favoriteSyncInProgress = favoriteRecords.isSyncing (id);
        }

        for (auto& record : slotRecords)
            if (record.info.hasTone && record.info.tone.id == id)
            {
                const auto favorited = record.info.tone.favorited;
                const auto syncing = record.info.tone.favoriteSyncInProgress;
                record.info.tone = merged;
                record.info.tone.favorited = favorited;
                record.info.tone.favoriteSyncInProgress = syncing;
            }

        bool removed = false;
        for (auto& [key, list] : viewState.toneListsByCategory)
            for (int i = list.size(); --i >= 0;)
                if (list.getReference (i).id == id)
                {
                    list.remove (i);
                    removed = true;
                }

        if (removed)
        {
            const auto group = browserCategoryFor (merged.category);
            const bool otherUser = viewState.userName.isNotEmpty() && merged.userName.isNotEmpty() ? viewState.userName != merged.userName
                                                                                                    : ! merged.created;
            const bool excluded = (viewState.category != BrowserCategory::all && group != viewState.category)
                               || (viewState.source == BrowserSource::created && otherUser);
            if (! excluded)
                viewState.toneListsByCategory[(int) merged.category].add (merged);
        }

        syncFavoriteToneLists();
        if (const auto found = viewState.modelsByTone.find (id); found != viewState.modelsByTone.end())
            models = found->second;
        rebuildVisibleTones();
        refreshSlotFileFlags();
    }

    if (libraryStore != nullptr)
    {
        if (merged.favorited || libraryStore->hasAssetForTone (id, ModelCollection::favorites))
            libraryStore->recordFavoriteTones (merged, merged.localImagePath);
        for (const auto& model : models)
            if (model.downloadState == ModelDownloadState::downloaded)
                libraryStore->syncToneMetadata (model, merged, buildToneSearchText (merged, model), merged.localImagePath);
    }

    downloadImageIfNeeded (merged);
    notifyListenersSoon();
    finish();
}

int Controller::getMetadataRefreshesInFlightForTesting() const
{
    const juce::ScopedLock guard (lock);
    return metadataRefreshesInFlight;
}

} // namespace Karvo::Pelorin::Tone3000
