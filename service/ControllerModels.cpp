// The models of a tone: its list opened and closed in the browser, the list of a slot's
// tone, the requests (two for a NAM tone: the default list and the architecture-2 list),
// their merge and filter, and the load of a newly opened tone's first model.
//
// A request started from the browser carries the list revision and is dropped (its tone
// no longer pending) when a newer list request came meanwhile; the rig editor's and the
// sign-in's requests are untracked (revision -1). At most one request per tone is in
// flight: markToneModelsLoading answers false until the reply clears it.

#include "service/Controller.h"

#include "library/LibraryStore.h"
#include "service/AssetKind.h"
#include "service/CachedTones.h"
#include "service/JsonValues.h"
#include "service/ListPageSizes.h"
#include "service/ListReplyTrim.h"
#include "service/ModelLists.h"
#include "service/RecordWords.h"
#include "service/ResponseMessages.h"
#include "service/ServiceEndpoints.h"
#include "service/ToneJson.h"
#include "service/ToneListQueries.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr const char* noCompatibleModels = "No compatible TONE3000 models were returned.";

// Asks for the first page only, so each of the two requests brings at most ListPageSizes::models
// records.
juce::URL makeModelsUrl (std::int64_t toneId, bool architectureTwo)
{
    auto url = tone3000ApiUrl ("/models")
                   .withParameter ("tone_id", juce::String (toneId))
                   .withParameter ("page", "1")
                   .withParameter ("page_size", juce::String (ListPageSizes::models));
    return architectureTwo ? url.withParameter ("architecture", "2") : url;
}

bool isFileOnDisk (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

// Turns a reply into the models the browser can show. A body that is not an object with a "data"
// array gives an empty list, not an error, so the caller sees it as a reply without models.
juce::Array<Model> parseModelsArray (const juce::String& body, AssetCategory category, std::int64_t toneId, const juce::String& format)
{
    juce::Array<Model> models;
    const auto root = parseListReply (body, ListPageSizes::models);
    const auto* data = isJsonObject (root) ? jsonMember (root, "data").getArray() : nullptr;

    if (data == nullptr)
        return models;

    // No more models than the page asked for: the text was cut before it was parsed, and
    // the count holds also where the cut could not follow the text.
    for (int i = 0; i < juce::jmin (data->size(), ListPageSizes::models); ++i)
    {
        const auto& element = data->getReference (i);
        auto model = modelFromApiJson (element, category, format, {});
        // A record that does not name its tone gets the id that was asked for, since later lookups
        // go by tone id.
        if (model.toneId == 0)
            model.toneId = toneId;

        // The model's own gear and format outrank the category passed in for the tone. This comes
        // before the keep test, which reads model.category.
        if (const auto mapped = assetCategoryFromText (model.gear, model.format))
            model.category = *mapped;

        const auto kind = assetKindFromText (model.format);
        if (kind != AssetKind::nam && kind != AssetKind::ir)
            continue;

        // A stated gear must map to a known category. Without one the category decides: pedal and
        // cab are kept, amp and amp-cab combo only for a NAM model, so an IR whose category is
        // still amp at this point is dropped.
        bool keep;
        if (model.gear.trim().isNotEmpty())
            keep = assetCategoryFromText (model.gear, model.format).has_value();
        else
            keep = model.category == AssetCategory::pedal || model.category == AssetCategory::cab
                || ((model.category == AssetCategory::amp || model.category == AssetCategory::ampCabCombo) && kind == AssetKind::nam);

        if (keep)
            models.add (std::move (model));
    }

    return models;
}

} // namespace

juce::Array<Model> Controller::modelsOfReply (const juce::String& body, AssetCategory category, std::int64_t toneId,
                                              const juce::String& format)
{
    return parseModelsArray (body, category, toneId, format);
}

