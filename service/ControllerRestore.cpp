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

#include "library/LocalLibrary.h"
#include "library/StoragePaths.h"
#include "library/slots/LoadedAssetRecords.h"
#include "service/AssetKind.h"
#include "service/BoundedJson.h"
#include "service/BrowserStateKeys.h"
#include "service/JsonValues.h"
#include "service/ModelLists.h"
#include "service/RecordWords.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

using namespace BrowserStateKeys;

constexpr AssetCategory defaultCategories[] { AssetCategory::pedal, AssetCategory::amp, AssetCategory::cab };
constexpr const char* slotWords[] { "pedal", "amp", "cab" };
constexpr LocalBrowserTarget localTargets[] { 1, 0, 2 };

struct StateSlotFile
{
    juce::File file;
    juce::File libraryImage;
    std::int64_t libraryToneId = 0;
};

bool isFileOnDisk (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

juce::File absoluteFile (const juce::String& text)
{
    return text.isNotEmpty() && juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

// Leading decimal digits (after an optional sign); anything else gives 0.
std::int64_t leadingInt64 (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto* p = trimmed.toRawUTF8();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    std::uint64_t value = 0;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        any = true;
        const auto digit = (std::uint64_t) (*p - '0');
        if (value > (std::uint64_t) INT64_MAX / 10)
            return 0;
        value = value * 10 + digit;
    }
    if (! any || value > (std::uint64_t) INT64_MAX)
        return 0;
    return negative ? -(std::int64_t) value : (std::int64_t) value;
}

std::int64_t jsonInt64Property (const juce::var& object, const juce::Identifier& key)
{
    if (! isJsonObject (object) || ! object.hasProperty (key))
        return 0;
    const auto value = object[key];
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value);
    return leadingInt64 (value.toString());
}

juce::StringArray jsonStringArrayProperty (const juce::var& object, const juce::Identifier& key)
{
    juce::StringArray result;
    if (const auto* array = object[key].getArray())
        for (const auto& element : *array)
            if (const auto text = element.toString(); text.isNotEmpty())
                result.add (text);
    return result;
}

juce::String text (const juce::var& object, const char* key) { return object[key].toString(); }
bool flag (const juce::var& object, const char* key) { return object.hasProperty (key) && (bool) object[key]; }
int count (const juce::var& object, const char* key) { return object.hasProperty (key) ? jsonInt32 (object[key]) : 0; }

AssetCategory categoryOf (const juce::var& object, AssetCategory defaultCategory)
{
    const auto code = text (object, "category");
    return code.isNotEmpty() ? assetCategoryFromCode (code) : defaultCategory;
}

