// Files from disk into the slots: dropped on a slot tile, chosen in the local browser, or
// a model of a slot's local pack. The file's bytes go to the slot's access interfaces and
// the controller records what the slot now holds.

#include "service/Controller.h"

#include "library/LocalLibrary.h"
#include "library/slots/LibraryAlerts.h"
#include "library/slots/LoadedAssetRecords.h"
#include "library/slots/NamFileInspection.h"
#include "loader/RegularFile.h"
#include "service/AssetKind.h"
#include "service/BoundedJson.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

using Karvo::NeuralAmpLoader::Access;

// The whole file, or nothing for an unopenable file or an empty one. Only a regular file
// is read: a folder has no bytes, a pipe would keep the message thread waiting for a
// writer for ever and a device such as /dev/zero never ends.
juce::MemoryBlock readWholeFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! isRegularFile (file))
        return bytes;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return bytes;

    stream.readIntoMemoryBlock (bytes);
    return bytes;
}

double sizeArgument (bool slimmable)
{
    return slimmable ? Access::sizeFromLiteParameter : Access::notSlimmable;
}

} // namespace

void Controller::loadFileIntoPedalSlot (const juce::File& file) { loadSlotFile (LoadedAssetSlot::pedal, file); }
void Controller::loadFileIntoAmpSlot (const juce::File& file) { loadSlotFile (LoadedAssetSlot::amp, file); }
void Controller::loadFileIntoCabSlot (const juce::File& file) { loadSlotFile (LoadedAssetSlot::cab, file); }

void Controller::loadSlotFile (LoadedAssetSlot slot, const juce::File& file)
{
    loadSlotFileReportingSuccess (slot, file);
}

bool Controller::loadSlotFileReportingSuccess (LoadedAssetSlot slot, const juce::File& file)
{
    cancelPendingSlotLoad (slot);

    const auto formatWord = LoadedAssetRecords::fileFormatWord (file);
    if (formatWord.isEmpty())
        return false;

    if (slot == LoadedAssetSlot::amp)
    {
        if (assetKindFromText (formatWord) != AssetKind::nam)
            return false;

        const auto bytes = readWholeFile (file);
        if (bytes.isEmpty())
            return false;

        const bool slimmable = isSlimmableModelData (bytes.getData(), bytes.getSize());
        const auto document = parseJsonWithNestingLimit (bytes.toString());
        const auto category = readNamGearMetadata (document) == NamGearClass::fullRig ? AssetCategory::ampCabCombo : AssetCategory::amp;

        if (slotAccess.ampModel != nullptr)
            slotAccess.ampModel->loadModelData (bytes, file.getFileNameWithoutExtension(), sizeArgument (slimmable));

        recordSlotFile (slot, file, category, "nam", slimmable);
        return true;
    }

    const bool pedal = slot == LoadedAssetSlot::pedal;
    auto* model = pedal ? slotAccess.pedalModel : slotAccess.cabModel;
    auto* impulse = pedal ? slotAccess.pedalImpulse : slotAccess.cabImpulse;
    const auto category = pedal ? AssetCategory::pedal : AssetCategory::cab;

    const auto bytes = readWholeFile (file);
    if (bytes.isEmpty())
        return false;

    const bool slimmable = formatWord == "nam" && isSlimmableModelData (bytes.getData(), bytes.getSize());

    if (formatWord != "ir")
    {
        if (impulse != nullptr)
            impulse->clearImpulseResponse();
        if (model != nullptr)
            model->loadModelData (bytes, file.getFileNameWithoutExtension(), sizeArgument (slimmable));
    }
    else
    {
        if (impulse == nullptr)
            return false;

        const auto result = impulse->loadImpulseResponseData (bytes, file.getFileNameWithoutExtension(), juce::File());
        if (! result.success)
        {
            LibraryAlerts::showImpulseResponseLoadWarning (result.message);
            return false;
        }

        if (model != nullptr)
            model->clearModel();
    }

    recordSlotFile (slot, file, category, formatWord, slimmable);
    return true;
}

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
        record.filePath = {};
        pendingSlotDownloads.erase (slot);
        loadedPacks.erase (slot);
        syncLoadedSlotFiles();
    }
    publishStateChange();
}

void Controller::loadLocalFileIntoSlot (LoadedAssetSlot slot, const juce::File& file, const juce::File& packFolder,
                                        const juce::Array<Model>& packModels)
{
    if (! isSupportedLocalAssetFile (file, localTargetForSlot (slot)))
        return;

    // A file the slot refused is not recorded as the pack's selection either.
    if (! loadSlotFileReportingSuccess (slot, file))
        return;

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

void Controller::loadLocalBrowserFile (const juce::File& file, LocalBrowserTarget target)
{
    if (! isSupportedLocalAssetFile (file, target))
        return;

    const auto slot = slotForLocalTarget (target);
    cancelPendingSlotLoad (slot);
    loadLocalFileIntoSlot (slot, file, {}, {});
}

void Controller::setLoadedLocalPack (const juce::File& folder, LocalBrowserTarget target, const juce::File& selectedFile)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;

    const auto models = buildLocalPack (folder, target);
    if (models.isEmpty())
        return;

    const auto slot = slotForLocalTarget (target);
    cancelPendingSlotLoad (slot);

    auto toLoad = models.getReference (0).localFilePath;
    if (selectedFile.existsAsFile())
        for (const auto& model : models)
            if (model.localFilePath.getFullPathName().equalsIgnoreCase (selectedFile.getFullPathName()))
                toLoad = selectedFile;

    loadLocalFileIntoSlot (slot, toLoad, folder, models);
}

} // namespace Karvo::Pelorin::Tone3000
