// Reading, writing and rescanning the collection indexes.

#include "library/LibraryStore.h"

#include "library/FolderListing.h"
#include "library/LibraryFiles.h"
#include "library/LibraryIndexJson.h"
#include "library/LibraryIndexText.h"
#include "library/SafePaths.h"
#include "service/AssetKind.h"
#include "service/RecordWords.h"

#include <unordered_set>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr const char* impulseExtensions = ".wav;.aif;.aiff;.flac";

// The category an entry keeps, or none when its file kind does not fit.
std::optional<AssetCategory> checkedCategory (const LibraryAsset& asset)
{
    if (asset.isTone3000Entry())
        return assetCategoryFromGear (asset.gear, asset.format, true);

    const auto kind = assetKindFromText (asset.format);
    if (kind == AssetKind::unknown)
        return std::nullopt;

    if ((asset.category == AssetCategory::amp || asset.category == AssetCategory::ampCabCombo) && kind != AssetKind::nam)
        return std::nullopt;

    return asset.category;
}

// The id in a scanned file's name "model-<id>-...", 0 when there is none.
std::int64_t idInFileName (const juce::String& nameWithoutExtension)
{
    if (! nameWithoutExtension.startsWith ("model-"))
        return 0;

    const auto rest = nameWithoutExtension.substring (6);
    const auto digits = rest.upToFirstOccurrenceOf ("-", false, false);
    return LibraryFiles::readInt64 (digits);
}

juce::String scannedDisplayName (const juce::String& nameWithoutExtension)
{
    auto name = nameWithoutExtension;

    if (name.startsWith ("model-"))
    {
        const auto afterId = name.substring (6).fromFirstOccurrenceOf ("-", false, false);
        if (afterId.isNotEmpty())
            name = afterId;
    }

    return name.replaceCharacters ("_-", "  ").trim();
}

} // namespace

// The files the entries name and the ids they hold per folder, so that each scanned file
// is matched in constant time: a file is known when an entry names the same file (as
// juce::File compares), or when an entry of the same folder holds the id in its name.
class LibraryStore::KnownFiles
{
public:
    // The entries of `store` that name a file.
    explicit KnownFiles (LibraryStore& store)
    {
        const auto folders = store.collectionFolders();
        for (const auto& asset : store.assets)
        {
            if (asset.metadataOnly || asset.path.isEmpty())
                continue;

            const auto file = folders.fileOf (asset);
            if (file.getFullPathName().isNotEmpty())
                add (file, asset.modelId);
        }
    }

    void add (const juce::File& file, std::int64_t modelId)
    {
        files.insert (keyOf (file));
        if (modelId != 0)
            folderIds.insert (folderIdKey (file, modelId));
    }

    // An entry names this very file.
    bool knowsFile (const juce::File& candidate) const
    {
        return files.count (keyOf (candidate)) != 0;
    }

    // An entry of the candidate's folder holds the id in its name.
    bool knowsId (const juce::File& candidate, std::int64_t idInName) const
    {
        return idInName != 0 && folderIds.count (folderIdKey (candidate, idInName)) != 0;
    }

private:
    static juce::String keyOf (const juce::File& file)
    {
        return juce::File::areFileNamesCaseSensitive() ? file.getFullPathName() : file.getFullPathName().toLowerCase();
    }

    static juce::String folderIdKey (const juce::File& file, std::int64_t id)
    {
        return keyOf (file.getParentDirectory()) + "\n" + juce::String (id);
    }

    std::unordered_set<juce::String> files;
    std::unordered_set<juce::String> folderIds;
};


void LibraryStore::readIndexEntry (const juce::var& entry, ModelCollection collection, const CollectionFolders& folders)
{
    if (entry.getDynamicObject() == nullptr)
        return;

    auto asset = LibraryIndexJson::fromJson (entry, collection);

    const auto category = checkedCategory (asset);
    if (! category.has_value())
        return;
    asset.category = *category;

    const bool keptWithoutFile = asset.metadataOnly && asset.toneId > 0 && asset.isTone3000Entry();

    if (keptWithoutFile)
    {
        assets.push_back (std::move (asset));
        return;
    }

    // As assetFileExists, with the folders found once for the whole index.
    const auto file = folders.fileOf (asset);
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        assets.push_back (std::move (asset));
}

