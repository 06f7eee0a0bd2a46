// Every change of the controller's records ends in one publication: the slot snapshot,
// the "Tone3000Browser" tree handed to the processor's session state, the view state to
// every Listener, and the slots to the LoadedAssetListeners only when they changed.

#include "service/Controller.h"

#include "library/FileChecks.h"
#include "library/LibraryStore.h"
#include "library/slots/FileInspectionCache.h"
#include "library/slots/LoadedAssetRecords.h"
#include "library/slots/SlotStateProperties.h"
#include "service/BrowserSessionState.h"
#include "service/BrowserStateKeys.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr int coalescedPublicationMilliseconds = 50;

} // namespace

// Merges a burst of changes into one publication. The delay runs from the first call and later
// calls do not extend it, so a steady stream of changes still gets published: calls at 0, 20 and
// 40 ms share the publication at about 50 ms.
void Controller::notifyListenersSoon()
{
    int serial;
    {
        const juce::ScopedLock guard (lock);
        if (publishPending)
            return;
        publishPending = true;
        serial = ++publishSerial;
    }

    callAfterDelay (coalescedPublicationMilliseconds, [this, serial]
    {
        {
            // A direct publishStateChange may have overtaken this callback. If serial 5 was
            // waiting, that publication raises the serial to 6 and the next request takes 7; the
            // old callback then finds 7 instead of 5 and leaves the newer request its full delay.
            const juce::ScopedLock guard (lock);
            if (! publishPending || publishSerial != serial)
                return;
            publishPending = false;
        }
        publishStateChange();
    });
}

// Builds the snapshot slot by slot, taking the lock anew for each artwork path and reading the
// disk outside it. The loop relies on the enum values of LoadedAssetSlot being pedal 0, amp 1 and
// cab 2, matching the order of the array.
LoadedAssetSelections Controller::getLoadedAssetSelections() const
{
    LoadedAssetSelections selections;
    LoadedSlotSelection* slots[] { &selections.pedal, &selections.amp, &selections.cab };

    for (int i = 0; i < 3; ++i)
    {
        auto& slot = *slots[i];
        slot.pack = getLoadedModelPackSelection ((LoadedAssetSlot) i);
        slot.summary = i == 0 ? getLoadedPedalAssetSummary() : i == 1 ? getLoadedAmpAssetSummary() : getLoadedCabAssetSummary();

        juce::File artwork;
        {
            const juce::ScopedLock guard (lock);
            artwork = slotRecords[(size_t) i].artworkFile;
        }

        if (isExistingFile (artwork))
        {
            // Time and size travel with the path, so an image rewritten under the same name still
            // gives a different snapshot.
            slot.artworkFile = artwork;
            slot.artworkModifiedMilliseconds = artwork.getLastModificationTime().toMilliseconds();
            slot.artworkSizeBytes = artwork.getSize();
        }
    }

    return selections;
}

// Publishes at once and takes the place of any delayed publication. The session state is stored
// before the listeners run, so a listener that reads it finds the state it is being told about.
// The lock is released before anyone is called.
void Controller::publishStateChange()
{
    const auto selections = getLoadedAssetSelections();
    // With nothing published before, the first snapshot counts as a change.
    bool changed = true;
    {
        const juce::ScopedLock guard (lock);
        publishPending = false;
        ++publishSerial;

        if (lastPublishedSelections.has_value() && *lastPublishedSelections == selections)
            changed = false;
        else
            lastPublishedSelections = selections;
    }

    if (browserSessionState != nullptr)
        browserSessionState->store (createStateTree());

    listeners.call ([this] (Listener& l)
    {
        // Fetched anew for each listener, so a change made by one listener is seen by the next.
        const auto copy = getViewState();
        l.controllerChanged (copy);
    });

    if (changed)
        loadedAssetListeners.call ([&selections] (LoadedAssetListener& l) { l.onLoadedAssetChanged (selections); });
}

