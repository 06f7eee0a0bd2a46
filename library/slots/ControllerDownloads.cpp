// The two roads by which a TONE3000 model reaches the library and a slot: a pick in the
// browser's model rows, and a pick in a slot's pack selector. Both download into the
// temporary session, promote the file into the library, update every cached copy of the
// model and load it.

#include "service/Controller.h"

#include "library/LibraryStore.h"
#include "library/SafePaths.h"
#include "library/slots/LibraryAlerts.h"
#include "library/slots/ModelDownloadRequest.h"
#include "rig/PluginIdentity.h"
#include "service/AssetKind.h"
#include "service/CachedTones.h"
#include "service/ModelLists.h"
#include "service/ResponseMessages.h"
#include "service/ServiceEndpoints.h"
#include "service/ServiceTrace.h"
#include "service/ToneListQueries.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// The state is captured by value, so the returned function can outlive this call. updateModel runs
// it on every cached copy that matches the model.
std::function<void (Model&)> setState (ModelDownloadState state)
{
    return [state] (Model& m) { m.downloadState = state; };
}

// Replaces the whole cached record, not just its state, so fields a caller leaves old in `updated`
// overwrite newer ones in the cache.
std::function<void (Model&)> copyOf (const Model& updated)
{
    return [updated] (Model& m) { m = updated; };
}

juce::String describeModelForLog (std::int64_t toneId, const Model& model)
{
    return "toneId=" + juce::String (toneId) + " modelId=" + juce::String (model.id) + " name=\"" + escapeForLog (model.name)
         + "\" category=" + assetCategoryCode (model.category);
}

} // namespace

// Either condition is enough for the authenticated route: a URL under the API base without a
// header, or a filled Authorization header on any other URL. A foreign URL whose Authorization
// header is present but empty goes to submitDownload.
void Controller::submitModelDownload (HttpRequest request, std::function<void (HttpResponse)> onResponse)
{
    const bool underApi = isUrlUnderBase (request.url, tone3000ApiBaseUrl());
    const bool authorised = request.headers.containsKey ("Authorization") && request.headers["Authorization"].isNotEmpty();

    if (underApi || authorised)
    {
        // Traced before the request is moved from in the next statement.
        traceServiceLine ("submitModelDownload: authenticated request=" + describeRequestForLog (request));
        submitAuthenticated (std::move (request), std::move (onResponse), true);
    }
    else
    {
        submitDownload (std::move (request), std::move (onResponse));
    }
}

// Acts only on a model that a cached list of the tone already holds; an unknown one is dropped
// without a state change. A model on disk is loaded at once, any other goes through
// startModelDownload.
void Controller::downloadModel (std::int64_t toneId, const Model& model)
{
    if (libraryStore == nullptr)
        return;

    juce::Array<Model> models;
    {
        // The list is copied under the lock, so the library lookup and the slot load below run
        // without holding it.
        const juce::ScopedLock guard (lock);
        models = getCachedModelsForTone (toneId);
    }

    const auto index = findModelIndex (models, model, juce::File());
    if (index < 0)
        return;

    // The library's answer says only whether the file is on disk, so whether a download or
    // load is already under way is the cached copy's state.
    const auto cachedState = models[index].downloadState;
    const auto current = libraryStore->applyToModel (models[index]);
    cancelPendingSlotLoad (slotForAsset (current.category, assetKindFromText (current.format)));

    // Tested before the check for a running download, so a file that is already on disk loads even
    // while the cached copy still says downloading.
    if (current.downloadState == ModelDownloadState::downloaded)
    {
        updateModel (toneId, current, setState (ModelDownloadState::loading));
        loadLibraryModelIntoSlot (current, true);
        // `current` still has the downloaded state, so this ends the loading display. The load
        // reports no result, and the copies return to downloaded whether or not a slot took the
        // model.
        updateModel (toneId, current, copyOf (current));
        return;
    }

    if (cachedState == ModelDownloadState::downloading || cachedState == ModelDownloadState::loading)
        return; // no second request

    // Without a pack slot, finishModelDownload has no pending pick to compare with and loads the
    // model as soon as it is promoted.
    startModelDownload (toneId, current, "downloadModel", std::nullopt);
}

