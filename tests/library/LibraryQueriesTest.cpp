/*
 * Checks how LibraryStore answers questions about its entries and how tone data is written back
 * into them. The tests skip promotion: they build entries by hand, put them straight into the
 * store's asset list and create a small file for those that need one, because an entry whose file
 * is missing does not count as usable. Queries then look up, complete, group and search these
 * entries, while the last tests record favorites and sync metadata and compare the entries before
 * and after.
 */
#include "library/LibraryStore.h"
#include "library/StoragePaths.h"

#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

using librarytest::writeFile;

// The display name is the file name without folder and extension: "Amps/model-50-A.nam" gives
// "model-50-A". An empty path gives an empty name. The tone title stays blank, so tests can see
// what the store falls back to.
LibraryAsset entry (ModelCollection collection, std::int64_t toneId, std::int64_t modelId, const juce::String& path,
                    const juce::String& format = "nam", const juce::String& gear = "amp",
                    AssetCategory category = AssetCategory::amp)
{
    LibraryAsset asset;
    asset.collection = collection;
    asset.toneId = toneId;
    asset.modelId = modelId;
    asset.path = path;
    asset.format = format;
    asset.gear = gear;
    asset.category = category;
    asset.sourceType = "tone3000";
    asset.displayName = path.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false);
    return asset;
}

class LibraryQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        librarytest::clearProgramData();
        store = std::make_unique<LibraryStore>();
    }

    // Adds the entry and, unless it is metadata only, its file.
    LibraryAsset& add (LibraryAsset asset)
    {
        // The file's place follows from the entry, so its collection and path must be set before
        // it is passed in.
        if (! asset.metadataOnly)
            writeFile (store->assetFile (asset), "x");
        store->assets.push_back (asset);
        // The reference points into a vector, so it is valid only until the next entry is added
        // and the storage may move. Changes made through it reach the stored entry, unlike changes
        // to the argument, which was copied.
        return store->assets.back();
    }

    std::unique_ptr<LibraryStore> store;
};

TEST_F (LibraryQueriesTest, compatibilityFollowsTheFileKindAndCategory)
{
    // No file is written for these entries, so the verdict rests on their fields alone.
    const auto with = [] (const juce::String& format, const juce::String& gear, AssetCategory category, bool metadataOnly = false)
    {
        auto asset = entry (ModelCollection::manual, 1, 1, "x", format, gear, category);
        asset.metadataOnly = metadataOnly;
        return LibraryStore::isAssetCompatible (asset);
    };

    // An impulse response with blank gear fits a cab but not an amp, while a nam capture fits an
    // amp with cab but not outboard gear.
    EXPECT_FALSE (with ("ir", "", AssetCategory::amp));
    EXPECT_TRUE (with ("ir", "", AssetCategory::cab));
    EXPECT_TRUE (with ("nam", "", AssetCategory::ampCabCombo));
    EXPECT_FALSE (with ("nam", "", AssetCategory::outboard));
    EXPECT_FALSE (with ("syx", "", AssetCategory::cab));
    // Being metadata only does not rescue a format the library does not know, even where gear and
    // category agree.
    EXPECT_FALSE (with ("syx", "cab", AssetCategory::cab, true));
    EXPECT_TRUE (with ("nam", "full-rig", AssetCategory::pedal));
    // Gear counts beside the category: the same format and category passed above with blank gear,
    // and "amp" makes it fail.
    EXPECT_FALSE (with ("ir", "amp", AssetCategory::cab));
    // This case covers a pedal impulse response as metadata only; it says nothing about one that
    // has a file.
    EXPECT_TRUE (with ("ir", "pedal", AssetCategory::pedal, true));
}

TEST_F (LibraryQueriesTest, tonesAndCollectionsHoldUsableEntriesOnly)
{
    auto favorite = entry (ModelCollection::favorites, 7, 0, {});
    // A metadata-only entry needs no file to count as usable, so tone 7 is found below although it
    // has no path.
    favorite.metadataOnly = true;
    add (favorite);
    auto zeroTone = entry (ModelCollection::created, 0, 3, "Amps/zero.nam");
    add (zeroTone);
    auto gone = entry (ModelCollection::manual, 8, 4, "Amps/gone.nam");
    // Pushed directly instead of through add, so the entry names a file that does not exist. Tone
    // 8 and the whole manual collection must then count as empty.
    store->assets.push_back (gone);

    EXPECT_TRUE (store->hasAssetForTone (7, ModelCollection::favorites));
    EXPECT_FALSE (store->hasAssetForTone (7, ModelCollection::created));
    // Tone id 0 stands for no tone, so it never matches, although the same entry has a file and
    // makes its collection count as filled below.
    EXPECT_FALSE (store->hasAssetForTone (0, ModelCollection::created));
    EXPECT_FALSE (store->hasAssetForTone (8, ModelCollection::manual));
    EXPECT_TRUE (store->hasAssetsInCollection (ModelCollection::favorites));
    EXPECT_TRUE (store->hasAssetsInCollection (ModelCollection::created));
    EXPECT_FALSE (store->hasAssetsInCollection (ModelCollection::manual));
}

