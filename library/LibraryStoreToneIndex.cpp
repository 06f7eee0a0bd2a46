// The saved tones of the collections, and keeping the tone metadata of entries current.

#include "library/LibraryStore.h"

#include "library/FileChecks.h"
#include "library/LibraryFiles.h"
#include "library/LibraryIndexFields.h"
#include "library/SafePaths.h"
#include "service/RecordWords.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// Every scanned file without a tone forms a tone of its own; files of one tone id one tone.
long long groupingKey (const LibraryAsset& asset)
{
    // Tone id 0 means no tone; the key then rests on the model id alone, so entries sharing that
    // id share a group.
    return asset.toneId != 0 ? asset.toneId : LibraryFiles::negativeMagnitude (asset.modelId);
}

// The search must arrive in lower case, because only the entry's text is lowered here. It is
// matched as one piece: "clean amp" does not find "amp clean".
bool entryMatchesSearch (const LibraryAsset& asset, const juce::String& lowerSearch)
{
    const auto contains = [&lowerSearch] (const juce::String& text) { return text.toLowerCase().contains (lowerSearch); };

    for (const auto* text : { &asset.displayName, &asset.toneTitle, &asset.toneDescription, &asset.userName, &asset.gear,
                              &asset.format, &asset.size, &asset.architecture, &asset.searchText })
        if (contains (*text))
            return true;

    for (const auto* list : { &asset.makes, &asset.tags })
        for (const auto& text : *list)
            if (contains (text))
                return true;

    return false;
}

} // namespace

// Works in two passes: the counted entries are grouped by key, then each group becomes one Tone
// with its Models. The groups hold pointers into assets, so assets must not change before the
// second pass ends. The map yields tones in ascending key order.
LibraryToneIndex LibraryStore::collectLibraryTones (const juce::String& searchText, bool preferA2, ModelCollection collection)
{
    LibraryToneIndex index;
    std::map<long long, std::vector<const LibraryAsset*>> groups;

    for (const auto& asset : assets)
    {
        if (asset.collection != collection || ! isAssetCompatible (asset))
            continue;

        // A metadata-only entry has no file to prove it, so it needs a real tone id and must come
        // from the service. Other entries count while their file exists.
        const bool counts = asset.metadataOnly ? asset.toneId > 0 && asset.isTone3000Entry() : assetFileExists (asset);
        if (! counts)
            continue;

        // Set before the search is applied, so a caller can tell an empty collection from a search
        // without hits.
        index.hasEntries = true;
        groups[groupingKey (asset)].push_back (&asset);
    }

    const auto search = searchText.trim().toLowerCase();

    for (const auto& [key, entries] : groups)
    {
        // One matching entry keeps the whole group, so the models that did not match themselves
        // are listed too.
        bool hasA2 = false, fromService = false, matches = search.isEmpty();

        for (const auto* entry : entries)
        {
            // hasA2 must be settled over the whole group first, because the model loop below skips
            // entries by it.
            hasA2 = hasA2 || (entry->format == "nam" && entry->architecture == "2");
            fromService = fromService || entry->isTone3000Entry();
            matches = matches || entryMatchesSearch (*entry, search);
        }

        if (! matches)
            continue;

        const LibraryAsset* representative = nullptr;
        juce::Array<Model> models;

        for (const auto* entry : entries)
        {
            // The first entry starts as representative. A metadata-only entry replaces one with a
            // file; failing that, an entry with existing artwork replaces one without. With file
            // entry A, metadata-only B without artwork and file entry C with artwork, the choice
            // goes from A to B to C.
            if (representative == nullptr)
                representative = entry;
            else if (entry->metadataOnly && ! representative->metadataOnly)
                representative = entry;
            else if (! isExistingFile (SafePaths::childOf (collectionDirectory (representative->collection), representative->imageCachePath))
                     && isExistingFile (assetImageFile (*entry)))
                representative = entry;

            // Such an entry may represent the tone but gives no model. A group of nothing else
            // still yields a tone, with an empty model list.
            if (entry->metadataOnly)
                continue;

            // Only nam models give way, and only when the group has an architecture "2" model. Of
            // nam "1", nam "2" and an ir, the first is dropped; without the "2" both others stay.
            if (preferA2 && hasA2 && entry->format == "nam" && entry->architecture != "2")
                continue;

            const auto file = assetFile (*entry);
            if (! isExistingFile (file))
                continue;

            Model model;
            LibraryIndexFields::copyEntryIntoModel (*entry, model);
            // The key replaces the entry's own tone id, so models of a file without a tone still
            // carry the same id as their Tone and their modelsByTone key.
            model.toneId = key;
            model.downloadState = ModelDownloadState::downloaded;
            model.localFilePath = file;
            model.manual = collection == ModelCollection::manual || ! entry->isTone3000Entry();
            model.supportsLite = model.supportsLite || sizeLabelFromText (entry->size) == "lite";
            models.add (model);
        }

        sortByNaturalName (models);

        const auto& r = *representative;
        Tone tone;
        LibraryIndexFields::copyEntryIntoTone (r, tone);
        tone.id = key;
        if (tone.title.isEmpty())
            tone.title = r.displayName;

        const auto artwork = SafePaths::childOf (collectionDirectory (r.collection), r.imageCachePath);
        if (isExistingFile (artwork))
            tone.localImagePath = artwork;

        // A single entry from the service is enough to make the whole tone count as not manual.
        tone.manual = ! fromService;
        tone.favorited = collection == ModelCollection::favorites || hasAssetForTone (key, ModelCollection::favorites);
        tone.created = collection == ModelCollection::created;
        tone.hasDownloadedModels = ! models.isEmpty();
        tone.hasSavedModels = ! models.isEmpty() && collection == ModelCollection::favorites;
        if (tone.a2ModelsCount <= 0)
            tone.a2ModelsCount = hasA2 ? models.size() : 0;
        // A count that is already positive is kept; only zero or less is replaced by the number of
        // models listed here.
        if (tone.availableModelsCount <= 0)
            tone.availableModelsCount = models.size();
        tone.modelsRequested = ! models.isEmpty();

        index.tonesByCategory[(int) tone.category].add (tone);
        if (! models.isEmpty())
            index.modelsByTone[key] = models;
    }

    return index;
}

