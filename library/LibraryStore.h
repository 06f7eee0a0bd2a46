#pragma once

// The on-disk model library of one controller: four collections (the temporary download
// session, Favorites, Created, Manual), each a folder with one sub-folder per category and
// an index file ".tone3000-library.json", held in memory as one list of entries.
//
// Start-up (the constructor): choose the root from the location setting, read the four
// indexes, scan the collection folders for files no entry describes, write the indexes
// only when a scan added something, then repair the location setting when it was refused.
// Later changes (promotions, favourites, metadata) rewrite the index they changed.
//
// Everything in an index, and every file name in the folders, is outside input: a stored
// path is used only in a plain relative form, and files are deleted and written only
// inside the collection folders (symbolic links resolved). The store takes no lock; its
// owner uses it from the message thread. The indexes are shared by instances without a
// lock: an instance rewrites an index from its own list.

#include "library/LibraryAsset.h"
#include "library/LibraryLocation.h"
#include "library/LibraryToneIndex.h"
#include "library/TempSessionStore.h"
#include "service/Model.h"
#include "service/ModelLists.h"
#include "service/Tone.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace Karvo::Pelorin::Tone3000
{

class LibraryStore
{
public:
    // [message thread] The library of the default locations, brought up as described above.
    LibraryStore();

    // [message thread] The library at `location`'s root with `tempRootFolder` for the
    // temporary session; runs the same start-up and repairs `settingsFile` when asked.
    LibraryStore (LibraryLocation location, juce::File tempRootFolder, const juce::File& settingsFile);

    LibraryStore (const LibraryStore&) = delete;
    LibraryStore& operator= (const LibraryStore&) = delete;

    //==========================================================================
    // Folders and the index files.

    // The folder of a collection; for the temporary collection the session's folder
    // (opening the session on first use); Favorites for any unknown value.
    juce::File collectionDirectory (ModelCollection collection);
    juce::File categoryDirectory (ModelCollection collection, AssetCategory category);
    // The entry's file, or an empty File when its path is not a plain relative path.
    juce::File assetFile (const LibraryAsset& asset);

    // The temporary download session, opened on the first call.
    TempSessionStore& tempSession();

    void readIndex (const juce::var& root, ModelCollection collection);
    // Reads an index file entry by entry (LibraryIndexText.h); a file refused as a whole
    // adds nothing.
    void readIndexFile (const juce::File& indexFile, ModelCollection collection);
    // Adds entries for files in the collection's category folders that no entry
    // describes (each file matched through a lookup of the entries); true when it added any.
    bool scanCollectionFolder (ModelCollection collection);
    // Rewrites the collection's index from the list (also with no entries).
    void writeIndex (ModelCollection collection);

    // The entry whose file backs `model`, or null.
    LibraryAsset* findAssetForModel (const Model& model);

    //==========================================================================
    // Promotion and artwork.

    // The library file name of a model: "model-" id "-" cleaned name and extension.
    juce::String fileNameForModel (const Model& model);
    // A new, not yet existing file in the session's downloads folder.
    juce::File createTemporaryDownloadFile (const Model& model);
    // Moves a finished download into the collection under its library name (staged, with
    // the old file kept as a backup until the new one is in place), stores its entry and
    // shares the tone's metadata; false, with the library unchanged, on any failure.
    bool promoteDownload (const Model& model, const juce::File& downloadedFile, const juce::File& toneImage,
                          const juce::String& toneSearchText, const juce::String& toneTitle,
                          ModelCollection collection);
    // Makes the final move of every following promotion fail, to test the rollback.
    static void setFailFinalMoveForTesting (bool fail);
    juce::File cacheImage (const juce::File& sourceImage, const juce::File& collectionFolder);
    juce::File assetImageFile (const LibraryAsset& asset);
    LibraryAsset* findToneReferenceAsset (std::int64_t toneId);
    static juce::String buildAssetSearchText (const LibraryAsset& asset);
    void upsertAsset (LibraryAsset entry);
    bool propagateToneMetadata (const LibraryAsset& source, std::set<int>& changed);
    bool assetMatchesModel (const Model& model, const LibraryAsset& asset);
    // Deletes the file of `asset` when it is an entry of `toneId` in `collection`; true
    // when the entry is to be erased (not when its file could not be deleted).
    bool removeToneFilesIfMatching (ModelCollection collection, std::int64_t toneId, bool& removed, const LibraryAsset& asset);
    juce::File imageCacheFile (const Tone& tone);
    Tone withCachedImage (Tone tone);

    //==========================================================================
    // Queries.

    static bool isAssetCompatible (const LibraryAsset& asset);
    Model applyToModel (Model model);
    Model resolveFavoriteModel (Model model);
    std::optional<LibraryAsset> findAssetByFile (const juce::File& file);
    bool hasAssetForTone (std::int64_t toneId, ModelCollection collection);
    bool hasAssetsInCollection (ModelCollection collection);
    // The folder a write or delete for `collection` must stay inside: the library root, the
    // temp root for the temporary collection. Not the collection's own folder, which may
    // have been replaced by a link out of the library.
    juce::File containmentRoot (ModelCollection collection) const;

    //==========================================================================
    // Saved tones and their metadata.

    LibraryToneIndex collectLibraryTones (const juce::String& searchText, bool preferA2, ModelCollection collection);
    LibraryToneIndex collectLibraryTonesFor (const juce::String& searchText, bool preferA2);
    void syncToneMetadata (const Model& model, const Tone& tone, const juce::String& searchText, const juce::File& artwork);
    void recordFavoriteTones (const Tone& tone, const juce::File& artwork);
    // The same for each tone, with its own local image as artwork; each index changed is
    // written once, however many tones a page brings.
    void recordFavoriteTones (const juce::Array<Tone>& tones);

    //==========================================================================
    // The members, in the open: the controller erases entries with an erase-remove over
    // `assets` and then rewrites the indexes it changed.

    juce::File libraryRoot;
    juce::File tempRoot;
    std::unique_ptr<TempSessionStore> tempSessionStore;
    std::vector<LibraryAsset> assets;

private:
    class KnownFiles;

    // The four collection folders, found once for work over many entries.
    struct CollectionFolders
    {
        std::array<juce::File, 4> folders;
        // The entry's file, as assetFile gives it.
        juce::File fileOf (const LibraryAsset& asset) const;
    };
    CollectionFolders collectionFolders();

    void startUp();
    // The start-up's scans of collections 1, 2, 3 and 0 through one lookup of the entries;
    // true when any added an entry.
    bool scanCollections();
    bool scanCollectionFolder (ModelCollection collection, KnownFiles& known);
    // Appends one "assets" element when it passes the checks of readIndex.
    void readIndexEntry (const juce::var& entry, ModelCollection collection, const CollectionFolders& folders);
    // The entry's file exists as a file (not a folder).
    bool assetFileExists (const LibraryAsset& asset);
    void writeChangedIndexes (const std::set<int>& changed);
    // Replaces the matching entry or appends it, as upsertAsset does, without writing;
    // returns the collection whose index the caller must write.
    ModelCollection storeAsset (LibraryAsset entry);
    // The metadata-only Favorites entry of one tone, stored and shared; the collections
    // whose indexes changed go into `changed`.
    void recordFavoriteTone (const Tone& tone, const juce::File& artwork, std::set<int>& changed);
};

} // namespace Karvo::Pelorin::Tone3000