// The caller holds the lock. True means the caller must now send the request; false means that
// none is allowed or needed, or that one is already on its way.
bool Controller::markToneModelsLoading (std::int64_t toneId)
{
    if (toneId < 1 || (viewState.authState != AuthState::refreshing && viewState.authState != AuthState::signedIn))
        return false;

    bool manual = false;
    cachedTones->forFirstInEachList (toneId, [&manual] (const Tone& tone) { manual = tone.manual; });
    // Slots are looked at after the lists, so the manual flag of a slot's tone overrides that of a
    // listed copy.
    for (const auto& record : slotRecords)
        if (record.info.hasTone && record.info.tone.id == toneId)
            manual = record.info.tone.manual;

    // An entry in loadedPackModelsByTone means the list is already there, unless the tone is in
    // restoredOnlyPackTones, whose list still has to be fetched.
    if (manual || (loadedPackModelsByTone.count (toneId) != 0 && restoredOnlyPackTones.count (toneId) == 0))
        return false;

    cachedTones->forEach (toneId, [] (Tone& tone)
    {
        tone.modelsRequested = true;
        tone.modelsLoading = true;
        tone.modelsError = {};
    });
    rebuildVisibleTones();
    // The marks above are set even when a request is already pending; only the insert tells the
    // two cases apart. A second call for the same tone returns false, so no second request goes
    // out.
    return pendingModelRequests.insert (toneId).second;
}

// The caller holds the lock and publishes when this returns true. With collapse, modelsRequested
// is reset too, so opening the tone again can ask for its models.
bool Controller::clearToneModelsPending (std::int64_t toneId, bool collapse)
{
    bool changed = pendingModelRequests.erase (toneId) != 0;
    // The erase stands before the || so that it runs even when changed is already true.
    changed = autoLoadPendingToneIds.erase (toneId) != 0 || changed;

    cachedTones->forEach (toneId, [&] (Tone& tone)
    {
        // Must read the flags before the next lines reset them.
        changed = changed || tone.modelsLoading || (collapse && tone.modelsRequested);
        tone.modelsLoading = false;
        if (collapse)
            tone.modelsRequested = false;
    });

    if (changed)
        rebuildVisibleTones();
    return changed;
}

void Controller::storeModelsForTone (std::int64_t toneId, const juce::Array<Model>& models)
{
    viewState.modelsByTone[toneId] = models;
    // Only an existing entry is updated. Adding one here would make markToneModelsLoading take a
    // list made from library records for the complete one and refuse the request.
    if (const auto found = loadedPackModelsByTone.find (toneId); found != loadedPackModelsByTone.end())
        found->second = models;
}

// Joins the cached models with those the library knows for the tone, sorts and stores them. When
// the library has none, the cached list is returned as it is and nothing is stored. The caller
// holds the lock.
juce::Array<Model> Controller::storeSortedModelsForTone (std::int64_t toneId, const LibraryToneIndex& library)
{
    auto list = getCachedModelsForTone (toneId);
    const auto found = library.modelsByTone.find ((long long) toneId);

    if (found == library.modelsByTone.end())
        return list;

    if (list.isEmpty())
        list = found->second;
    else
        dedupeModels (list, found->second.begin(), found->second.size());

    sortByNaturalName (list);
    storeModelsForTone (toneId, list);
    return list;
}

// Opens or closes a tone's model list. What is known locally shows at once, while a request
// refreshes it where one is allowed. Decisions are made under the lock; publishing, sending and
// loading follow after it.
void Controller::toggleToneModels (std::int64_t toneId, bool loadFirstModel)
{
    const auto copy = getViewState();
    // The library is searched before the lock is taken, with the filters of a copied view state.
    LibraryToneIndex index;
    if (libraryStore != nullptr)
        index = libraryStore->collectLibraryTonesFor (copy.searchText, copy.a2ModelsOnly);

    bool needed = false;
    bool loadNow = false;
    {
        const juce::ScopedLock guard (lock);
        const auto list = storeSortedModelsForTone (toneId, index);
        const bool noRequest = toneId < 1 || (loadedPackModelsByTone.count (toneId) != 0 && restoredOnlyPackTones.count (toneId) == 0);

        const auto* first = cachedTones->find (toneId);
        // A tone that is not listed, or is already open, counts as closing. The next line then
        // closes every tone; when opening, it closes all but this one, so at most one tone id is
        // open.
        const bool opening = first != nullptr && ! first->modelsExpanded;
        cachedTones->forEachTone ([&] (Tone& tone) { tone.modelsExpanded = opening && tone.id == toneId; });

        if (opening)
        {
            // The loop works on copies, because markToneModelsLoading sets modelsRequested on the
            // cached tones. Each pass thus tests the flag as it was before this call.
            juce::Array<Tone> matches;
            cachedTones->forEach (toneId, [&] (Tone& tone) { matches.add (tone); });

            for (const auto& tone : matches)
            {
                if (list.isEmpty())
                {
                    // The mark call stands before the || so that it is not skipped. For a tone
                    // listed twice, the first pass returns true and the second false, as the
                    // request is then pending, and needed stays true.
                    if (! tone.modelsRequested)
                        needed = markToneModelsLoading (toneId) || needed;
                    continue;
                }

                viewState.modelsByTone[toneId] = list;
                cachedTones->forEach (toneId, [] (Tone& t) { t.modelsRequested = true; });

                if (! noRequest && (viewState.authState == AuthState::refreshing || viewState.authState == AuthState::signedIn) && ! tone.manual)
                    needed = markToneModelsLoading (toneId) || needed;
                else
                    cachedTones->forEach (toneId, [] (Tone& t) { t.modelsLoading = false; });
            }
        }

        if (opening && loadFirstModel)
        {
            // With a request on its way, the load waits in autoLoadPendingToneIds until
            // filterCompatibleModels takes it out. Without one, the first known model loads right
            // away, and an empty list loads nothing.
            if (needed)
                autoLoadPendingToneIds.insert (toneId);
            else
                loadNow = ! list.isEmpty();
        }

        rebuildVisibleTones();
    }
    publishStateChange();

    if (needed)
        submitModelsRequest (toneId, true);
    else if (loadNow)
        loadFirstModelOfTone (toneId);
}

