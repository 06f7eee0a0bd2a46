// Removing a downloaded model from the library: its files in every collection that lists
// it are deleted, their entries leave the indexes, a session file leaves the session's
// manifest, and the browser is refreshed. A model loaded in a slot keeps playing.
//
// Entries and manifests are outside input, so a file is deleted only when it resolves
// inside its collection's folder. When a delete fails the removal stops, but the entries
// whose files are already gone still leave the written indexes: an index must not go on
// naming files that no longer exist.

#include "service/Controller.h"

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

    // Every collection's copy goes, not only the one the model resolves to: a copy left in
    // another collection would show the model as downloaded again at once.
    auto& assets = libraryStore->assets;
    std::vector<size_t> matches;
    for (size_t i = 0; i < assets.size(); ++i)
    {
        const auto& entry = assets[i];
        const auto file = libraryStore->assetFile (entry);
        if (entry.category == resolved.category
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
        const auto folder = libraryStore->collectionDirectory (entry.collection);
        const auto file = libraryStore->assetFile (entry);
        changed.insert ((int) entry.collection);

        if (file.existsAsFile() && ! SafePaths::deleteFileInside (folder, file))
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