void Controller::downloadModelForLoadedPackSlot (LoadedAssetSlot slot, std::int64_t toneId, const Model& model)
{
    if (libraryStore == nullptr)
        return;

    Model current;
    LoadedAssetInfo info;
    juce::String slotPath;
    {
        const juce::ScopedLock guard (lock);
        auto models = getCachedModelsForTone (toneId);
        auto index = findModelIndex (models, model, juce::File());
        if (index < 0)
        {
            // updateModel changes only models it finds in the cached lists, so an unlisted model
            // is added first; otherwise its progress and errors would have no record to land in.
            // With four models listed, the new one gets index 4.
            models.add (model);
            index = models.size() - 1;
            loadedPackModelsByTone[toneId] = models;
        }
        current = models[index];
        info = getLoadedAssetInfo (slot);
        slotPath = slotRecords[(size_t) slot].filePath;
    }
    current = libraryStore->applyToModel (current);

    // Both the library's state and the file itself must agree; if the file has vanished, the code
    // falls through to a new download.
    if (current.downloadState == ModelDownloadState::downloaded && current.localFilePath.existsAsFile())
    {
        if (LoadedAssetInfo::matchesModel (current, info, slotPath))
            return; // the slot already holds it

        setPendingSlotDownload (slot, toneId, current, false, true);
        updateModel (toneId, current, setState (ModelDownloadState::loading));
        // The two calls above can publish state changes, so the pick is checked again. If it was
        // replaced or cleared meanwhile, the load is skipped and the cached copies still return to
        // their library state.
        if (hasPendingDownloadFor (slot, toneId, current))
        {
            loadLibraryModelIntoSlot (current, true);
            clearPendingSlotDownload (slot, toneId, current);
        }
        updateModel (toneId, current, copyOf (current));
        return;
    }

    // Written before the check for a running download. If the user picks A, then B, then A again
    // in one slot, A is the pending pick once more when its first download ends, and is loaded.
    setPendingSlotDownload (slot, toneId, current, true, false);

    // For tone 42 the key is "42|" followed by the model's identity key. finishModelDownload
    // builds the same string to remove it, so the two places must change together.
    const auto key = juce::String (toneId) + "|" + modelIdentityKey (current);
    bool running;
    {
        const juce::ScopedLock guard (lock);
        // insert gives false in `second` when the key was already there, which makes the test and
        // the reservation one step under the lock.
        running = ! packDownloadsInFlight.insert (key).second;
    }

    if (running)
    {
        // No second request for a model already on its way.
        updateModel (toneId, current, setState (ModelDownloadState::downloading));
        return;
    }

    startModelDownload (toneId, current, "downloadModelForLoadedPackSlot", slot);
}

// Common start of both roads. The cached copies are marked before the request goes out, and
// `packSlot` travels with the reply to tell finishModelDownload whether a slot is waiting.
void Controller::startModelDownload (std::int64_t toneId, const Model& model, const juce::String& road,
                                     std::optional<LoadedAssetSlot> packSlot)
{
    updateModel (toneId, model, [] (Model& m)
    {
        // Progress and error text are reset with the state, so a retry after a failure does not
        // show the old values.
        m.downloadState = ModelDownloadState::downloading;
        m.downloadProgress = 0.0;
        m.errorMessage = {};
    });

    const auto file = libraryStore->createTemporaryDownloadFile (model);
    SafePaths::deleteFileInside (libraryStore->tempRoot, file);
    traceServiceLine (road + ": " + describeModelForLog (toneId, model) + " temporaryFile=" + describeFileForLog (file));

    auto request = makeModelDownloadRequest (model, file);
    // The handle is tried before `this` is used, because progress can arrive after the controller
    // has gone. The update is posted, and its last argument selects the deferred notification, so
    // frequent progress steps don't each publish the full state.
    request.onProgress = [this, alive = liveness.handle(), toneId, model] (double progress)
    {
        if (const auto use = alive.tryUse())
            post ([this, toneId, model, progress] { updateModel (toneId, model, [progress] (Model& m) { m.downloadProgress = progress; }, true); });
    };

    // Model, file and slot are captured by value, since the reply comes after this function has
    // returned.
    submitModelDownload (std::move (request), [this, alive = liveness.handle(), toneId, model, file, packSlot] (HttpResponse reply)
    {
        if (const auto use = alive.tryUse())
            post ([this, toneId, model, file, packSlot, reply] { finishModelDownload (toneId, model, file, reply, packSlot); });
    });
}