TEST_F (LibraryQueriesTest, modelsAreCompletedFromTheirEntries)
{
    add (entry (ModelCollection::favorites, 5, 50, "Amps/model-50-A.nam", "nam", "amp-cab", AssetCategory::ampCabCombo));

    Model known;
    known.id = 50;
    known.category = AssetCategory::ampCabCombo;
    known.format = "nam";
    // The model carries no collection, gear or path. The entry with the same model id supplies
    // them, and its existing file makes the state downloaded.
    const auto applied = store->applyToModel (known);
    EXPECT_EQ (applied.collection, ModelCollection::favorites);
    EXPECT_EQ (applied.gear, "amp-cab");
    EXPECT_EQ (applied.localFilePath, store->collectionDirectory (ModelCollection::favorites).getChildFile ("Amps/model-50-A.nam"));
    EXPECT_EQ (applied.downloadState, ModelDownloadState::downloaded);

    EXPECT_EQ (store->resolveFavoriteModel (known).localFilePath, applied.localFilePath);
    EXPECT_TRUE (store->findAssetByFile (applied.localFilePath).has_value());
    // A folder that holds library files is not itself an entry's file, so it finds nothing.
    EXPECT_FALSE (store->findAssetByFile (applied.localFilePath.getParentDirectory()).has_value());

    Model unknown;
    unknown.id = 51;
    unknown.name = "B";
    unknown.category = AssetCategory::cab;
    unknown.format = "nam";
    // A model without an entry still gets a path: the place a temporary download of it would take.
    // A filled path is therefore no proof of a file, and callers must look at the download state.
    const auto pending = store->applyToModel (unknown);
    EXPECT_EQ (pending.localFilePath,
               store->categoryDirectory (ModelCollection::temporary, AssetCategory::cab).getChildFile ("model-51-B.nam"));
    EXPECT_EQ (pending.downloadState, ModelDownloadState::notDownloaded);

    // Unlike applyToModel, this lookup does not fall back to the temporary path. The collection is
    // still set to favorites, and the empty file shows that nothing is saved there.
    const auto notSaved = store->resolveFavoriteModel (unknown);
    EXPECT_EQ (notSaved.collection, ModelCollection::favorites);
    EXPECT_EQ (notSaved.localFilePath, juce::File());
}