LoadedAssetInfo toneFromStateJson (const juce::ValueTree& tree, const juce::Identifier& toneKey, const juce::Identifier& modelKey,
                                   AssetCategory defaultCategory)
{
    LoadedAssetInfo info;

    if (const auto toneText = tree[toneKey].toString(); toneText.isNotEmpty())
    {
        const auto json = parseJsonWithNestingLimit (toneText);
        if (isJsonObject (json))
        {
            auto& t = info.tone;
            t.category = categoryOf (json, defaultCategory);
            t.id = jsonInt64Property (json, "id");
            t.title = text (json, "title");
            t.description = text (json, "description");
            t.userName = text (json, "userName");
            t.userAvatarUrl = text (json, "userAvatarUrl");
            t.gear = text (json, "gear");
            t.format = text (json, "format");
            t.imageUrl = text (json, "imageUrl");
            t.localImagePath = absoluteFile (text (json, "localImagePath"));
            t.manual = flag (json, "manual");
            t.favorited = flag (json, "favorited");
            t.created = flag (json, "created");
            t.favoriteSyncInProgress = flag (json, "favoriteSyncInProgress");
            t.hasDownloadedModels = flag (json, "hasDownloadedModels");
            t.hasSavedModels = flag (json, "hasSavedModels");
            t.makes = jsonStringArrayProperty (json, "makes");
            t.tags = jsonStringArrayProperty (json, "tags");
            t.a1ModelsCount = count (json, "a1ModelsCount");
            t.a2ModelsCount = count (json, "a2ModelsCount");
            t.irsCount = count (json, "irsCount");
            t.customModelsCount = count (json, "customModelsCount");
            t.downloadsCount = count (json, "downloadsCount");
            t.favoritesCount = count (json, "favoritesCount");
            t.availableModelsCount = count (json, "availableModelsCount");
            info.hasTone = ! (t.id == 0 && t.title.isEmpty() && t.description.isEmpty() && t.userName.isEmpty() && t.imageUrl.isEmpty()
                              && t.localImagePath == juce::File());
        }
    }

    if (const auto modelText = tree[modelKey].toString(); modelText.isNotEmpty())
    {
        const auto json = parseJsonWithNestingLimit (modelText);
        if (isJsonObject (json))
        {
            auto& m = info.model;
            m.category = categoryOf (json, defaultCategory);
            m.id = jsonInt64Property (json, "id");
            m.toneId = jsonInt64Property (json, "toneId");
            m.name = text (json, "name");
            m.modelUrl = text (json, "modelUrl");
            m.gear = text (json, "gear");
            m.format = text (json, "format");
            m.size = text (json, "size");
            m.architectureVersion = text (json, "architectureVersion");
            m.localFilePath = absoluteFile (text (json, "localFilePath"));
            m.manual = flag (json, "manual");
            const auto collection = text (json, "collection");
            m.collection = (collection == "favorites" || collection == "favorite") ? ModelCollection::favorites
                         : collection == "created"                             ? ModelCollection::created
                         : collection == "manual"                              ? ModelCollection::manual
                                                                               : ModelCollection::temporary;
            m.supportsLite = flag (json, "supportsLite");
            m.downloadState = isFileOnDisk (m.localFilePath) ? ModelDownloadState::downloaded : ModelDownloadState::notDownloaded;
            info.hasModel = ! (m.toneId == 0 && m.id == 0 && m.name.isEmpty() && m.modelUrl.isEmpty() && m.localFilePath == juce::File());
        }
    }

    if (info.hasTone)
    {
        if (const auto mapped = assetCategoryFromText (info.tone.gear, info.tone.format))
            info.tone.category = *mapped;
        else
            info.hasTone = false;
    }

    if (info.hasModel)
    {
        const auto kind = assetKindFromText (info.model.format);
        const auto c = info.model.category;
        const bool ampLike = c == AssetCategory::ampCabCombo || c == AssetCategory::amp;
        const bool known = isKnownCategory (c);
        info.hasModel = known && (ampLike ? kind == AssetKind::nam : (kind == AssetKind::nam || kind == AssetKind::ir));
    }

    return info;
}

StateSlotFile resolveStateSlotFile (LibraryStore& library, const juce::ValueTree& tree, const juce::Identifier& relativeKey,
                                    const juce::Identifier& absoluteKey)
{
    const auto fromEntry = [&library] (const LibraryAsset& entry, const juce::File& file)
    {
        StateSlotFile result;
        result.file = file;
        const auto image = library.assetImageFile (entry);
        result.libraryImage = isFileOnDisk (image) ? image : juce::File();
        result.libraryToneId = entry.toneId != 0 ? entry.toneId : -std::abs (entry.modelId);
        return result;
    };

    if (const auto relative = tree[relativeKey].toString(); relative.isNotEmpty())
    {
        for (const auto& entry : library.assets)
        {
            if (! LibraryStore::isAssetCompatible (entry) || entry.path != relative || ! isFileOnDisk (library.assetFile (entry)))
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
                if (isFileOnDisk (resolved.localFilePath))
                    return fromEntry (entry, resolved.localFilePath);
            }
            break;
        }
    }

    if (const auto absolute = absoluteFile (tree[absoluteKey].toString()); isFileOnDisk (absolute))
        if (const auto entry = library.findAssetByFile (absolute); entry.has_value() && entry->collection == ModelCollection::favorites)
            return fromEntry (*entry, absolute);

    return {};
}

LoadedAssetSummary readStateSummaryHint (const juce::ValueTree& tree, const char* prefix)
{
    LoadedAssetSummary summary;
    summary.displayName = tree[slotKey (prefix, displayName)].toString();
    summary.fileName = tree[slotKey (prefix, fileName)].toString();
    if (const auto code = tree[slotKey (prefix, category)].toString(); code.isNotEmpty())
    {
        summary.category = assetCategoryFromCode (code);
        summary.hasCategory = true;
    }
    summary.supportsLite = (bool) tree[displayNameFlagKey (prefix, supportsLiteSuffix)];
    summary.usesLiteParameter = (bool) tree[displayNameFlagKey (prefix, usesLiteParameterSuffix)];
    return summary;
}

