// Putting the controller back into the state a "Tone3000Browser" tree describes (opening
// the editor, loading a project or a preset): the browser view, normalised, and each
// slot's record of what it holds, with its file found again through the library, its
// labels, artwork, tone and model records and its local pack. Nothing is loaded into the
// rig, whose slots come back through the processor's own state, and nothing is asked of
// the service.
//
// The tree is outside input. Paths read from it are only read, never written or deleted.
// Embedded artwork is written to a folder of this user only under the program's own
// temporary root, named by a hash of its bytes, so that two states never share a name
// unless their pictures are the same and no other user can plant or read the file. A
// local pack folder may be any folder at all (a whole disk): it is listed and its models
// read only within restoredLocalPackLimits, and a folder beyond them counts as gone.

#include "service/Controller.h"

#include "library/FileChecks.h"
#include "library/LibraryStore.h"
#include "library/LocalLibrary.h"
#include "library/StoragePaths.h"
#include "library/slots/FileInspectionCache.h"
#include "library/slots/LoadedAssetRecords.h"
#include "library/slots/LocalPackBuilds.h"
#include "library/slots/SlotStateProperties.h"
#include "service/BrowserStateKeys.h"
#include "service/JsonValues.h"
#include "service/ModelLists.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

using namespace BrowserStateKeys;

// Indexed by the same number that is cast to LoadedAssetSlot, so the order must follow that enum.
// The word opens the artwork's file name.
constexpr const char* slotWords[] { "pedal", "amp", "cab" };

// What the library knows of a saved slot file. All members stay empty when nothing was found; a
// negative libraryToneId stands for an entry that has a model id but no tone id.
struct StateSlotFile
{
    juce::File file;
    juce::File libraryImage;
    std::int64_t libraryToneId = 0;
};

// Looks for the saved relative path among the library's entries, then for the absolute path. Only
// an entry in Favorites gives a result; any other file yields an empty one, and the slot must get
// its path from its local pack instead.
StateSlotFile resolveStateSlotFile (LibraryStore& library, const juce::ValueTree& tree, const juce::Identifier& relativeKey,
                                    const juce::Identifier& absoluteKey)
{
    const auto fromEntry = [&library] (const LibraryAsset& entry, const juce::File& file)
    {
        StateSlotFile result;
        result.file = file;
        const auto image = library.assetImageFile (entry);
        result.libraryImage = isExistingFile (image) ? image : juce::File();
        // An entry with tone id 0 and model id 42 gives -42. Taking abs first keeps the result
        // from ever turning positive, where it would pass for a service tone id.
        result.libraryToneId = entry.toneId != 0 ? entry.toneId : -std::abs (entry.modelId);
        return result;
    };

    // The saved text is only compared with the entries' paths and never joined to a folder, so it
    // cannot lead outside the index.
    if (const auto relative = tree[relativeKey].toString(); relative.isNotEmpty())
    {
        for (const auto& entry : library.assets)
        {
            // An entry whose file is missing is passed over, so a later entry with the same path
            // can still match.
            if (! LibraryStore::isAssetCompatible (entry) || entry.path != relative || ! isExistingFile (library.assetFile (entry)))
                continue;

            if (entry.collection == ModelCollection::favorites)
            {
                Model model;
                model.id = entry.modelId;
                model.toneId = entry.toneId;
                model.category = entry.category;
                model.format = entry.format;
                model.localFilePath = library.assetFile (entry);
                model.collection = entry.collection;
                const auto resolved = library.resolveFavoriteModel (model);
                if (isExistingFile (resolved.localFilePath))
                    return fromEntry (entry, resolved.localFilePath);
            }
            // The first usable match settles the relative search: if it is not in Favorites or
            // does not resolve, the absolute path is tried instead of further entries.
            break;
        }
    }

    // It is not enough that the file exists: the index must also list it as a favourite.
    if (const auto absolute = fileFromPath (tree[absoluteKey].toString()); isExistingFile (absolute))
        if (const auto entry = library.findAssetByFile (absolute); entry.has_value() && entry->collection == ModelCollection::favorites)
            return fromEntry (*entry, absolute);

    return {};
}

