// Removing a downloaded model from the library: its files in the collection it resolves to
// and in the temporary session (with the session download's Favorites copy) are deleted, their entries leave the indexes, a session
// file leaves the session's manifest, and the browser is refreshed. A model loaded in a
// slot keeps playing; a copy the user keeps in Created or Manual stays.
//
// Entries and manifests are outside input, so a file is deleted only when it resolves
// inside the library's root (the temp root for the session), as the library's own
// deletes do; a collection folder replaced by a link out of the library is never followed.
// When a delete fails the removal stops, but the entries whose files are already gone
// still leave the written indexes: an index must not go on naming files that no longer
// exist.

#include "service/Controller.h"

#include "library/LibraryStore.h"
#include "library/SafePaths.h"
#include "service/ModelLists.h"

namespace Karvo::Pelorin::Tone3000
{

void Controller::removeSlotModelFromLibrary (LoadedAssetSlot slot, const Model& model)
{
    std::int64_t toneId = 0;
    bool removable;
    {
        const juce::ScopedLock guard (lock);
        const auto info = getLoadedAssetInfo (slot);
        const auto pack = loadedPacks.find (slot);
        const bool local = pack != loadedPacks.end() && pack->second.local;
        toneId = info.serviceToneId();
        removable = ! local && toneId > 0;
    }

    if (removable)
        deleteModelFromLibrary (toneId, model);
}

void Controller::deleteModelFromLibrary (std::int64_t toneId, Model model)
{
    if (libraryStore == nullptr)
        return;

    const auto snapshot = getViewState();
    juce::Array<Model> known;
    if (const auto found = snapshot.modelsByTone.find (toneId); found != snapshot.modelsByTone.end())
        known = found->second;
    else
    {
        const juce::ScopedLock guard (lock);
        known = getCachedModelsForTone (toneId);
    }

    int index = -1;
    for (int i = 0; i < known.size() && index < 0; ++i)
        if (isSameModel (known.getReference (i), model))
            index = i;
    if (index < 0)
        return;

    const auto found = known[index];
    const auto resolved = libraryStore->applyToModel (found);
    if (resolved.downloadState != ModelDownloadState::downloaded)
        return;

    // The copy the model resolves to goes, and with it the session's download of it, which
    // would otherwise show the model as downloaded again at once. A session download that
    // was favourited is the same download kept in Favorites, so when the model resolves to
    // the session's copy its Favorites copy goes too. Copies in Created and Manual are the
    // user's own (a file named as the download was) and stay unless the model resolves to
    // one of them.
    const auto removable = [&resolved] (ModelCollection collection)
    {
        return collection == resolved.collection || collection == ModelCollection::temporary
            || (resolved.collection == ModelCollection::temporary && collection == ModelCollection::favorites);
    };

    auto& assets = libraryStore->assets;
    std::vector<size_t> matches;
    for (size_t i = 0; i < assets.size(); ++i)
    {
        const auto& entry = assets[i];
        const auto file = libraryStore->assetFile (entry);
        if (entry.category == resolved.category && removable (entry.collection)
            && ((resolved.id != 0 && resolved.id == entry.modelId)
                || (resolved.localFilePath != juce::File() && file != juce::File() && resolved.localFilePath == file)))
            matches.push_back (i);
    }

    if (matches.empty())
        return;

    std::set<int> changed;
    std::vector<size_t> gone;
    bool failed = false;

    for (const auto i : matches)
    {
        const auto& entry = assets[i];
        const auto file = libraryStore->assetFile (entry);
        changed.insert ((int) entry.collection);

        if (file.existsAsFile() && ! SafePaths::deleteFileInside (libraryStore->containmentRoot (entry.collection), file))
        {
            failed = true;
            break;
        }

        gone.push_back (i);

        if (entry.collection == ModelCollection::temporary && file != juce::File())
        {
            auto& session = libraryStore->tempSession();
            if (session.isOpened() && SafePaths::isInside (session.sessionDirectory(), file))
                session.unregisterFile (file);
        }
    }

    for (auto i = gone.rbegin(); i != gone.rend(); ++i)
        assets.erase (assets.begin() + (std::ptrdiff_t) *i);
    for (const auto collection : changed)
        libraryStore->writeIndex ((ModelCollection) collection);

    if (failed)
        return;

    if (snapshot.source == BrowserSource::recent)
    {
        reloadRecentModels ("Showing recent models.");
        return;
    }

    if ((snapshot.source == BrowserSource::favorites || snapshot.source == BrowserSource::created)
        && snapshot.authState != AuthState::signedIn)
    {
        refreshLibraryTones ("Showing saved tones.");
        return;
    }

    {
        const juce::ScopedLock guard (lock);
        applyLibraryAvailabilityFlags();
    }

    const auto again = libraryStore->applyToModel (found);
    updateModel (toneId, found, [again] (Model& m)
    {
        m = again;
        m.downloadState = ModelDownloadState::notDownloaded;
        m.downloadProgress = 0.0;
        m.errorMessage = {};
    });
}

} // namespace Karvo::Pelorin::Tone3000