TEST_F (LibraryQueriesTest, savedTonesGroupTheirEntriesAndMatchTheSearch)
{
    auto favorite = entry (ModelCollection::favorites, 7, 0, {});
    favorite.metadataOnly = true;
    favorite.toneTitle = "Only Metadata";
    add (favorite);

    // Tone 5 gets three models: one of architecture 2, one of architecture 1 and an impulse
    // response with no architecture.
    auto a2 = entry (ModelCollection::created, 5, 51, "Amps/a2.nam");
    a2.architecture = "2";
    a2.displayName = "Clean TWIN";
    add (a2);
    auto a1 = entry (ModelCollection::created, 5, 52, "Amps/a1.nam");
    a1.architecture = "1";
    add (a1);
    add (entry (ModelCollection::created, 5, 53, "Cabs/room.wav", "ir", "cab", AssetCategory::cab));

    // A scanned file has no tone, so its tone id is 0 and only the model id 42 can tell it from
    // others.
    auto scanned = entry (ModelCollection::manual, 0, 42, "Amps/scanned.nam");
    scanned.sourceType = "manual";
    add (scanned);

    const auto favorites = store->collectLibraryTones ({}, false, ModelCollection::favorites);
    EXPECT_TRUE (favorites.hasEntries);
    ASSERT_EQ (favorites.tonesByCategory.at ((int) AssetCategory::amp).size(), 1);
    const auto& metadataTone = favorites.tonesByCategory.at ((int) AssetCategory::amp)[0];
    EXPECT_EQ (metadataTone.id, 7);
    EXPECT_FALSE (metadataTone.hasDownloadedModels);
    EXPECT_TRUE (metadataTone.favorited);
    // The tone is listed by its metadata, but with no file behind it there is no model to offer,
    // so the map of models stays empty.
    EXPECT_TRUE (favorites.modelsByTone.empty());

    // The flag prefers architecture 2. Since the tone has such a model, the one of architecture 1
    // is left out, while the impulse response stays: 3 - 1 = 2.
    const auto preferA2 = store->collectLibraryTones ({}, true, ModelCollection::created);
    ASSERT_EQ (preferA2.modelsByTone.at (5).size(), 2); // the A2 model and the impulse response
    const auto all = store->collectLibraryTones ({}, false, ModelCollection::created);
    EXPECT_EQ (all.modelsByTone.at (5).size(), 3);

    // The search ignores case and outer spaces, so "  twin " finds the display name "Clean TWIN".
    const auto found = store->collectLibraryTones ("  twin ", false, ModelCollection::created);
    EXPECT_EQ (found.modelsByTone.size(), 1u);
    const auto missed = store->collectLibraryTones ("nothing like it", false, ModelCollection::created);
    EXPECT_TRUE (missed.modelsByTone.empty());
    EXPECT_TRUE (missed.tonesByCategory.empty());
    // This flag tells of the collection, not of the search result, so a caller can tell a search
    // without hits from an empty collection.
    EXPECT_TRUE (missed.hasEntries);

    const auto manual = store->collectLibraryTones ({}, false, ModelCollection::manual);
    // The group's key is the negated model id, which keeps files without a tone apart from one
    // another and from the positive tone ids. The assertion must pass first, because at() throws
    // on a missing key.
    ASSERT_EQ (manual.modelsByTone.count (-42), 1u);
    EXPECT_TRUE (manual.modelsByTone.at (-42)[0].manual);
    // With no tone title, the title comes from the display name, here the file name without its
    // extension.
    EXPECT_EQ (manual.tonesByCategory.at ((int) AssetCategory::amp)[0].title, "scanned");
}

TEST_F (LibraryQueriesTest, aToneInTwoCollectionsIsListedOncePerCollection)
{
    add (entry (ModelCollection::created, 5, 60, "Amps/c.nam"));
    add (entry (ModelCollection::favorites, 5, 61, "Amps/f.nam"));

    const auto merged = store->collectLibraryTonesFor ({}, false);
    // The tone appears once for each collection, which gives two rows in the category. The models
    // are keyed by tone id alone, so both collections share one list of two.
    EXPECT_EQ (merged.tonesByCategory.at ((int) AssetCategory::amp).size(), 2);
    ASSERT_EQ (merged.modelsByTone.at (5).size(), 2);
    // The favorite comes first although it was added second, so the order follows the collections
    // and not the order of insertion.
    EXPECT_EQ (merged.modelsByTone.at (5)[0].collection, ModelCollection::favorites);
}

TEST_F (LibraryQueriesTest, favoriteTonesAreRecordedAsMetadataOnlyEntries)
{
    // Title and gear are left blank on purpose. The title is then built from the id, and the gear
    // agrees with the cab category.
    Tone tone;
    tone.id = 12;
    tone.category = AssetCategory::cab;
    store->recordFavoriteTones (tone, {});

    ASSERT_EQ (store->assets.size(), 1u);
    const auto& recorded = store->assets[0];
    EXPECT_TRUE (recorded.metadataOnly);
    EXPECT_EQ (recorded.collection, ModelCollection::favorites);
    EXPECT_EQ (recorded.toneTitle, "TONE3000 Pack 12");
    EXPECT_EQ (recorded.displayName, "TONE3000 Pack 12");
    EXPECT_EQ (recorded.gear, "cab");

    store->recordFavoriteTones (tone, {}); // replaces, never duplicates
    EXPECT_EQ (store->assets.size(), 1u);

    // Tones marked manual and a tone with default fields are skipped, so the count stays at one
    // after both calls.
    auto manualTone = tone;
    manualTone.id = 13;
    manualTone.manual = true;
    store->recordFavoriteTones (manualTone, {});
    store->recordFavoriteTones (Tone(), {});
    EXPECT_EQ (store->assets.size(), 1u);
}