// Returns the file that holds these bytes, writing it only when needed. Empty bytes or a failed
// write give an empty File, and the caller then falls back to other artwork.
juce::File writeStateArtworkFile (const juce::MemoryBlock& bytes, const juce::String& slotWord)
{
    if (bytes.isEmpty())
        return {};

    const auto folder = Controller::stateArtworkFolder();
    // createDirectory also succeeds for a folder that is already there, so the mode below is set
    // on each call and not just on creation.
    if (! folder.createDirectory())
        return {};
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);

    // Half of the 64 hex digits are kept, giving names such as "amp-" followed by 32 digits and
    // ".png".
    const auto hash = juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString().substring (0, 32);
    const auto target = folder.getChildFile (slotWord + "-" + hash + ".png");

    // The name alone is not trusted: the size is compared first because it is cheap, then the
    // bytes. A cut-off or altered file fails the test and is written again.
    if (isExistingFile (target) && target.getSize() == (std::int64_t) bytes.getSize())
    {
        juce::MemoryBlock existing;
        if (target.loadFileAsData (existing) && existing == bytes)
            return target;
    }

    // Written beside the target and then swapped in, so a reader never meets a half-written
    // picture. The temporary file is removed when this object goes out of scope.
    juce::TemporaryFile temporary (target);
    if (! temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || ! temporary.overwriteTargetFileWithTemporary())
        return {};
    return isExistingFile (target) ? target : juce::File();
}

// Prefers the state's own picture, then the library's, then the tone's cached image. Each must
// exist on disk, so the result is either a file that was there or empty.
juce::File firstExistingArtworkFile (const juce::File& candidate, const juce::File& libraryImage, const LoadedAssetInfo& info)
{
    if (isExistingFile (candidate))
        return candidate;
    if (isExistingFile (libraryImage))
        return libraryImage;
    if (info.hasTone && isExistingFile (info.tone.localImagePath))
        return info.tone.localImagePath;
    return {};
}

Model completeStateModel (LibraryStore& library, Model model, std::int64_t toneId, AssetCategory defaultCategory)
{
    if (model.toneId == 0)
        model.toneId = toneId;
    // The tone id filled in above does not count here: a model that has nothing else is returned
    // blank, without that id, so that isEmptyModel recognises it.
    if (model.id == 0 && model.name.isEmpty() && model.localFilePath == juce::File())
        return {};
    // In the cab slot a model marked amp becomes cab, while one marked pedal keeps its category.
    // In the amp slot nothing changes.
    if (defaultCategory != AssetCategory::amp && model.category == AssetCategory::amp)
        model.category = defaultCategory;
    // The library is applied first because it may supply the path that the file check then looks
    // at.
    model = library.applyToModel (model);
    if (isExistingFile (model.localFilePath))
        model.downloadState = ModelDownloadState::downloaded;
    return model;
}

bool isEmptyModel (const Model& model)
{
    return model.toneId == 0 && model.id == 0 && model.name.isEmpty() && model.modelUrl.isEmpty() && model.localFilePath == juce::File();
}

// The match is exact, so "Amp" also falls through to all.
BrowserCategory restoredCategory (const juce::String& word)
{
    if (word == "pedal") return BrowserCategory::pedal;
    if (word == "amp-cab-combo") return BrowserCategory::ampCabCombo;
    if (word == "amp") return BrowserCategory::amp;
    if (word == "cab") return BrowserCategory::cab;
    return BrowserCategory::all; // "outboard", "space", "spaces", "experimental" and the rest
}

// An empty or unknown word gives browse, which is also what a tree without the property restores.
BrowserSource restoredSource (const juce::String& word)
{
    if (word == "favorites") return BrowserSource::favorites;
    if (word == "created") return BrowserSource::created;
    if (word == "recent") return BrowserSource::recent;
    if (word == "local") return BrowserSource::local;
    return BrowserSource::browse;
}

} // namespace

// Only names the folder; writeStateArtworkFile creates it and restricts its mode.
juce::File Controller::stateArtworkFolder()
{
    return StoragePaths::tempRootDirectory().getChildFile ("Tone3000 State Artwork");
}