LibraryToneIndex LibraryStore::collectLibraryTonesFor (const juce::String& searchText, bool preferA2)
{
    LibraryToneIndex merged;

    // The order fixes the listing: favorites come first in each category. A tone is not merged
    // across collections: if tone 42 has two models in favorites and one in temporary, it is
    // listed as two Tones, while modelsByTone[42] holds all three models.
    for (auto collection : { ModelCollection::favorites, ModelCollection::created, ModelCollection::manual,
                             ModelCollection::temporary })
    {
        const auto part = collectLibraryTones (searchText, preferA2, collection);
        merged.hasEntries = merged.hasEntries || part.hasEntries;

        for (const auto& [category, tones] : part.tonesByCategory)
            merged.tonesByCategory[category].addArray (tones);

        for (const auto& [key, models] : part.modelsByTone)
            merged.modelsByTone[key].addArray (models);
    }

    return merged;
}

// Brings the model's own entries up to date first, then hands a copy of each to
// propagateToneMetadata, and writes the touched indexes once at the end.
void LibraryStore::syncToneMetadata (const Model& model, const Tone& tone, const juce::String& searchText,
                                     const juce::File& artwork)
{
    std::set<int> changed;
    bool anyChanged = false;
    std::vector<LibraryAsset> copies;

    for (auto& entry : assets)
    {
        // The empty-file test keeps a model without a path from matching entries that have none
        // either.
        const bool belongs = (model.id != 0 && model.id == entry.modelId)
                          || (model.localFilePath != juce::File() && model.localFilePath == assetFile (entry));
        if (! belongs)
            continue;

        auto updated = entry;
        LibraryIndexFields::takeToneDescription (updated, tone);

        if (isExistingFile (artwork))
        {
            // The image path is stored relative to the entry's own collection folder, so the
            // artwork is cached once per collection. If caching fails, the earlier path stays.
            const auto folder = collectionDirectory (entry.collection);
            const auto cached = cacheImage (artwork, folder);
            if (isExistingFile (cached))
                updated.imageCachePath = cached.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
        }

        updated.searchText = searchText;
        updated.category = tone.category;
        updated.supportsLite = model.supportsLite || sizeLabelFromText (model.size) == "lite";

        // The new time is set only after the comparison, so it cannot itself make an unchanged
        // entry look changed and cause a write.
        if (! LibraryIndexFields::sameEntry (updated, entry))
        {
            updated.updatedAtMilliseconds = LibraryFiles::nowMilliseconds();
            entry = std::move (updated);
            changed.insert ((int) entry.collection);
            anyChanged = true;
        }

        // Unchanged entries are copied as well, since others may still lag behind them.
        // Propagating from copies after the loop keeps it from disturbing this iteration.
        copies.push_back (entry);
    }

    // The call stands left of the || on purpose: the other way round, the first change would skip
    // propagation for the remaining copies.
    for (const auto& copy : copies)
        anyChanged = propagateToneMetadata (copy, changed) || anyChanged;

    if (anyChanged)
        writeChangedIndexes (changed);
}