// Prepares the model list of the tone in a slot without opening anything in the browser. Signed
// out, or with no service tone in the slot, it does nothing, and it publishes only when a request
// is sent.
void Controller::showModelsForTone (LoadedAssetSlot slot)
{
    const auto copy = getViewState();
    LibraryToneIndex index;
    if (libraryStore != nullptr)
        index = libraryStore->collectLibraryTonesFor (copy.searchText, copy.a2ModelsOnly);

    bool needed = false;
    std::int64_t toneId = 0;
    {
        const juce::ScopedLock guard (lock);
        const auto info = getLoadedAssetInfo (slot);
        toneId = info.serviceToneId();
        const bool signedIn = viewState.authState == AuthState::refreshing || viewState.authState == AuthState::signedIn;

        if (toneId > 0 && signedIn)
        {
            storeSortedModelsForTone (toneId, index);
            if (loadedPackModelsByTone.count (toneId) == 0 || restoredOnlyPackTones.count (toneId) != 0)
                needed = markToneModelsLoading (toneId);
        }
    }

    if (needed)
    {
        publishStateChange();
        submitModelsRequest (toneId, false);
    }
}

// Collects what the request needs under the lock and sends it after. Listed copies are read first
// and slots second, so a slot's category and format win; a slot that has only a model supplies
// them from that model.
void Controller::submitModelsRequest (std::int64_t toneId, bool trackRevision)
{
    auto category = AssetCategory::amp;
    juce::String format;
    int revision;
    {
        const juce::ScopedLock guard (lock);
        // Taken now, so that the reply can be compared with the revision current when it arrives.
        revision = trackRevision ? requestRevision : -1;
        cachedTones->forEach (toneId, [&] (Tone& tone)
        {
            category = tone.category;
            format = tone.format;
        });

        for (const auto& record : slotRecords)
        {
            if (record.info.hasTone && record.info.tone.id == toneId)
            {
                category = record.info.tone.category;
                format = record.info.tone.format;
            }
            else if (record.info.hasModel && record.info.model.toneId == toneId)
            {
                category = record.info.model.category;
                format = record.info.model.format;
            }
        }
    }

    sendModelsRequest (toneId, revision, category, normalizeFormat (category, format), std::nullopt);
}

// Runs once or twice. Without firstReply it asks for the default list; for a NAM format the reply
// is then passed back in as firstReply, which selects the architecture-2 request, and that reply
// goes to the merge with the first.
void Controller::sendModelsRequest (std::int64_t toneId, int revision, AssetCategory category, juce::String format,
                                    std::optional<HttpResponse> firstReply)
{
    const bool second = firstReply.has_value();
    submitAuthenticated (makeAuthorizedGetRequest (makeModelsUrl (toneId, second)),
                         [this, alive = liveness.handle(), toneId, revision, category, format, firstReply] (HttpResponse reply)
    {
        // The reply may come after the controller is gone; the handle is held to the end of the
        // callback because post uses this.
        const auto use = alive.tryUse();
        if (! use)
            return;

        keepLeadingListRecords (reply, ListPageSizes::models);
        post ([this, toneId, revision, category, format, firstReply, reply = std::move (reply)]
        {
            if (firstReply.has_value())
                mergeModelsResponses (toneId, revision, category, format, *firstReply, reply);
            else if (assetKindFromText (format) != AssetKind::nam)
                handleModelsResponse (toneId, revision, category, format, reply);
            else
                sendModelsRequest (toneId, revision, category, format, reply);
        });
    }, true);
}