juce::File readStateArtworkPath (const juce::ValueTree& tree, const juce::Identifier& key)
{
    const auto file = absoluteFile (tree[key].toString());
    return isFileOnDisk (file) ? file : juce::File();
}

juce::File writeStateArtworkFile (const juce::MemoryBlock& bytes, const juce::String& slotWord)
{
    if (bytes.isEmpty())
        return {};

    const auto folder = Controller::stateArtworkFolder();
    if (! folder.createDirectory())
        return {};
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);

    const auto hash = juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString().substring (0, 32);
    const auto target = folder.getChildFile (slotWord + "-" + hash + ".png");

    if (isFileOnDisk (target) && target.getSize() == (std::int64_t) bytes.getSize())
    {
        juce::MemoryBlock existing;
        if (target.loadFileAsData (existing) && existing == bytes)
            return target;
    }

    juce::TemporaryFile temporary (target);
    if (! temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || ! temporary.overwriteTargetFileWithTemporary())
        return {};
    return isFileOnDisk (target) ? target : juce::File();
}

juce::File firstExistingArtworkFile (const juce::File& candidate, const juce::File& libraryImage, const LoadedAssetInfo& info)
{
    if (isFileOnDisk (candidate))
        return candidate;
    if (isFileOnDisk (libraryImage))
        return libraryImage;
    if (info.hasTone && isFileOnDisk (info.tone.localImagePath))
        return info.tone.localImagePath;
    return {};
}

Model completeStateModel (LibraryStore& library, Model model, std::int64_t toneId, AssetCategory defaultCategory)
{
    if (model.toneId == 0)
        model.toneId = toneId;
    if (model.id == 0 && model.name.isEmpty() && model.localFilePath == juce::File())
        return {};
    if (defaultCategory != AssetCategory::amp && model.category == AssetCategory::amp)
        model.category = defaultCategory;
    model = library.applyToModel (model);
    if (isFileOnDisk (model.localFilePath))
        model.downloadState = ModelDownloadState::downloaded;
    return model;
}

bool isEmptyModel (const Model& model)
{
    return model.toneId == 0 && model.id == 0 && model.name.isEmpty() && model.modelUrl.isEmpty() && model.localFilePath == juce::File();
}

BrowserCategory restoredCategory (const juce::String& word)
{
    if (word == "pedal") return BrowserCategory::pedal;
    if (word == "amp-cab-combo") return BrowserCategory::ampCabCombo;
    if (word == "amp") return BrowserCategory::amp;
    if (word == "cab") return BrowserCategory::cab;
    return BrowserCategory::all; // "outboard", "space", "spaces", "experimental" and the rest
}

BrowserSource restoredSource (const juce::String& word)
{
    if (word == "favorites") return BrowserSource::favorites;
    if (word == "created") return BrowserSource::created;
    if (word == "recent") return BrowserSource::recent;
    if (word == "local") return BrowserSource::local;
    return BrowserSource::browse;
}

} // namespace

juce::File Controller::stateArtworkFolder()
{
    return StoragePaths::tempRootDirectory().getChildFile ("Tone3000 State Artwork");
}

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
    if (own.name.isEmpty() && slotFile != juce::File())
        own.name = slotFile.getFileName();
    own = completeStateModel (*libraryStore, own, toneId, defaultCategory);
    if (! isEmptyModel (own) && findModelIndex (seed, own, slotFile) < 0)
        seed.add (own);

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
    restoredOnlyPackTones.insert (toneId);
    storeSortedModelsForTone (toneId, libraryStore->collectLibraryTonesFor ({}, viewState.a2ModelsOnly));
    clearToneModelsPending (toneId, false);
}

void Controller::restoreFromPluginState (const juce::ValueTree& pluginState)
{
    restoreBrowserState (findBrowserTree (pluginState));
}