// Gives a restored slot's tone a model list of at most one entry, built from the slot's own
// record, without asking the service. It writes viewState and the pack maps, so the caller must
// hold the lock. Tones with ids below 1 are left alone.
void Controller::seedSlotToneModels (const LoadedAssetInfo& info, const juce::File& slotFile, AssetCategory defaultCategory)
{
    const auto toneId = info.serviceToneId();
    if (libraryStore == nullptr || toneId < 1)
        return;

    juce::Array<Model> seed;
    auto own = info.model;
    if (own.toneId == 0)
        own.toneId = toneId;
    if (own.localFilePath == juce::File())
        own.localFilePath = slotFile;
    // Filled in before completeStateModel, so the entry has a name as well as a path when it
    // reaches the test for blank models.
    if (own.name.isEmpty() && slotFile != juce::File())
        own.name = slotFile.getFileName();
    own = completeStateModel (*libraryStore, own, toneId, defaultCategory);
    if (! isEmptyModel (own) && findModelIndex (seed, own, slotFile) < 0)
        seed.add (own);

    // The entry that matches the slot's record is shown as the loaded one, with any progress or
    // error saved with it wiped.
    const auto slotPath = slotFile.getFullPathName();
    for (auto& model : seed)
        if (LoadedAssetInfo::matchesModel (model, info, slotPath))
        {
            model.downloadState = ModelDownloadState::downloaded;
            model.downloadProgress = 0.0;
            model.errorMessage = {};
            model.selected = true;
        }

    if (seed.isEmpty())
        return;

    loadedPackModelsByTone[toneId] = seed;
    viewState.modelsByTone[toneId] = seed;
    // Noted apart because the seed holds just the slot's model, not the tone's full list.
    restoredOnlyPackTones.insert (toneId);
    storeSortedModelsForTone (toneId, libraryStore->collectLibraryTonesFor ({}, viewState.a2ModelsOnly));
    clearToneModelsPending (toneId, false);
}

// Needs no check of its own: restoreBrowserState returns at once for an invalid tree and leaves
// the present state as it is.
void Controller::restoreFromPluginState (const juce::ValueTree& pluginState)
{
    restoreBrowserState (findBrowserTree (pluginState));
}