void LibraryStore::readIndex (const juce::var& root, ModelCollection collection)
{
    auto* entries = root.getDynamicObject() != nullptr ? root["assets"].getArray() : nullptr;
    if (entries == nullptr)
        return;

    const auto folders = collectionFolders();
    for (const auto& entry : *entries)
        readIndexEntry (entry, collection, folders);
}

void LibraryStore::readIndexFile (const juce::File& indexFile, ModelCollection collection)
{
    juce::MemoryBlock bytes;
    if (! indexFile.loadFileAsData (bytes))
        return;

    const auto folders = collectionFolders();
    const auto before = assets.size();
    const auto forget = [this, before] { assets.erase (assets.begin() + (std::ptrdiff_t) before, assets.end()); };
    if (! LibraryIndexText::readEntries (bytes, [&] (const juce::var& entry) { readIndexEntry (entry, collection, folders); }, forget))
        forget();
}

void LibraryStore::writeIndex (ModelCollection collection)
{
    const auto folder = collectionDirectory (collection);
    const auto indexFile = folder.getChildFile (".tone3000-library.json");

    // A collection folder that is a link out of the library is not written through.
    if (! SafePaths::isInside (containmentRoot (collection), indexFile))
        return;

    folder.createDirectory();

    // Entry by entry: a large library never becomes one tree in memory.
    LibraryFiles::writeThroughTemporary (indexFile, [this, collection] (juce::OutputStream& out) {
        LibraryIndexText::writeIndex (out, assets, collection);
    });
}

bool LibraryStore::scanCollectionFolder (ModelCollection collection)
{
    KnownFiles known (*this);
    return scanCollectionFolder (collection, known);
}

bool LibraryStore::scanCollections()
{
    constexpr ModelCollection scanOrder[] { ModelCollection::favorites, ModelCollection::created, ModelCollection::manual,
                                            ModelCollection::temporary };
    KnownFiles known (*this);
    bool added = false;
    for (auto collection : scanOrder)
        added = scanCollectionFolder (collection, known) || added;
    return added;
}

bool LibraryStore::scanCollectionFolder (ModelCollection collection, KnownFiles& known)
{
    const juce::String sourceType = collection == ModelCollection::manual ? "manual" : "tone3000";
    const auto collectionFolder = collectionDirectory (collection);
    bool added = false;

    for (int categoryNumber = 0; categoryNumber <= 7; ++categoryNumber)
    {
        const auto category = (AssetCategory) categoryNumber;
        const auto folder = categoryDirectory (collection, category);
        if (! folder.isDirectory())
            continue;

        const bool takesImpulses = category == AssetCategory::pedal || category == AssetCategory::cab;

        for (const auto& candidate : FolderListing::filesFollowingLinks (folder))
        {
            const bool isImpulse = takesImpulses && candidate.hasFileExtension (impulseExtensions);
            if (! isImpulse && ! candidate.hasFileExtension (".nam"))
                continue;

            // A known file is passed over before anything else is worked out for it.
            if (known.knowsFile (candidate))
                continue;
            const auto baseName = candidate.getFileNameWithoutExtension();
            const auto nameId = idInFileName (baseName);
            if (known.knowsId (candidate, nameId))
                continue;

            const auto relativePath = candidate.getRelativePathFrom (collectionFolder).replaceCharacter ('\\', '/');
            if (! SafePaths::isSafeRelativePath (relativePath))
                continue;

            LibraryAsset asset;
            asset.category = category;
            asset.collection = collection;
            asset.sourceType = sourceType;

            const auto pathHash = (candidate.getFullPathName() + ":" + assetCategoryCode (category)).hashCode64();
            asset.modelId = nameId != 0 ? nameId : LibraryFiles::negativeMagnitude (pathHash);
            asset.toneId = LibraryFiles::negativeMagnitude (asset.modelId);
            asset.path = relativePath;
            asset.displayName = scannedDisplayName (baseName);
            asset.toneTitle = asset.displayName;
            asset.searchText = asset.displayName + " " + baseName + " " + categoryDisplayName (category);
            asset.format = isImpulse ? "ir" : "nam";
            asset.gear = gearListForCategory (category).gears;
            asset.createdAtMilliseconds = asset.updatedAtMilliseconds = LibraryFiles::nowMilliseconds();

            // A later file of the same folder and id is known by this one.
            known.add (assetFile (asset), asset.modelId);
            assets.push_back (std::move (asset));
            added = true;
        }
    }

    return added;
}

} // namespace Karvo::Pelorin::Tone3000
