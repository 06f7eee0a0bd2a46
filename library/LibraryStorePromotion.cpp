// Turning finished downloads into library files with index entries, and the artwork
// that goes with the entries.

#include "library/LibraryStore.h"

#include "library/FileChecks.h"
#include "library/LibraryFiles.h"
#include "library/LibraryIndexFields.h"
#include "library/SafePaths.h"
#include "service/AssetKind.h"
#include "service/RecordWords.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// Keeps letters, digits, "-", "." and "_" and turns each run of other characters into one "-".
// "Twin Reverb (Clean)" becomes "Twin-Reverb-Clean-", and the trimming below leaves
// "Twin-Reverb-Clean".
juce::String cleanedModelName (const juce::String& name)
{
    juce::String cleaned;
    bool inReplacedRun = false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '.' || c == '_')
        {
            cleaned << juce::String::charToString (c);
            inReplacedRun = false;
        }
        else if (! inReplacedRun)
        {
            cleaned << "-";
            inReplacedRun = true;
        }
    }

    // A name made up only of replaced characters, dashes and dots is emptied by these loops and
    // ends as the fallback name.
    while (cleaned.startsWithChar ('-') || cleaned.startsWithChar ('.'))
        cleaned = cleaned.substring (1);
    while (cleaned.endsWithChar ('-') || cleaned.endsWithChar ('.'))
        cleaned = cleaned.dropLastCharacters (1);

    // The limit of 96 covers the cleaned name alone; fileNameForModel adds the prefix, id and
    // extension on top.
    return cleaned.isEmpty() ? juce::String ("tone3000-model") : cleaned.substring (0, 96);
}

// The extension of the last path segment of an address: from its last "." on (the whole
// segment when it has none). The address comes from the service, so the result is used
// only when it is 1 to 6 plain characters (letters, digits, dots); `fallback` otherwise.
juce::String extensionOfAddress (const juce::String& address, const juce::String& fallback)
{
    const auto withoutQuery = juce::URL (address).toString (false);
    const auto segment = withoutQuery.fromLastOccurrenceOf ("/", false, false);
    const auto extension = segment.containsChar ('.') ? segment.fromLastOccurrenceOf (".", true, false) : segment;

    // ".flac" (5) passes, while ".backup" (7) gives the fallback.
    const auto length = extension.length();
    if (length < 1 || length > 6)
        return fallback;

    for (auto p = extension.getCharPointer(); ! p.isEmpty(); ++p)
        if (! (juce::CharacterFunctions::isLetterOrDigit (*p) && *p < 0x80) && *p != '.')
            return fallback;

    return extension;
}

juce::String newUuidText()
{
    return juce::Uuid().toString();
}

// Blank fields are left out, so the joined search text gets no empty parts from them.
void addTrimmed (juce::StringArray& parts, const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isNotEmpty())
        parts.add (trimmed);
}

// Stored paths use "/" on every platform, as the folder scan does; storeAsset compares them as
// plain text.
juce::String relativeTo (const juce::File& file, const juce::File& folder)
{
    return file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
}

// One flag for the whole process, shared by every store; it stays set until it is set back to
// false.
bool& failFinalMoveForTesting()
{
    static bool fail = false;
    return fail;
}

} // namespace

// With a positive id the name depends only on the model, so promoting the model again targets the
// same file. Id 42 named "Big Amp" in NAM format gives "model-42-Big-Amp.nam", from which the
// folder scan can read the id back.
juce::String LibraryStore::fileNameForModel (const Model& model)
{
    auto base = model.name;
    if (base.isEmpty())
        base = model.category == AssetCategory::pedal ? "tone3000-pedal"
             : model.category == AssetCategory::cab   ? "tone3000-cab"
                                                      : "tone3000-model";

    const auto name = cleanedModelName (base.trim());
    // Without a positive id the name takes a running clock value and differs from call to call, so
    // a caller must work it out once and keep it, as promoteDownload does with `target`.
    const auto idText = model.id > 0 ? juce::String (model.id)
                                     : juce::String (-juce::Time::getMillisecondCounterHiRes());
    const auto extension = assetKindFromText (model.format) == AssetKind::ir ? extensionOfAddress (model.modelUrl, ".wav")
                                                                            : juce::String (".nam");

    return "model-" + idText + "-" + name + extension;
}

// Creates the folder but not the file. The UUID keeps two downloads of one model apart, and a
// model with id 0 is named by the hash of its identity key.
juce::File LibraryStore::createTemporaryDownloadFile (const Model& model)
{
    const auto folder = tempSession().downloadsDirectory();
    folder.createDirectory();

    const auto idText = model.id != 0 ? juce::String (model.id)
                                      : juce::String (LibraryFiles::unsignedMagnitude (modelIdentityKey (model).hashCode64()));
    return folder.getChildFile ("model-" + idText + "-" + newUuidText() + ".tmp");
}