// Works on copies of the records and packs, since it reads files and queries the library, which
// should not happen under the lock. The tree is built from scratch, so a property that is skipped
// here is absent from the result and does not keep an earlier value.
juce::ValueTree Controller::createStateTree() const
{
    using namespace BrowserStateKeys;
    juce::ValueTree tree (treeType);

    const auto view = getViewState();
    // Copied by construction: JUCE assigns an empty MemoryBlock through a null pointer.
    const auto records = [this]
    {
        const juce::ScopedLock guard (lock);
        return slotRecords;
    }();
    std::array<LoadedPack, 3> packs;
    {
        const juce::ScopedLock guard (lock);
        for (int i = 0; i < 3; ++i)
            if (const auto found = loadedPacks.find ((LoadedAssetSlot) i); found != loadedPacks.end())
                packs[(size_t) i] = found->second;
    }

    tree.setProperty (selectedCategory, categoryWord (view.category), nullptr);
    tree.setProperty (selectedSource, sourceWord (view.source), nullptr);
    tree.setProperty (searchText, view.searchText, nullptr);
    tree.setProperty (viewMode, view.viewMode == BrowserViewMode::list ? "list" : "grid", nullptr);
    tree.setProperty (browserExpanded, view.browserExpanded, nullptr);

    // The slot's file as the tree records it: the library's file of its model, or the file
    // when it is a Favorites entry; a file from outside the library is not recorded.
    std::array<juce::String, 3> favoriteFiles;
    std::array<LoadedAssetInfo, 3> infos;
    for (size_t i = 0; i < 3; ++i)
    {
        favoriteFiles[i] = favoriteFileForSlot (records[i].filePath, records[i].info);
        infos[i] = records[i].info;
        // Only the copy in infos is redirected to the recorded file; the controller's own record
        // keeps its path. The download state follows from whether that file exists now, not from
        // what the record says.
        if (infos[i].hasModel)
        {
            const auto favorite = fileFromPath (favoriteFiles[i]);
            infos[i].model.localFilePath = favorite;
            infos[i].model.downloadState = isExistingFile (favorite) ? ModelDownloadState::downloaded : ModelDownloadState::notDownloaded;
        }
    }

    for (size_t i = 0; i < 3; ++i)
    {
        const auto favorite = fileFromPath (favoriteFiles[i]);
        if (! isExistingFile (favorite))
            continue;

        // The relative path needs a library entry, while the absolute path below is written for
        // every recorded file that exists.
        if (libraryStore != nullptr)
            if (const auto asset = libraryStore->findAssetByFile (favorite))
                tree.setProperty (slotKey (slotPrefixes[i], relativePath), asset->path, nullptr);
        tree.setProperty (slotKey (slotPrefixes[i], absolutePath), favorite.getFullPathName(), nullptr);
    }

    for (size_t i = 0; i < 3; ++i)
        SlotStateProperties::writeLocalPackLocation (tree, packs[i], slotKey (slotPrefixes[i], localPackDirectory),
                                                     slotKey (slotPrefixes[i], localPackSelectedRelativePath));

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& record = records[i];
        const auto& info = infos[i];
        const auto favorite = fileFromPath (favoriteFiles[i]);

        auto summary = LoadedAssetRecords::loadedAssetLabels (record.summary, info);
        if (libraryStore != nullptr)
            summary = LoadedAssetRecords::summarizeLoadedAsset (summary, *libraryStore, favoriteFiles[i], slotCategory ((LoadedAssetSlot) i),
                                                                *fileInspections);
        // With no path, tone or model on record, the summary comes from what rigSlotSummary
        // reports for the slot.
        if (record.filePath.isEmpty() && ! info.hasTone && ! info.hasModel)
            summary = rigSlotSummary ((LoadedAssetSlot) i, summary);

        // The first existing image wins: the record's own, then the tone's local image, then the
        // one the library keeps for the file's asset.
        juce::File artwork;
        if (isExistingFile (record.artworkFile))
            artwork = record.artworkFile;
        else if (info.hasTone && isExistingFile (info.tone.localImagePath))
            artwork = info.tone.localImagePath;
        else if (libraryStore != nullptr && isExistingFile (favorite))
            if (const auto asset = libraryStore->findAssetByFile (favorite))
                artwork = libraryStore->assetImageFile (*asset);

        // Bytes already held by the record are used as they are. Otherwise the image goes through
        // the inspection cache, which spares a decode on each publication.
        const auto png = ! record.artworkPng.isEmpty() ? record.artworkPng : fileInspections->artworkPng (artwork);
        const auto artworkPath = isExistingFile (artwork) ? artwork.getFullPathName() : juce::String();
        // Completed only after the labels and the artwork are settled, because both fill gaps in
        // the tone and model written below.
        const auto completed = LoadedAssetRecords::completeLoadedAssetInfo (info, favoriteFiles[i], artworkPath, summary,
                                                                            record.artworkToneId, slotCategory ((LoadedAssetSlot) i));

        SlotStateProperties::writeSlotSummaryProperties (tree, summary, artworkPath, record.artworkToneId, slotPrefixes[i]);
        SlotStateProperties::toneAndModelToJson (tree, completed, slotKey (slotPrefixes[i], toneMetadataJson),
                                                 slotKey (slotPrefixes[i], modelMetadataJson));
        if (! png.isEmpty())
            tree.setProperty (slotKey (slotPrefixes[i], artworkImageData), juce::var (png), nullptr);
    }

    return tree;
}

} // namespace Karvo::Pelorin::Tone3000