void LibraryStore::recordFavoriteTones (const Tone& tone, const juce::File& artwork)
{
    std::set<int> changed;
    recordFavoriteTone (tone, artwork, changed);
    writeChangedIndexes (changed);
}

void LibraryStore::recordFavoriteTones (const juce::Array<Tone>& tones)
{
    std::set<int> changed;
    // The set gathers the collections touched by all tones, so the indexes are written after the
    // last tone and not once per tone.
    for (const auto& tone : tones)
        recordFavoriteTone (tone, tone.localImagePath, changed);
    writeChangedIndexes (changed);
}

// Stores a metadata-only favorites entry for the tone but writes no index; the caller must pass
// `changed` on to writeChangedIndexes.
void LibraryStore::recordFavoriteTone (const Tone& tone, const juce::File& artwork, std::set<int>& changed)
{
    // Tones built from files without a tone id carry a stand-for key or the manual flag and have
    // no service record to save.
    if (tone.id <= 0 || tone.manual)
        return;

    const auto artworkFile = isExistingFile (artwork) ? artwork : tone.localImagePath;

    LibraryAsset entry;
    LibraryIndexFields::copyToneIntoEntry (tone, entry);
    entry.displayName = entry.toneTitle;
    entry.sourceType = "tone3000";
    entry.collection = ModelCollection::favorites;
    entry.metadataOnly = true;
    entry.createdAtMilliseconds = entry.updatedAtMilliseconds = LibraryFiles::nowMilliseconds();

    const auto favorites = libraryRoot.getChildFile ("Favorites");
    const auto cached = cacheImage (artworkFile, favorites);
    if (isExistingFile (cached))
        entry.imageCachePath = cached.getRelativePathFrom (favorites).replaceCharacter ('\\', '/');

    // isAssetCompatible judges a metadata-only entry by gear and format alone, so blanks are
    // filled from the category before the entry is stored.
    if (entry.format.isEmpty())
        entry.format = normalizeFormat (entry.category, entry.format);
    if (entry.gear.isEmpty())
        entry.gear = gearListForCategory (entry.category).gears;

    // displayName was copied from the title earlier, so with an empty title both are filled here:
    // tone 42 becomes "TONE3000 Pack 42".
    if (entry.toneTitle.isEmpty())
        entry.toneTitle = "TONE3000 Pack " + juce::String (tone.id);
    if (entry.displayName.isEmpty())
        entry.displayName = entry.toneTitle;

    // Built only now, so that it draws on the completed gear, format and title.
    entry.searchText = buildAssetSearchText (entry);
    changed.insert ((int) storeAsset (entry));
    propagateToneMetadata (entry, changed);
}

} // namespace Karvo::Pelorin::Tone3000