void LibraryStore::setFailFinalMoveForTesting (bool fail)
{
    failFinalMoveForTesting() = fail;
}

// Works in two halves. Up to the final move, any failure discards the staging copy and the
// download and returns before `assets` is touched. Once the file stands under its library name the
// call succeeds, and missing artwork or metadata only leaves the entry with less in it.
bool LibraryStore::promoteDownload (const Model& model, const juce::File& downloadedFile, const juce::File& toneImage,
                                    const juce::String& toneSearchText, const juce::String& toneTitle,
                                    ModelCollection collection)
{
    // The download is ours, in the temporary session; anything else is left alone.
    const auto discardDownload = [this, &downloadedFile] { SafePaths::deleteFileInside (tempRoot, downloadedFile); };

    if (! isExistingFile (downloadedFile) || downloadedFile.getSize() <= 0)
    {
        discardDownload();
        return false;
    }

    const auto target = categoryDirectory (collection, model.category).getChildFile (fileNameForModel (model));
    const auto containment = containmentRoot (collection);

    // Tested before any folder is created, so a category folder that links out of the root is not
    // written through.
    if (! SafePaths::isInside (containment, target))
    {
        discardDownload();
        return false;
    }

    target.getParentDirectory().createDirectory();
    const auto size = downloadedFile.getSize();

    // The copy is checked under a name of its own before it takes the final name, so a
    // half-written file never stands under the library name.
    const auto staging = target.getSiblingFile (target.getFileName() + ".download-" + newUuidText());
    // The size comparison catches a copy that was cut short. The staging name ends in ".download-"
    // and a UUID, so a scan does not take a leftover copy for a model.
    if (! downloadedFile.copyFileTo (staging) || ! staging.existsAsFile() || staging.getSize() != size)
    {
        SafePaths::deleteFileInside (containment, staging);
        discardDownload();
        return false;
    }

    // The old file is moved aside, not deleted, so it can be put back. With no old file the backup
    // never exists, and the later steps on it find nothing to do.
    const auto backup = target.getSiblingFile (target.getFileName() + ".replace-" + newUuidText());
    if (target.existsAsFile() && ! target.moveFileTo (backup))
    {
        SafePaths::deleteFileInside (containment, staging);
        discardDownload();
        return false;
    }

    // The test flag is read first, so when it is set the staging file is not moved and the
    // rollback runs as after a real failure.
    if (failFinalMoveForTesting() || ! staging.moveFileTo (target))
    {
        if (backup.existsAsFile())
            backup.moveFileTo (target);
        SafePaths::deleteFileInside (containment, staging);
        discardDownload();
        return false;
    }

    // Only now is the new file in place, so only now may the backup go.
    discardDownload();
    SafePaths::deleteFileInside (containment, backup);

    const auto collectionFolder = collectionDirectory (collection);
    auto artwork = cacheImage (toneImage, collectionFolder);

    // Looked up before the new entry is stored, so it shows the tone as known until now. A copy is
    // kept because the pointer leads into `assets` and would not survive the vector growing.
    std::optional<LibraryAsset> reference;
    if (auto* found = findToneReferenceAsset (model.toneId))
        reference = *found;

    // Without an image from the caller, the artwork of the known entry is used, copied over when
    // it belongs to another collection.
    if (! isExistingFile (toneImage) && reference.has_value())
        artwork = cacheImage (assetImageFile (*reference), collectionFolder);

    LibraryAsset entry;
    LibraryIndexFields::copyModelIntoEntry (model, entry);
    entry.path = relativeTo (target, collectionFolder);
    entry.toneTitle = toneTitle;
    entry.searchText = toneSearchText;
    // Reading the index derives the category of a TONE3000 entry from gear and format, so gear is
    // filled from the category here.
    if (entry.gear.isEmpty())
        entry.gear = gearListForCategory (model.category).gears;
    entry.sourceType = "tone3000";
    entry.supportsLite = entry.supportsLite || sizeLabelFromText (model.size) == "lite";
    entry.imageCachePath = isExistingFile (artwork) ? relativeTo (artwork, collectionFolder) : juce::String();
    entry.collection = collection;
    // For an entry that replaces an older one, storeAsset puts the earlier creation time back.
    entry.createdAtMilliseconds = entry.updatedAtMilliseconds = LibraryFiles::nowMilliseconds();

    if (reference.has_value())
    {
        const auto& r = *reference;

        // When the caller brought no title, search text or image, the category known for the tone
        // wins. `path` still names the folder of the model's category, where the file already
        // stands.
        if (toneTitle.isEmpty() && toneSearchText.isEmpty() && ! isExistingFile (toneImage))
            entry.category = r.category;

        fillMissingToneFields<LibraryIndexFields::all> (entry, r);
    }

    // Comes after the missing fields were filled, so the text is built from them too.
    if (entry.searchText.isEmpty())
        entry.searchText = buildAssetSearchText (entry);

    // Passed as a copy, because `entry` is needed again as the source of the propagation below.
    upsertAsset (entry);

    std::set<int> changed;
    propagateToneMetadata (entry, changed);
    writeChangedIndexes (changed);

    if (collection == ModelCollection::temporary)
        tempSession().registerFile (target);

    return true;
}

