/*
 * Keeps the library's entries in one list and ties each to a file on disk through its collection's
 * folder. Construction reads the index of every collection, then scans the folders, and writes the
 * indexes back only if the scan reports true. Folder lookups go through collectionDirectory, and
 * asset paths are joined to a folder only through SafePaths::childOf.
 */
#include "library/LibraryStore.h"

#include "library/LibraryFiles.h"
#include "library/SafePaths.h"
#include "library/StoragePaths.h"

namespace Karvo::Pelorin::Tone3000
{

LibraryStore::LibraryStore()
    : LibraryStore (LibraryLocation::resolve (StoragePaths::librarySettingsFile()),
                    StoragePaths::tempRootDirectory(),
                    StoragePaths::librarySettingsFile())
{
}

// Both roots must be set before startUp, which derives every collection folder from them.
LibraryStore::LibraryStore (LibraryLocation location, juce::File tempRootFolder, const juce::File& settingsFile)
    : libraryRoot (location.root), tempRoot (std::move (tempRootFolder))
{
    startUp();
    location.repairSettingIfNeeded (settingsFile);
}

void LibraryStore::startUp()
{
    // Reading adds to a list that starts empty, so running this again does not build on old
    // entries.
    assets.clear();

    constexpr ModelCollection readOrder[] { ModelCollection::temporary, ModelCollection::favorites,
                                            ModelCollection::created, ModelCollection::manual };
    for (auto collection : readOrder)
    {
        const auto indexFile = collectionDirectory (collection).getChildFile (".tone3000-library.json");
        if (indexFile.existsAsFile())
            readIndexFile (indexFile, collection);
    }

    if (scanCollections())
        for (auto collection : { ModelCollection::favorites, ModelCollection::created, ModelCollection::manual, ModelCollection::temporary })
            writeIndex (collection);
}

// Made on first use. startUp asks for the temporary folder first, so that already happens during
// construction, after tempRoot is set.
TempSessionStore& LibraryStore::tempSession()
{
    if (tempSessionStore == nullptr)
        tempSessionStore = std::make_unique<TempSessionStore> (tempRoot);
    return *tempSessionStore;
}

juce::File LibraryStore::collectionDirectory (ModelCollection collection)
{
    switch (collection)
    {
        case ModelCollection::temporary: return tempSession().sessionDirectory();
        case ModelCollection::created: return libraryRoot.getChildFile ("Created");
        case ModelCollection::manual: return libraryRoot.getChildFile ("Manual");
        // Favorites shares the default branch, so a value outside the enum also lands there.
        case ModelCollection::favorites:
        default: return libraryRoot.getChildFile ("Favorites");
    }
}

juce::File LibraryStore::categoryDirectory (ModelCollection collection, AssetCategory category)
{
    const auto folder = collectionDirectory (collection);
    const auto name = categoryFolderName (category);
    // A category without a folder name keeps its files directly in the collection's folder.
    return name.isEmpty() ? folder : folder.getChildFile (name);
}

// Looks the four folders up once, so that fileOf can place many assets without asking the store
// again. Slots are indexed by the enum's numeric value.
LibraryStore::CollectionFolders LibraryStore::collectionFolders()
{
    CollectionFolders found;
    for (int collection = 0; collection < 4; ++collection)
        found.folders[(size_t) collection] = collectionDirectory ((ModelCollection) collection);
    return found;
}

juce::File LibraryStore::CollectionFolders::fileOf (const LibraryAsset& asset) const
{
    const auto index = (int) asset.collection;
    // An index outside 0 to 3, say 7, falls back to Favorites, as collectionDirectory does.
    const auto& folder = index >= 0 && index < 4 ? folders[(size_t) index] : folders[(size_t) ModelCollection::favorites];
    return SafePaths::childOf (folder, asset.path);
}

juce::File LibraryStore::assetFile (const LibraryAsset& asset)
{
    return SafePaths::childOf (collectionDirectory (asset.collection), asset.path);
}

bool LibraryStore::assetFileExists (const LibraryAsset& asset)
{
    const auto file = assetFile (asset);
    // An empty path means childOf gave no usable file, so it counts as not existing.
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

juce::File LibraryStore::containmentRoot (ModelCollection collection) const
{
    // For temporary assets this is the root above the session folders, wider than what
    // collectionDirectory returns.
    return collection == ModelCollection::temporary ? tempRoot : libraryRoot;
}

void LibraryStore::writeChangedIndexes (const std::set<int>& changed)
{
    for (auto collection : changed)
        writeIndex ((ModelCollection) collection);
}

// Finds the stored asset whose file can stand in for the model, or null. The pointer leads into
// the store's own list, not to a copy.
LibraryAsset* LibraryStore::findAssetForModel (const Model& model)
{
    LibraryAsset* sameCategory = nullptr;
    LibraryAsset* anyCategory = nullptr;

    const auto keep = [] (LibraryAsset*& candidate, LibraryAsset& match)
    {
        // A temporary match only fills an empty slot, while any other match replaces what is
        // there. Temporary, favorites, created, temporary in that order leaves created.
        if (candidate == nullptr || match.collection != ModelCollection::temporary)
            candidate = &match;
    };

    for (auto& asset : assets)
    {
        if (! isAssetCompatible (asset) || asset.metadataOnly || asset.path.isEmpty())
            continue;

        const auto file = assetFile (asset);
        // An id of 0 and an empty path both mean "not known" and must not match assets that lack
        // them too.
        const bool matches = (model.id != 0 && model.id == asset.modelId)
                          || (model.localFilePath != juce::File() && model.localFilePath == file);

        // The disk is asked only after a match, which spares a file check for every other entry.
        if (! matches || file.getFullPathName().isEmpty() || ! file.existsAsFile())
            continue;

        if (model.format.isNotEmpty() && asset.format != model.format)
            continue;

        // Same category and same collection cannot be bettered, so the search ends here.
        if (asset.category == model.category && asset.collection == model.collection)
            return &asset;

        if (asset.category == model.category)
            keep (sameCategory, asset);

        keep (anyCategory, asset);
    }

    // Category outranks collection: a temporary asset of the right category wins over a favorite
    // of another one.
    return sameCategory != nullptr ? sameCategory : anyCategory;
}

} // namespace Karvo::Pelorin::Tone3000