TEST_F (LibraryQueriesTest, syncingEmptyToneDataChangesNothing)
{
    auto& asset = add (entry (ModelCollection::favorites, 5, 70, "Amps/s.nam"));
    asset.toneTitle = "Kept";
    // The stored search text must already be what the store would build. Otherwise the sync would
    // find a difference there and count it as a change.
    asset.searchText = LibraryStore::buildAssetSearchText (asset);
    const auto searchText = asset.searchText;
    // Any real update would replace this 1 with the current time, so it shows whether the entry
    // was touched.
    asset.updatedAtMilliseconds = 1;
    const auto index = store->collectionDirectory (ModelCollection::favorites).getChildFile (".tone3000-library.json");
    // With the index removed, finding it at the end shows that syncing wrote it again.
    index.deleteFile();

    Model model;
    model.id = 70;
    Tone tone;
    // A category has no empty value that could mean "keep", so the tone must carry the entry's own
    // one for nothing to change.
    tone.category = AssetCategory::amp;
    store->syncToneMetadata (model, tone, searchText, {});
    EXPECT_EQ (store->assets[0].toneTitle, "Kept");
    EXPECT_EQ (store->assets[0].updatedAtMilliseconds, 1);

    tone.title = "Fresh";
    store->syncToneMetadata (model, tone, searchText, {});
    EXPECT_EQ (store->assets[0].toneTitle, "Fresh");
    EXPECT_TRUE (index.existsAsFile());
}

// A tone's metadata replaces an entry's wherever the tone holds some (a text or a list not
// empty, a count above 0); the entry keeps the rest and everything of its model and file.
TEST_F (LibraryQueriesTest, syncingAToneTakesWhatItHoldsAndKeepsTheRest)
{
    auto stored = entry (ModelCollection::favorites, 5, 70, "Amps/s.nam");
    stored.toneTitle = "Old title";
    stored.toneDescription = "Old description";
    stored.userName = "old";
    stored.userAvatarUrl = "https://a/old.png";
    stored.imageUrl = "https://i/old.png";
    stored.makes = { "Vox" };
    stored.tags = { "old" };
    stored.size = "lite";
    stored.architecture = "2";
    stored.sourceUrl = "https://m/70.nam";
    // Every count starts at 4, which differs from each value the tone brings, so a kept count
    // cannot be mistaken for a copied one.
    stored.a1ModelsCount = stored.a2ModelsCount = stored.irsCount = stored.customModelsCount = 4;
    stored.downloadsCount = stored.favoritesCount = stored.availableModelsCount = 4;
    add (stored);

    Model model;
    model.id = 70;
    Tone tone;
    tone.category = AssetCategory::ampCabCombo;
    // This id differs from the entry's tone id 5 on purpose: the entry is found by the model id
    // 70, and the tone's id must not overwrite its own.
    tone.id = 99;
    tone.title = "New title";
    tone.userAvatarUrl = "https://a/new.png";
    tone.gear = "amp";
    tone.format = "nam";
    tone.tags = { "new" };
    tone.a1ModelsCount = 7;
    // A count of -1 is not above 0, so the stored 4 has to survive, just as it does for the counts
    // the tone leaves unset.
    tone.a2ModelsCount = -1;
    tone.favoritesCount = 9;
    store->syncToneMetadata (model, tone, "new search", {});

    const auto& synced = store->assets[0];
    EXPECT_EQ (synced.toneTitle, "New title");
    EXPECT_EQ (synced.userAvatarUrl, "https://a/new.png");
    EXPECT_EQ (synced.tags, juce::StringArray ("new"));
    EXPECT_EQ (synced.a1ModelsCount, 7);
    EXPECT_EQ (synced.favoritesCount, 9);
    // The category is taken from the tone as it stands, even though its gear says "amp".
    EXPECT_EQ (synced.category, AssetCategory::ampCabCombo);

    EXPECT_EQ (synced.toneDescription, "Old description");
    EXPECT_EQ (synced.userName, "old");
    EXPECT_EQ (synced.imageUrl, "https://i/old.png");
    EXPECT_EQ (synced.makes, juce::StringArray ("Vox"));
    EXPECT_EQ (synced.a2ModelsCount, 4);
    // These four counts were not set on the tone, so each keeps its 4 and the sum is 4 * 4 = 16.
    EXPECT_EQ (synced.irsCount + synced.customModelsCount + synced.downloadsCount + synced.availableModelsCount, 16);

    // From here on the checks cover what ties the entry to its model and file. If the path or
    // collection changed, the entry would no longer lead to the file on disk.
    EXPECT_EQ (synced.toneId, 5);
    EXPECT_EQ (synced.modelId, 70);
    EXPECT_EQ (synced.path, "Amps/s.nam");
    EXPECT_EQ (synced.displayName, "s");
    EXPECT_EQ (synced.size, "lite");
    EXPECT_EQ (synced.architecture, "2");
    EXPECT_EQ (synced.sourceUrl, "https://m/70.nam");
    EXPECT_EQ (synced.collection, ModelCollection::favorites);
}

} // namespace
} // namespace librarytest