// Returns an image that lies inside the collection folder, or an empty File when there is none or
// the copy fails. A copy keeps the source's file name, so a later image of the same name takes its
// place.
juce::File LibraryStore::cacheImage (const juce::File& sourceImage, const juce::File& collectionFolder)
{
    if (! isExistingFile (sourceImage))
        return {};

    // Without this return, an image already in the cache folder would be its own destination and
    // be deleted before it could be copied.
    if (sourceImage == collectionFolder || sourceImage.isAChildOf (collectionFolder))
        return sourceImage;

    const auto cacheFolder = collectionFolder.getChildFile (".image-cache");
    const auto destination = cacheFolder.getChildFile (sourceImage.getFileName());

    if (! SafePaths::isInside (libraryRoot, destination) && ! SafePaths::isInside (tempRoot, destination))
        return {};

    cacheFolder.createDirectory();
    if (destination.exists() && ! destination.isDirectory())
        destination.deleteFile();

    return sourceImage.copyFileTo (destination) ? destination : juce::File();
}

juce::File LibraryStore::assetImageFile (const LibraryAsset& asset)
{
    const auto file = SafePaths::childOf (collectionDirectory (asset.collection), asset.imageCachePath);
    return isExistingFile (file) ? file : juce::File();
}

// Prefers the first compatible entry whose artwork exists, otherwise the first compatible one. The
// pointer leads into `assets` and is valid only until the vector changes.
LibraryAsset* LibraryStore::findToneReferenceAsset (std::int64_t toneId)
{
    if (toneId <= 0)
        return nullptr;

    LibraryAsset* first = nullptr;

    for (auto& asset : assets)
    {
        if (! asset.isTone3000Entry() || asset.toneId != toneId || ! isAssetCompatible (asset))
            continue;

        if (isExistingFile (assetImageFile (asset)))
            return &asset;

        if (first == nullptr)
            first = &asset;
    }

    return first;
}

// The order of the parts is fixed: propagateToneMetadata compares the result with the stored text,
// and a different order would count as a change.
juce::String LibraryStore::buildAssetSearchText (const LibraryAsset& asset)
{
    juce::StringArray parts;
    addTrimmed (parts, asset.toneTitle);
    addTrimmed (parts, asset.toneDescription);
    addTrimmed (parts, asset.userName);
    addTrimmed (parts, asset.gear);
    addTrimmed (parts, asset.format);
    addTrimmed (parts, categoryDisplayName (asset.category));
    addTrimmed (parts, asset.displayName);
    addTrimmed (parts, asset.size);
    addTrimmed (parts, asset.architecture);
    parts.addArray (asset.makes);
    parts.addArray (asset.tags);
    return parts.joinIntoString (" ");
}

void LibraryStore::upsertAsset (LibraryAsset entry)
{
    writeIndex (storeAsset (std::move (entry)));
}

// Matches only inside the entry's own collection: storing model 42 in Favorites leaves its Created
// entry alone. The first match is replaced as a whole, not merged field by field.
ModelCollection LibraryStore::storeAsset (LibraryAsset entry)
{
    // Read first, because `entry` is moved from before the return.
    const auto collection = entry.collection;

    for (auto& existing : assets)
    {
        if (existing.collection != entry.collection)
            continue;

        const bool sameModel = entry.modelId != 0 && existing.modelId == entry.modelId;
        const bool samePath = ! entry.metadataOnly && entry.path.isNotEmpty() && existing.path == entry.path;
        // Metadata-only entries are matched by tone, so a collection does not gather a second one
        // for the same tone.
        const bool sameTone = entry.metadataOnly && existing.metadataOnly && entry.toneId > 0 && existing.toneId == entry.toneId;

        if (sameModel || samePath || sameTone)
        {
            const auto now = LibraryFiles::nowMilliseconds();
            entry.createdAtMilliseconds = existing.createdAtMilliseconds != 0 ? existing.createdAtMilliseconds : now;
            entry.updatedAtMilliseconds = now;
            existing = std::move (entry);
            return collection;
        }
    }

    assets.push_back (std::move (entry));
    return collection;
}