void Controller::restoreBrowserState (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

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
            slot.summary = LoadedAssetRecords::summarizeLoadedAsset (readStateSummaryHint (tree, prefix), *libraryStore,
                                                                     slot.slotFile.file.getFullPathName(), defaultCategories[i],
                                                                     fileInspections);
        }
        else
        {
            slot.summary = readStateSummaryHint (tree, prefix);
        }

        const auto savedArtwork = readStateArtworkPath (tree, slotKey (prefix, artworkPath));
        const auto savedToneId = leadingInt64 (tree[slotKey (prefix, BrowserStateKeys::toneId)].toString());
        if (const auto* block = tree[slotKey (prefix, artworkImageData)].getBinaryData())
            slot.artworkBytes = juce::MemoryBlock (*block);

        const auto written = writeStateArtworkFile (slot.artworkBytes, slotWords[i]);
        slot.info = toneFromStateJson (tree, slotKey (prefix, toneMetadataJson), slotKey (prefix, modelMetadataJson), defaultCategories[i]);
        slot.packFolder = absoluteFile (tree[slotKey (prefix, localPackDirectory)].toString());
        slot.packSelection = tree[slotKey (prefix, localPackSelectedRelativePath)].toString();

        const auto candidate = isFileOnDisk (written) ? written : savedArtwork;
        slot.artworkFile = firstExistingArtworkFile (candidate, slot.slotFile.libraryImage, slot.info);
        if (slot.artworkBytes.isEmpty())
            slot.artworkBytes = LoadedAssetRecords::loadArtworkPngData (slot.artworkFile);

        slot.toneId = savedToneId != 0 ? savedToneId : slot.slotFile.libraryToneId;
        slot.info = LoadedAssetRecords::completeLoadedAssetInfo (slot.info, slot.slotFile.file.getFullPathName(),
                                                                slot.artworkFile.getFullPathName(), slot.summary, slot.toneId,
                                                                defaultCategories[i]);
    }

    {
        const juce::ScopedLock guard (lock);
        viewState.category = restoredCategory (tree[BrowserStateKeys::selectedCategory].toString());
        viewState.source = restoredSource (tree[BrowserStateKeys::selectedSource].toString());
        viewState.searchText = tree[BrowserStateKeys::searchText].toString();
        viewState.viewMode = tree[BrowserStateKeys::viewMode].toString() == "list" ? BrowserViewMode::list : BrowserViewMode::grid;
        viewState.browserExpanded = tree.hasProperty (BrowserStateKeys::browserExpanded) ? (bool) tree[BrowserStateKeys::browserExpanded] : true;

        for (size_t i = 0; i < 3; ++i)
        {
            auto& record = slotRecords[i];
            const auto& slot = slots[i];
            record.filePath = isFileOnDisk (slot.slotFile.file) ? slot.slotFile.file.getFullPathName() : juce::String();
            record.artworkFile = slot.artworkFile;
            record.artworkPng = juce::MemoryBlock (slot.artworkBytes); // built, not assigned: JUCE 7.0.5 copies an empty block through a null pointer
            record.summary = LoadedAssetRecords::loadedAssetLabels (slot.summary, slot.info);
            record.info = slot.info;
            record.artworkToneId = slot.toneId;
        }

        for (size_t i = 0; i < 3; ++i)
            seedSlotToneModels (slotRecords[i].info, slots[i].slotFile.file, defaultCategories[i]);

        for (size_t i = 0; i < 3; ++i)
        {
            const auto slot = (LoadedAssetSlot) i;
            loadedPacks.erase (slot);
            const auto& folder = slots[i].packFolder;
            if (folder == juce::File() || ! folder.isDirectory())
                continue;
            // A pack past its limits is taken for gone, as a folder that no longer exists.
            const auto pack = buildLocalPackWithin (folder, localTargets[i], restoredLocalPackLimits);
            if (! pack.has_value() || pack->isEmpty())
                continue;
            const auto selected = resolveRelativePath (folder, slots[i].packSelection);
            updateLocalPackSelection (slot, folder, selected, *pack);
            if (isFileOnDisk (selected))
            {
                slotRecords[i].filePath = selected.getFullPathName();
                if (slotRecords[i].info.hasModel)
                    slotRecords[i].info.model.localFilePath = selected;
            }
        }

        pendingSlotDownloads.clear();
        applyLibraryAvailabilityFlags();
        syncLoadedSlotFiles();
    }
    publishStateChange();
}

void Controller::setPendingSlotDownloadForTesting (LoadedAssetSlot slot)
{
    const juce::ScopedLock guard (lock);
    pendingSlotDownloads[slot].active = true;
}

bool Controller::hasPendingSlotDownloadForTesting (LoadedAssetSlot slot) const
{
    const juce::ScopedLock guard (lock);
    return pendingSlotDownloads.count (slot) != 0;
}

} // namespace Karvo::Pelorin::Tone3000