// Works in two steps. Library lookups and artwork are first gathered into local slots without the
// lock; then the view, records and packs are replaced in one locked block, so that no reader sees
// a mix of old and new slots.
void Controller::restoreBrowserState (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    // The restored slots are newer than any folder still being read for them.
    for (const auto slot : { LoadedAssetSlot::pedal, LoadedAssetSlot::amp, LoadedAssetSlot::cab })
        localPackBuilds->cancel (slot);

    // Scratch values for one slot, held until the locked block copies them into slotRecords.
    struct Restored
    {
        StateSlotFile slotFile;
        LoadedAssetSummary summary;
        juce::MemoryBlock artworkBytes;
        juce::File artworkFile;
        LoadedAssetInfo info;
        std::int64_t toneId = 0;
        juce::File packFolder;
        juce::String packSelection;
    };
    std::array<Restored, 3> slots;

    for (size_t i = 0; i < 3; ++i)
    {
        const auto* prefix = slotPrefixes[i];
        auto& slot = slots[i];

        if (libraryStore != nullptr)
        {
            slot.slotFile = resolveStateSlotFile (*libraryStore, tree, slotKey (prefix, relativePath), slotKey (prefix, absolutePath));
            slot.summary = LoadedAssetRecords::summarizeLoadedAsset (SlotStateProperties::readStateSummaryHint (tree, prefix), *libraryStore,
                                                                     slot.slotFile.file.getFullPathName(), slotCategory ((LoadedAssetSlot) i),
                                                                     *fileInspections);
        }
        else
        {
            // Without a library no file can be resolved, so the labels come from the saved hint
            // alone and slotFile stays empty.
            slot.summary = SlotStateProperties::readStateSummaryHint (tree, prefix);
        }

        const auto savedArtwork = SlotStateProperties::readStateArtworkPath (tree, slotKey (prefix, artworkPath));
        // Read through its text, so the id is found whether the property was stored as a number or
        // as a string.
        const auto savedToneId = leadingInt64 (tree[slotKey (prefix, BrowserStateKeys::toneId)].toString());
        // getBinaryData gives null for a property that is missing or not binary, and the bytes
        // then stay empty.
        if (const auto* block = tree[slotKey (prefix, artworkImageData)].getBinaryData())
            slot.artworkBytes = juce::MemoryBlock (*block);

        const auto written = writeStateArtworkFile (slot.artworkBytes, slotWords[i]);
        slot.info = SlotStateProperties::toneFromStateJson (tree, slotKey (prefix, toneMetadataJson), slotKey (prefix, modelMetadataJson), slotCategory ((LoadedAssetSlot) i));
        slot.packFolder = fileFromPath (tree[slotKey (prefix, localPackDirectory)].toString());
        slot.packSelection = tree[slotKey (prefix, localPackSelectedRelativePath)].toString();

        // The embedded picture comes before the saved path, which may name a file that has since
        // changed or gone.
        const auto candidate = isExistingFile (written) ? written : savedArtwork;
        slot.artworkFile = firstExistingArtworkFile (candidate, slot.slotFile.libraryImage, slot.info);
        // A state without embedded bytes takes them from the artwork file just chosen, so that the
        // record's picture and its file agree.
        if (slot.artworkBytes.isEmpty())
            slot.artworkBytes = LoadedAssetRecords::loadArtworkPngData (slot.artworkFile);

        // The saved id wins; with a saved 0 and a library id of -42 the slot gets -42.
        slot.toneId = savedToneId != 0 ? savedToneId : slot.slotFile.libraryToneId;
        // Comes last because it takes the artwork file, the summary and the tone id settled above.
        slot.info = LoadedAssetRecords::completeLoadedAssetInfo (slot.info, slot.slotFile.file.getFullPathName(),
                                                                slot.artworkFile.getFullPathName(), slot.summary, slot.toneId,
                                                                slotCategory ((LoadedAssetSlot) i));
    }

    {
        const juce::ScopedLock guard (lock);
        viewState.category = restoredCategory (tree[BrowserStateKeys::selectedCategory].toString());
        viewState.source = restoredSource (tree[BrowserStateKeys::selectedSource].toString());
        viewState.searchText = tree[BrowserStateKeys::searchText].toString();
        viewState.viewMode = tree[BrowserStateKeys::viewMode].toString() == "list" ? BrowserViewMode::list : BrowserViewMode::grid;
        // A tree without the property means expanded; casting the missing value directly would
        // give false.
        viewState.browserExpanded = tree.hasProperty (BrowserStateKeys::browserExpanded) ? (bool) tree[BrowserStateKeys::browserExpanded] : true;

        for (size_t i = 0; i < 3; ++i)
        {
            auto& record = slotRecords[i];
            const auto& slot = slots[i];
            // A file that was not found leaves the path empty, so the record does not name a file
            // that is not there.
            record.filePath = isExistingFile (slot.slotFile.file) ? slot.slotFile.file.getFullPathName() : juce::String();
            record.artworkFile = slot.artworkFile;
            record.artworkPng = juce::MemoryBlock (slot.artworkBytes); // built, not assigned: JUCE 7.0.5 copies an empty block through a null pointer
            record.summary = LoadedAssetRecords::loadedAssetLabels (slot.summary, slot.info);
            record.info = slot.info;
            record.artworkToneId = slot.toneId;
        }

        for (size_t i = 0; i < 3; ++i)
            seedSlotToneModels (slotRecords[i].info, slots[i].slotFile.file, slotCategory ((LoadedAssetSlot) i));

        for (size_t i = 0; i < 3; ++i)
        {
            const auto slot = (LoadedAssetSlot) i;
            // Erased before the folder is looked at, so a slot whose state names no usable folder
            // does not keep the pack of the previous state.
            loadedPacks.erase (slot);
            const auto& folder = slots[i].packFolder;
            if (folder == juce::File() || ! folder.isDirectory())
                continue;
            // A pack past its limits is taken for gone, as a folder that no longer exists.
            const auto pack = buildLocalPackWithin (folder, localTargetForSlot (slot), restoredLocalPackLimits);
            if (! pack.has_value() || pack->isEmpty())
                continue;
            const auto selected = resolveRelativePath (folder, slots[i].packSelection);
            updateLocalPackSelection (slot, folder, selected, *pack);
            if (isExistingFile (selected))
            {
                // The pack's selected file replaces the path found through the library, in the
                // record and in its model alike, so that the two name the same file.
                slotRecords[i].filePath = selected.getFullPathName();
                if (slotRecords[i].info.hasModel)
                    slotRecords[i].info.model.localFilePath = selected;
            }
        }

        // Downloads still waiting for a slot belong to the state just replaced and must not land
        // in the restored one.
        pendingSlotDownloads.clear();
        applyLibraryAvailabilityFlags();
        // Left to the end, when a pack's selection can no longer change filePath.
        syncLoadedSlotFiles();
    }
    publishStateChange();
}

// Creates the entry if it is missing and starts no download, so a test can check that a restore
// clears it.
void Controller::setPendingSlotDownloadForTesting (LoadedAssetSlot slot)
{
    const juce::ScopedLock guard (lock);
    pendingSlotDownloads[slot].active = true;
}

// Tests whether an entry exists, not its active flag, which matches the way a restore clears the
// whole map.
bool Controller::hasPendingSlotDownloadForTesting (LoadedAssetSlot slot) const
{
    const juce::ScopedLock guard (lock);
    return pendingSlotDownloads.count (slot) != 0;
}

} // namespace Karvo::Pelorin::Tone3000