// Revision -1 is never stale. Otherwise a request sent at revision 4 whose reply arrives at
// revision 5 is dropped: its pending marks are cleared and the tone collapsed, so that it does not
// stay in the loading state.
bool Controller::isStaleModelsReply (std::int64_t toneId, int revision)
{
    bool changed;
    {
        const juce::ScopedLock guard (lock);
        if (revision == -1 || revision == requestRevision)
            return false;
        changed = clearToneModelsPending (toneId, true);
    }
    // The listeners are told only after the lock is released.
    if (changed)
        publishStateChange();
    return true;
}

// Finishes a request that has a single reply to judge: any format but NAM, or a NAM tone whose two
// requests both failed.
void Controller::handleModelsResponse (std::int64_t toneId, int revision, AssetCategory category, juce::String format,
                                       const HttpResponse& response)
{
    if (isStaleModelsReply (toneId, revision))
        return;

    Tone tone;
    {
        const juce::ScopedLock guard (lock);
        // The listed tone may have been refreshed while the request ran, so its category and
        // format replace those the request started with. If it is not listed, tone stays
        // default-made, and filterCompatibleModels tests its id before it writes to the library.
        cachedTones->forEach (toneId, [&] (Tone& cached)
        {
            category = cached.category;
            format = cached.format;
            tone = cached;
        });

        if (response.statusClass != HttpStatusClass::success)
        {
            // The pending mark must go on failure too, or markToneModelsLoading would refuse each
            // later request for this tone.
            pendingModelRequests.erase (toneId);
            autoLoadPendingToneIds.erase (toneId);
            const auto message = userMessageForResponse (response);
            cachedTones->forEach (toneId, [&] (Tone& cached)
            {
                cached.modelsLoading = false;
                cached.modelsError = message;
            });
            rebuildVisibleTones();
        }
    }

    if (response.statusClass != HttpStatusClass::success)
    {
        publishStateChange();
        return;
    }

    // The cached format is the tone's own text, so it is normalized again before the models are
    // read with it.
    format = normalizeFormat (category, format);
    const auto models = parseModelsArray (response.body, category, toneId, format);
    filterCompatibleModels (toneId, tone, mergeModelLists (models.begin(), models.size(), category));
}

void Controller::mergeModelsResponses (std::int64_t toneId, int revision, AssetCategory category, juce::String format,
                                       const HttpResponse& defaultReply, const HttpResponse& architectureTwoReply)
{
    Tone tone;
    {
        const juce::ScopedLock guard (lock);
        cachedTones->forEach (toneId, [&] (Tone& cached) { tone = cached; });
    }
    format = normalizeFormat (category, format);

    if (isStaleModelsReply (toneId, revision))
        return;

    const bool defaultOk = defaultReply.statusClass == HttpStatusClass::success;
    const bool twoOk = architectureTwoReply.statusClass == HttpStatusClass::success;

    // One good reply is enough to go on. When both failed, the default reply supplies the error
    // message.
    if (! defaultOk && ! twoOk)
    {
        handleModelsResponse (toneId, revision, category, format, defaultReply);
        return;
    }

    // Both replies feed one index over gathered, the default list first, so that
    // chooseModelVariant can weigh a model against those already taken.
    juce::Array<Model> gathered;
    ModelMergeIndex index (gathered);
    for (const auto* reply : { &defaultReply, &architectureTwoReply })
        if (reply->statusClass == HttpStatusClass::success)
            for (auto& model : parseModelsArray (reply->body, category, toneId, format))
                chooseModelVariant (index, model);

    auto filtered = mergeModelLists (gathered.begin(), gathered.size(), category);

    // The parsing above ran without the lock, so a newer list request may have come since the
    // first check.
    if (isStaleModelsReply (toneId, revision))
        return;

    filterCompatibleModels (toneId, tone, std::move (filtered));
}

