// Files from disk into the slots: dropped on a slot tile, chosen in the local browser, or
// a model of a slot's local pack. The file's bytes go to the slot's access interfaces and
// the controller records what the slot now holds.

#include "service/Controller.h"

#include "library/LocalLibrary.h"
#include "library/slots/LoadedAssetRecords.h"
#include "library/slots/LocalPackBuilds.h"
#include "library/slots/NamFileInspection.h"
#include "library/slots/RigSlotLoader.h"

namespace Karvo::Pelorin::Tone3000
{

void Controller::loadFileIntoPedalSlot (const juce::File& file) { loadSlotFile (LoadedAssetSlot::pedal, file); }
void Controller::loadFileIntoAmpSlot (const juce::File& file) { loadSlotFile (LoadedAssetSlot::amp, file); }
void Controller::loadFileIntoCabSlot (const juce::File& file) { loadSlotFile (LoadedAssetSlot::cab, file); }

void Controller::loadSlotFile (LoadedAssetSlot slot, const juce::File& file)
{
    loadSlotFileReportingSuccess (slot, file);
}

// A waiting pack step is dropped even if this file is then refused. The records change only after
// the loader has accepted the bytes, so on false they still describe what the slot held before.
bool Controller::loadSlotFileReportingSuccess (LoadedAssetSlot slot, const juce::File& file)
{
    cancelPendingSlotLoad (slot);

    const auto formatWord = LoadedAssetRecords::fileFormatWord (file);
    if (formatWord.isEmpty())
        return false;

    const auto loaded = rigSlotLoader->loadFileBytes (slot, file, formatWord);
    if (! loaded.has_value())
        return false;

    // The amp slot is recorded as "nam" whatever the extension gave; the other slots keep the word
    // derived from the file.
    recordSlotFile (slot, file, loaded->category, slot == LoadedAssetSlot::amp ? juce::String ("nam") : formatWord, loaded->slimmable);
    return true;
}

// Replaces everything known about the slot, including its artwork, pending download and pack. The
// lock is released before publishing, so listeners are not called with it held.
void Controller::recordSlotFile (LoadedAssetSlot slot, const juce::File& file, AssetCategory category,
                                 const juce::String& formatWord, bool slimmable)
{
    {
        const juce::ScopedLock guard (lock);
        auto& record = slotRecords[(size_t) slot];
        record.artworkToneId = 0;
        record.artworkFile = juce::File();
        record.artworkPng.reset();
        record.summary = LoadedAssetRecords::summaryFromFile (category, file, slimmable);
        record.info = makeLocalFileAssetInfo (file, category, formatWord, slimmable);
        // Left empty for a plain file; loadLocalFileIntoSlot fills it in when the file belongs to
        // a pack.
        record.filePath = {};
        pendingSlotDownloads.erase (slot);
        loadedPacks.erase (slot);
        syncLoadedSlotFiles();
    }
    publishStateChange();
}

// Loading comes first and the pack second, because recordSlotFile erases the slot's pack. A pack
// load therefore publishes twice: once with the file alone, then with its pack.
void Controller::loadLocalFileIntoSlot (LoadedAssetSlot slot, const juce::File& file, const juce::File& packFolder,
                                        const juce::Array<Model>& packModels)
{
    if (! isSupportedLocalAssetFile (file, localTargetForSlot (slot)))
        return;

    // A file the slot refused is not recorded as the pack's selection either.
    if (! loadSlotFileReportingSuccess (slot, file))
        return;

    // Without a usable folder and models the file stays loaded on its own, and the slot's former
    // pack is already gone.
    if (packFolder.getFullPathName().isEmpty() || ! packFolder.isDirectory() || packModels.isEmpty())
        return;

    {
        const juce::ScopedLock guard (lock);
        updateLocalPackSelection (slot, packFolder, file, packModels);
        auto& record = slotRecords[(size_t) slot];
        record.filePath = file.getFullPathName();
        if (record.info.hasModel)
            record.info.model.localFilePath = file;
        syncLoadedSlotFiles();
    }
    publishStateChange();
}

// Touches loadedPacks without locking, so the caller must hold the lock. The selection is kept
// relative to the folder: "clean/A.nam" for that file below the pack's folder.
void Controller::updateLocalPackSelection (LoadedAssetSlot slot, const juce::File& packFolder, const juce::File& file,
                                           const juce::Array<Model>& packModels)
{
    if (packFolder.getFullPathName().isNotEmpty() && packFolder.isDirectory() && ! packModels.isEmpty())
    {
        auto& pack = loadedPacks[slot];
        pack.local = true;
        pack.directory = packFolder.getFullPathName();
        pack.selectedRelativePath = relativePathFromRoot (packFolder, file);
        pack.models = packModels;
    }
    else
    {
        loadedPacks.erase (slot);
    }
}

// The empty folder and model list mean that the slot ends up without a pack. An unsupported file
// returns before the cancel, so a waiting step survives it.
void Controller::loadLocalBrowserFile (const juce::File& file, LocalBrowserTarget target)
{
    if (! isSupportedLocalAssetFile (file, target))
        return;

    const auto slot = slotForLocalTarget (target);
    cancelPendingSlotLoad (slot);
    loadLocalFileIntoSlot (slot, file, {}, {});
}

// Loads nothing itself: it hands the pick to localPackBuilds. A missing folder leaves the slot and
// its waiting step alone.
void Controller::setLoadedLocalPack (const juce::File& folder, LocalBrowserTarget target, const juce::File& selectedFile)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;

    // The pick is the slot's newest choice: a pack step still waiting, or a folder still
    // being read, gives way to it.
    const auto slot = slotForLocalTarget (target);
    cancelPendingSlotLoad (slot);
    localPackBuilds->pick (slot, { folder, target, selectedFile });
}

void Controller::installLocalPack (LoadedAssetSlot slot, const juce::File& folder, const juce::File& selectedFile,
                                   const juce::Array<Model>& models)
{
    if (models.isEmpty())
        return;

    // The first model is the fallback. The picked file replaces it only if it exists and is one of
    // the pack's models, with case ignored, so picking "Lead.NAM" matches a model stored as
    // "lead.nam".
    auto toLoad = models.getReference (0).localFilePath;
    if (selectedFile.existsAsFile())
        for (const auto& model : models)
            if (model.localFilePath.getFullPathName().equalsIgnoreCase (selectedFile.getFullPathName()))
                toLoad = selectedFile;

    loadLocalFileIntoSlot (slot, toLoad, folder, models);
}

bool Controller::isBuildingLocalPackForTesting (LoadedAssetSlot slot) const
{
    return localPackBuilds->isBuilding (slot);
}

} // namespace Karvo::Pelorin::Tone3000