// Carries the tone's fields to its entries in all collections, the source's own entry included.
// Nothing is written here: the caller must write the indexes collected in `changed`.
bool LibraryStore::propagateToneMetadata (const LibraryAsset& source, std::set<int>& changed)
{
    if (source.toneId < 1 || ! source.isTone3000Entry())
        return false;

    // Copied first: `source` may be an element of `assets`, which the loop changes.
    const auto from = source;
    const auto sourceArtwork = assetImageFile (from);
    bool anyChanged = false;

    for (auto& e : assets)
    {
        if (! e.isTone3000Entry() || e.toneId != from.toneId)
            continue;

        bool entryChanged = false;
        // An empty value never erases a stored one, and an equal one is no change, so an unchanged
        // index is not rewritten.
        const auto takeText = [&entryChanged] (juce::String& text, const juce::String& value)
        {
            if (value.isNotEmpty() && text != value)
            {
                text = value;
                entryChanged = true;
            }
        };

        if (e.category != from.category)
        {
            e.category = from.category;
            entryChanged = true;
        }

        // The call stands left of the "||" so that it also runs when the category has already
        // changed.
        entryChanged = LibraryIndexFields::takeToneDescription (e, from) || entryChanged;

        if (isExistingFile (sourceArtwork))
        {
            // Each collection gets its own copy, since the stored image path is relative to that
            // collection's folder.
            const auto folder = collectionDirectory (e.collection);
            const auto cached = cacheImage (sourceArtwork, folder);
            if (isExistingFile (cached))
                takeText (e.imageCachePath, relativeTo (cached, folder));
        }

        // Built last, because the steps above may have changed the fields it is made from.
        takeText (e.searchText, buildAssetSearchText (e));

        if (entryChanged)
        {
            e.updatedAtMilliseconds = LibraryFiles::nowMilliseconds();
            changed.insert ((int) e.collection);
            anyChanged = true;
        }
    }

    return anyChanged;
}

// Category and collection must agree in any case; then a shared nonzero id is enough, and
// otherwise both must name the same file.
bool LibraryStore::assetMatchesModel (const Model& model, const LibraryAsset& asset)
{
    if (asset.category != model.category || asset.collection != model.collection)
        return false;

    if (model.id != 0 && model.id == asset.modelId)
        return true;

    const auto file = assetFile (asset);
    // Both paths must be set, or a model without a local file could match an entry without a
    // usable path.
    return model.localFilePath != juce::File() && file != juce::File() && sameFilePath (model.localFilePath, file);
}

// Serves as the test of an erase-remove over `assets`. `removed` is only ever set to true, so the
// caller starts it at false and can carry it over many entries.
bool LibraryStore::removeToneFilesIfMatching (ModelCollection collection, std::int64_t toneId, bool& removed,
                                              const LibraryAsset& asset)
{
    if (asset.collection != collection || asset.toneId != toneId)
        return false;

    // An entry whose file stays (the delete failed) stays too, so the tone keeps its
    // metadata and the file its record.
    const auto file = assetFile (asset);
    // An entry whose file is already gone passes this test and is erased.
    if (isExistingFile (file) && ! SafePaths::deleteFileInside (containmentRoot (asset.collection), file))
        return false;

    removed = true;
    return true;
}

// Only works out the path, and the file may not exist. The name is the hash of the image address,
// or of the user's avatar when the tone has no image, so one address gives one file per session.
juce::File LibraryStore::imageCacheFile (const Tone& tone)
{
    const auto address = tone.imageUrl.isNotEmpty() ? tone.imageUrl : tone.userAvatarUrl;
    if (address.isEmpty())
        return {};

    const auto name = juce::String (LibraryFiles::unsignedMagnitude (address.hashCode64())) + extensionOfAddress (address, ".img");
    return tempRoot.getChildFile ("sessions").getChildFile (tempSession().getSessionId())
        .getChildFile ("image-cache").getChildFile (name);
}

// Without a cached file the tone keeps the local image path it came with.
Tone LibraryStore::withCachedImage (Tone tone)
{
    const auto file = imageCacheFile (tone);
    if (isExistingFile (file))
        tone.localImagePath = file;
    return tone;
}

} // namespace Karvo::Pelorin::Tone3000
