// The Controller's library side: its construction with the rig's loaders and the stores,
// the slot records and the summaries the rig editor shows.

#include "service/Controller.h"

#include "library/FileChecks.h"
#include "library/LibrarySavedTones.h"
#include "library/LibraryStore.h"
#include "library/RecentModelsStore.h"
#include "library/StoragePaths.h"
#include "library/slots/FileInspectionCache.h"
#include "library/slots/LoadedAssetRecords.h"
#include "service/BrowserSessionState.h"
#include "service/FavoriteRecords.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

int slotIndex (LoadedAssetSlot slot)
{
    const auto index = (int) slot;
    return index >= 0 && index < 3 ? index : -1;
}

} // namespace

Controller::Controller (SlotAccess access, BrowserSessionState* sessionState)
    : Controller()
{
    slotAccess = access;
    browserSessionState = sessionState;
    libraryStore = std::make_unique<LibraryStore>();
    recentModels = std::make_unique<RecentModelsStore> (StoragePaths::recentModelsFile());
    library = std::make_unique<LibrarySavedTones> (*libraryStore, *recentModels);

    {
        const juce::ScopedLock guard (lock);
        viewState.libraryDirectory = libraryStore->libraryRoot.getFullPathName();
        applyLibraryAvailabilityFlags();
    }

    // The browser state the processor kept while no editor was open, then the lists of a
    // saved source rebuilt from disk; the session state holds the result.
    if (browserSessionState != nullptr)
        restoreBrowserState (browserSessionState->copyTree());

    const auto source = getViewState().source;
    if (source == BrowserSource::recent)
        reloadRecentModels ("Showing recent models.");
    else if (source == BrowserSource::favorites || source == BrowserSource::created)
        refreshLibraryTones ("Showing saved tones.");
    else if (browserSessionState != nullptr)
        browserSessionState->store (createStateTree());
}

void Controller::addLoadedAssetListener (LoadedAssetListener* listener) { loadedAssetListeners.add (listener); }
void Controller::removeLoadedAssetListener (LoadedAssetListener* listener) { loadedAssetListeners.remove (listener); }

LoadedAssetInfo Controller::getLoadedAssetInfo (LoadedAssetSlot slot) const
{
    const auto index = slotIndex (slot);
    return index >= 0 ? slotRecords[(size_t) index].info : LoadedAssetInfo();
}

void Controller::syncLoadedSlotFiles()
{
    for (size_t i = 0; i < 3; ++i)
    {
        loadedSlotFiles[i] = fileFromPath (slotRecords[i].filePath);
        const auto& info = slotRecords[i].info;
        loadedSlotTones[i] = info.hasTone ? std::optional<Tone> (info.tone) : std::nullopt;
    }

    refreshSlotFileFlags();
}

juce::String Controller::favoriteFileForSlot (const juce::String& slotFile, const LoadedAssetInfo& info) const
{
    if (libraryStore == nullptr)
        return {};

    // The library's own file of the slot's model, in whichever collection it lies, so a
    // reopened project finds a temporary download too while its session lives.
    if (info.hasModel)
    {
        const auto inLibrary = libraryStore->applyToModel (info.model);
        if (isExistingFile (inLibrary.localFilePath))
            return inLibrary.localFilePath.getFullPathName();
    }

    const auto file = fileFromPath (slotFile);
    if (isExistingFile (file))
        if (const auto asset = libraryStore->findAssetByFile (file); asset.has_value() && asset->collection == ModelCollection::favorites)
            return slotFile;

    return {};
}

LoadedAssetSummary Controller::loadedAssetSummary (LoadedAssetSlot slot) const
{
    juce::String slotFile;
    LoadedAssetSummary cached;
    LoadedAssetInfo info;
    {
        const juce::ScopedLock guard (lock);
        const auto& record = slotRecords[(size_t) slotIndex (slot)];
        slotFile = record.filePath;
        cached = record.summary;
        info = record.info;
    }

    auto labels = LoadedAssetRecords::loadedAssetLabels (cached, info);
    if (libraryStore == nullptr)
        return labels;

    auto summary = LoadedAssetRecords::summarizeLoadedAsset (labels, *libraryStore, slotFile, slotCategory (slot), *fileInspections);

    if (info.hasTone && info.tone.id >= 1)
    {
        const auto inFavorites = [this] (const juce::File& file)
        {
            const auto asset = libraryStore->findAssetByFile (file);
            return asset.has_value() && asset->collection == ModelCollection::favorites;
        };

        bool favorite = inFavorites (fileFromPath (slotFile));
        if (! favorite && info.hasModel && info.model.localFilePath != juce::File()
            && info.model.localFilePath.getFullPathName() != slotFile)
            favorite = inFavorites (info.model.localFilePath);
        if (! favorite)
            favorite = libraryStore->hasAssetForTone (info.tone.id, ModelCollection::favorites);

        // The controller's record wins over the library, which follows a change only once
        // the service confirmed it: a pending unfavourite shows at once, and a settled
        // favourite stays shown after signing out.
        const juce::ScopedLock guard (lock);
        const bool signedIn = viewState.authState == AuthState::signedIn;
        const auto recorded = favoriteRecords->recordedState (info.tone.id);
        const auto settled = favoriteRecords->settledState (info.tone.id);

        summary.isFavorite = recorded.value_or (favorite || (signedIn && info.tone.favorited));
        summary.favoriteKnown = favorite || signedIn || recorded.value_or (false);
        summary.favoriteFromService = settled.has_value() ? *settled : signedIn && info.tone.favorited;
        summary.favoriteSyncInProgress = signedIn && info.tone.favoriteSyncInProgress;
    }

    return summary;
}

LoadedAssetSummary Controller::getLoadedPedalAssetSummary() const { return loadedAssetSummary (LoadedAssetSlot::pedal); }
LoadedAssetSummary Controller::getLoadedAmpAssetSummary() const { return loadedAssetSummary (LoadedAssetSlot::amp); }
LoadedAssetSummary Controller::getLoadedCabAssetSummary() const { return loadedAssetSummary (LoadedAssetSlot::cab); }

} // namespace Karvo::Pelorin::Tone3000