// The last step of both reply paths: sorts the models, adds what the library knows of them, stores
// the list, updates the tone's counts and starts a waiting first load.
void Controller::filterCompatibleModels (std::int64_t toneId, const Tone& tone, juce::Array<Model> models)
{
    sortByNaturalName (models);

    if (libraryStore != nullptr)
        for (auto& model : models)
        {
            // The library state comes first, because the download flags and the autoload below
            // depend on it.
            model = libraryStore->applyToModel (model);
            if (model.downloadState == ModelDownloadState::downloaded && tone.id != 0)
                libraryStore->syncToneMetadata (model, tone, buildToneSearchText (tone, model), tone.localImagePath);
        }

    bool autoLoad;
    {
        const juce::ScopedLock guard (lock);
        pendingModelRequests.erase (toneId);
        // The erase comes first, so the waiting load is used up even when no models came; it
        // cannot fire on a later reply.
        autoLoad = autoLoadPendingToneIds.erase (toneId) != 0 && ! models.isEmpty();
        // The service has answered, so the list no longer counts as merely restored, and the entry
        // stored below stops further requests.
        restoredOnlyPackTones.erase (toneId);

        if (! models.isEmpty())
        {
            loadedPackModelsByTone[toneId] = models;
            viewState.modelsByTone[toneId] = models;

            cachedTones->forEach (toneId, [&] (Tone& cached)
            {
                cached.modelsLoading = false;
                cached.availableModelsCount = models.size();
                // The flags and counts are built anew from this list, so the old values have to go
                // first. A cab model, one with architecture "2" and one with no architecture give
                // one IR, one A2 and one A1, with three available.
                cached.a1ModelsCount = cached.a2ModelsCount = cached.irsCount = cached.customModelsCount = 0;
                cached.hasDownloadedModels = cached.hasSavedModels = false;

                for (const auto& model : models)
                {
                    const auto architecture = model.architectureVersion.trim().toLowerCase();
                    // Category is tested before architecture, so a cab model counts as an IR
                    // whatever its architecture text says.
                    if (model.category == AssetCategory::cab)
                        ++cached.irsCount;
                    else if (architecture == "2")
                        ++cached.a2ModelsCount;
                    else if (architecture == "custom")
                        ++cached.customModelsCount;
                    else
                        ++cached.a1ModelsCount;

                    // A model still loading counts as downloaded here, and only such models can
                    // mark the tone as having saved ones.
                    if (model.downloadState == ModelDownloadState::downloaded || model.downloadState == ModelDownloadState::loading)
                    {
                        cached.hasDownloadedModels = true;
                        if (model.collection == ModelCollection::favorites)
                            cached.hasSavedModels = true;
                    }
                }

                cached.modelsError = {};
            });
        }
        else
        {
            // try_emplace leaves an existing list alone: an empty reply sets the error but does
            // not wipe models that were already known.
            viewState.modelsByTone.try_emplace (toneId);
            cachedTones->forEach (toneId, [] (Tone& cached)
            {
                cached.modelsLoading = false;
                cached.modelsError = noCompatibleModels;
            });
        }

        rebuildVisibleTones();
        refreshSlotFileFlags();
    }
    publishStateChange();

    if (autoLoad)
        loadFirstModelOfTone (toneId);
}

// Takes the first model of the stored list, which was sorted by natural name, and hands it to
// downloadModel if it can be had now.
void Controller::loadFirstModelOfTone (std::int64_t toneId)
{
    Model first;
    AuthState authState;
    {
        const juce::ScopedLock guard (lock);
        const auto list = getCachedModelsForTone (toneId);
        if (list.isEmpty())
            return;
        first = list.getFirst();
        authState = viewState.authState;
    }

    // The stored copy may be older than the library's record, so the state is read again before
    // the decision.
    if (libraryStore != nullptr)
        first = libraryStore->applyToModel (first);

    const bool signedIn = authState == AuthState::refreshing || authState == AuthState::signedIn;
    // A model that is downloaded or has its file on disk loads even when signed out. One not
    // downloaded, or failed before, needs a sign-in. One that is loading, with no file yet, is
    // left alone, so its download is not started twice.
    const bool load = first.downloadState == ModelDownloadState::downloaded || isFileOnDisk (first.localFilePath)
                   || ((first.downloadState == ModelDownloadState::notDownloaded || first.downloadState == ModelDownloadState::error) && signedIn);
    if (load)
        downloadModel (toneId, first);
}

} // namespace Karvo::Pelorin::Tone3000