void Controller::finishModelDownload (std::int64_t toneId, const Model& model, const juce::File& file, const HttpResponse& reply,
                                      std::optional<LoadedAssetSlot> packSlot)
{
    // The key is released before the outcome is looked at, so a failed download or an early return
    // below cannot block a later pick of the same model.
    if (packSlot.has_value())
    {
        const juce::ScopedLock guard (lock);
        packDownloadsInFlight.erase (juce::String (toneId) + "|" + modelIdentityKey (model));
    }

    Tone tone;
    ModelCollection collection = ModelCollection::temporary;
    {
        const juce::ScopedLock guard (lock);
        // The first cached copy with a nonzero id supplies the tone, but every copy is asked about
        // the favourite: one favorited copy is enough to choose the favorites collection.
        cachedTones->forEach (toneId, [&] (const Tone& cached)
        {
            if (tone.id == 0)
                tone = cached;
            if (cached.favorited)
                collection = ModelCollection::favorites;
        });

        if (viewState.source == BrowserSource::favorites)
            collection = ModelCollection::favorites;
    }

    const auto searchText = tone.id != 0 ? buildToneSearchText (tone, model) : juce::String();
    // The promotion is attempted only after a successful reply; `promoted` is therefore false for
    // a failed request as well as for a file the library refused.
    const bool promoted = reply.statusClass == HttpStatusClass::success
                       && libraryStore->promoteDownload (model, file, tone.localImagePath, searchText, tone.title, collection);

    if (promoted)
    {
        // The new entry takes the cached tone's author, makes and tags now, as a later
        // metadata sync would: the promotion rebuilds the search text from the entry's own
        // fields, so a search by them would miss the model until then.
        if (tone.id != 0)
            libraryStore->syncToneMetadata (model, tone, searchText, tone.localImagePath);

        // `model` dates from before the download. The library is asked again so that the load
        // below gets the promoted file's path.
        const auto updated = libraryStore->applyToModel (model);
        {
            const juce::ScopedLock guard (lock);
            applyLibraryAvailabilityFlags();
        }

        if (packSlot.has_value() && ! hasPendingDownloadFor (*packSlot, toneId, model))
        {
            // A newer pick replaced this one: the model is in the library, the slot keeps the pick.
            updateModel (toneId, model, copyOf (updated));
            return;
        }

        if (packSlot.has_value())
            markPendingSlotDownloadLoading (*packSlot, toneId, updated);

        auto loading = updated;
        loading.downloadState = ModelDownloadState::loading;
        updateModel (toneId, model, copyOf (loading));
        loadLibraryModelIntoSlot (updated, true);
        // A completed load has already erased the slot's entry, and this then does nothing. It
        // matters when the load returned early, where the slot would otherwise stay pending.
        if (packSlot.has_value())
            clearPendingSlotDownload (*packSlot, toneId, updated);
        updateModel (toneId, model, copyOf (updated));
        return;
    }

    traceServiceLine (juce::String (packSlot.has_value() ? "downloadModelForLoadedPackSlot" : "downloadModel") + " failed: "
                      + describeModelForLog (toneId, model) + " collection=" + modelCollectionWord (collection)
                      + " promoted=no");
    SafePaths::deleteFileInside (libraryStore->tempRoot, file);

    const auto code = errorCodeOfResponse (reply);
    if (code == "download_too_large" || code == "download_unsupported")
        LibraryAlerts::showProxyDownloadError (PluginIdentity::get().productName
                                               + " could not proxy this TONE3000 download. Please report this with the selected model name: "
                                               + model.name);

    // The reply's own text comes first, then a text for its status. A successful reply without
    // text gets here only when promotion failed, hence the message about saving.
    const auto message = reply.errorMessage.isNotEmpty()                  ? reply.errorMessage
                       : reply.statusClass != HttpStatusClass::success ? userMessageForResponse (reply)
                                                                       : juce::String ("Downloaded file could not be saved.");

    updateModel (toneId, model, [message] (Model& m)
    {
        m.downloadState = ModelDownloadState::error;
        m.errorMessage = message;
    });

    // Removes the entry only while it still names this model, so the failure of A leaves a newer
    // pick of B pending.
    if (packSlot.has_value())
        clearPendingSlotDownload (*packSlot, toneId, model);
}

} // namespace Karvo::Pelorin::Tone3000
