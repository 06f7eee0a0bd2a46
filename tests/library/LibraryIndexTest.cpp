#include "library/LibraryFiles.h"
#include "library/LibraryStore.h"
#include "library/StoragePaths.h"

#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

using librarytest::object;
using librarytest::writeFile;

class LibraryIndexTest : public ::testing::Test
{
protected:
    void SetUp() override { librarytest::clearProgramData(); }

    const juce::File root = StoragePaths::permanentLibraryRootDirectory();
    const juce::File favorites = root.getChildFile ("Favorites");
    const juce::File created = root.getChildFile ("Created");
    const juce::File manual = root.getChildFile ("Manual");

    static juce::File indexOf (const juce::File& folder) { return folder.getChildFile (".tone3000-library.json"); }

    static void writeIndexFile (const juce::File& folder, juce::Array<juce::var> entries, juce::var version = 2)
    {
        auto rootObject = object ({ { "assets", entries } });
        if (! version.isVoid())
            rootObject.getDynamicObject()->setProperty ("version", version);
        writeFile (indexOf (folder), juce::JSON::toString (rootObject));
    }

    static const LibraryAsset* find (const LibraryStore& store, const juce::String& path)
    {
        for (const auto& asset : store.assets)
            if (asset.path == path)
                return &asset;
        return nullptr;
    }

    static juce::var indexAssets (const juce::File& folder) { return librarytest::readJsonFile (indexOf (folder))["assets"]; }
};

TEST_F (LibraryIndexTest, entriesAreReadIntoTheCollectionTheyName)
{
    writeFile (favorites.getChildFile ("Amps/fav.nam"), "{}");
    writeFile (created.getChildFile ("Amps/own.nam"), "{}");
    writeFile (manual.getChildFile ("Cabs/room.wav"), "RIFF");
    writeFile (manual.getChildFile ("Cabs/amp-ir.wav"), "RIFF");
    writeFile (created.getChildFile ("Amps/rig.nam"), "{}");

    writeIndexFile (created, {
        object ({ { "collection", "favorite" }, { "path", "Amps/fav.nam" }, { "format", "nam" }, { "category", "amp" } }),
        object ({ { "path", "Amps/own.nam" }, { "format", "nam" }, { "category", "amp" } }),
        object ({ { "path", "Amps/rig.nam" }, { "format", "nam" }, { "gear", "full-rig" }, { "sourceType", "tone3000" }, { "category", "pedal" } }),
    }, juce::var());

    writeIndexFile (manual, {
        object ({ { "path", "Cabs/room.wav" }, { "format", "ir" }, { "category", "cab" } }),
        object ({ { "path", "Cabs/amp-ir.wav" }, { "format", "ir" }, { "category", "amp" } }),
        object ({ { "path", "Cabs/x.syx" }, { "format", "syx" }, { "category", "cab" } }),
        object ({ { "metadataOnly", true }, { "toneId", 5 }, { "sourceType", "tone3000" }, { "gear", "amp" }, { "format", "nam" } }),
        object ({ { "metadataOnly", true }, { "toneId", 0 }, { "sourceType", "tone3000" }, { "gear", "amp" }, { "format", "nam" } }),
        42,
    }, 1);

    LibraryStore store;

    ASSERT_NE (find (store, "Amps/fav.nam"), nullptr);
    EXPECT_EQ (find (store, "Amps/fav.nam")->collection, ModelCollection::favorites);
    EXPECT_EQ (find (store, "Amps/own.nam")->collection, ModelCollection::created);
    EXPECT_EQ (find (store, "Amps/rig.nam")->category, AssetCategory::ampCabCombo);
    EXPECT_EQ (find (store, "Cabs/room.wav")->collection, ModelCollection::manual);

    // The amp impulse response is dropped from the index, and the scan then finds its
    // file in the Cabs folder as a cab of its own.
    const auto* rescanned = find (store, "Cabs/amp-ir.wav");
    ASSERT_NE (rescanned, nullptr);
    EXPECT_EQ (rescanned->category, AssetCategory::cab);
    EXPECT_LT (rescanned->modelId, 0);

    int metadataOnly = 0;
    for (const auto& asset : store.assets)
        if (asset.metadataOnly)
        {
            ++metadataOnly;
            EXPECT_EQ (asset.toneId, 5);
        }
    EXPECT_EQ (metadataOnly, 1);
}

TEST_F (LibraryIndexTest, temporaryEntriesAreLookedForInTheSessionFolder)
{
    auto first = std::make_unique<LibraryStore>();
    const auto sessionFolder = first->collectionDirectory (ModelCollection::temporary);
    writeFile (sessionFolder.getChildFile ("Amps/t.nam"), "{}");

    writeIndexFile (favorites, { object ({ { "collection", "temporary" }, { "path", "Amps/t.nam" }, { "format", "nam" } }) });

    LibraryStore second; // joins the first one's session
    ASSERT_NE (find (second, "Amps/t.nam"), nullptr);
    EXPECT_EQ (find (second, "Amps/t.nam")->collection, ModelCollection::temporary);
}

TEST_F (LibraryIndexTest, hostilePathsInAnIndexAreDropped)
{
    const auto outside = writeFile (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("outside.nam"), "{}");
    writeFile (favorites.getChildFile ("Amps/ok.nam"), "{}");

    const juce::String hostile[] { outside.getFullPathName(), "../../../../outside.nam", "Amps/../../../../../outside.nam",
                                   "~/outside.nam", "Amps\\..\\..\\outside.nam" };

    juce::Array<juce::var> entries;
    for (const auto& path : hostile)
        entries.add (object ({ { "path", path }, { "format", "nam" }, { "category", "amp" }, { "modelId", 1 } }));
    entries.add (object ({ { "path", "Amps/ok.nam" }, { "format", "nam" }, { "category", "amp" } }));
    writeIndexFile (favorites, entries);

    LibraryStore store;
    ASSERT_EQ (store.assets.size(), 1u);
    EXPECT_EQ (store.assets[0].path, "Amps/ok.nam");

    // Removing the tone's files never reaches the outside file: a path out of the library
    // names no file of it, so its entry simply goes.
    LibraryAsset planted;
    planted.collection = ModelCollection::favorites;
    planted.toneId = 9;
    planted.path = "../../../../outside.nam";
    bool removed = false;
    EXPECT_TRUE (store.removeToneFilesIfMatching (ModelCollection::favorites, 9, removed, planted));
    EXPECT_TRUE (outside.existsAsFile());

    // A plain path through a folder linked out of the library: readable, never deleted, so
    // its entry is kept.
    const auto elsewhere = outside.getParentDirectory().getChildFile ("elsewhere");
    const auto kept = writeFile (elsewhere.getChildFile ("kept.nam"), "{}");
    ASSERT_TRUE (elsewhere.createSymbolicLink (favorites.getChildFile ("Amps/linked"), true));
    planted.path = "Amps/linked/kept.nam";
    EXPECT_FALSE (store.removeToneFilesIfMatching (ModelCollection::favorites, 9, removed, planted));
    EXPECT_TRUE (kept.existsAsFile());

    // A file the collection holds goes, and so does its entry.
    writeFile (favorites.getChildFile ("Amps/mine.nam"), "{}");
    planted.path = "Amps/mine.nam";
    EXPECT_TRUE (store.removeToneFilesIfMatching (ModelCollection::favorites, 9, removed, planted));
    EXPECT_TRUE (removed);
    EXPECT_FALSE (favorites.getChildFile ("Amps/mine.nam").exists());
}

TEST_F (LibraryIndexTest, aScanAddsUnknownFilesWithTheirNamesAndIds)
{
    writeFile (manual.getChildFile ("Cabs/room.wav"), "RIFF");
    writeFile (manual.getChildFile ("Amps/room.wav"), "RIFF");
    writeFile (manual.getChildFile ("Amps/sub/model-123-abc.nam"), "{}");
    writeFile (manual.getChildFile ("Amps/My_Amp-Clean.nam"), "{}");

    LibraryStore store;
    ASSERT_EQ (store.assets.size(), 3u);

    const auto* room = find (store, "Cabs/room.wav");
    ASSERT_NE (room, nullptr);
    EXPECT_EQ (room->format, "ir");
    EXPECT_EQ (room->gear, "cab");
    EXPECT_EQ (room->sourceType, "manual");
    EXPECT_LT (room->modelId, 0);
    EXPECT_EQ (room->toneId, room->modelId);
    EXPECT_EQ (room->searchText, "room room Cabs");

    const auto* numbered = find (store, "Amps/sub/model-123-abc.nam");
    ASSERT_NE (numbered, nullptr);
    EXPECT_EQ (numbered->modelId, 123);
    EXPECT_EQ (numbered->toneId, -123);
    EXPECT_EQ (numbered->displayName, "abc");

    EXPECT_EQ (find (store, "Amps/My_Amp-Clean.nam")->displayName, "My Amp Clean");

    // Written because the scan added entries: every collection, the empty ones too.
    EXPECT_EQ (indexAssets (manual).size(), 3);
    EXPECT_TRUE (indexAssets (favorites).isArray());
    EXPECT_EQ (indexAssets (favorites).size(), 0);
    EXPECT_EQ (librarytest::readJsonFile (indexOf (created))["version"], juce::var (2));
}

TEST_F (LibraryIndexTest, aStartWithNothingNewWritesNoIndex)
{
    writeFile (manual.getChildFile ("Amps/a.nam"), "{}");
    {
        LibraryStore first;
    }
    const auto written = indexOf (manual).getLastModificationTime();
    indexOf (favorites).deleteFile();

    LibraryStore second;
    EXPECT_EQ (second.assets.size(), 1u);
    EXPECT_FALSE (indexOf (favorites).exists());
    EXPECT_EQ (indexOf (manual).getLastModificationTime(), written);
}

TEST_F (LibraryIndexTest, aLoopOfLinksEndsTheScan)
{
    writeFile (manual.getChildFile ("Amps/a.nam"), "{}");
    ASSERT_TRUE (manual.getChildFile ("Amps").createSymbolicLink (manual.getChildFile ("Amps/loop"), true));
    ASSERT_TRUE (manual.getChildFile ("Amps/b").createDirectory());
    ASSERT_TRUE (manual.getChildFile ("Amps/b").createSymbolicLink (manual.getChildFile ("Amps/b/again"), true));

    LibraryStore store;
    EXPECT_EQ (store.assets.size(), 1u);
}

TEST_F (LibraryIndexTest, sixtyFourBitIdsSurviveTheIndexExactly)
{
    constexpr auto big = std::numeric_limits<std::int64_t>::max() - 6;
    constexpr auto negative = std::numeric_limits<std::int64_t>::min() + 3;
    writeFile (favorites.getChildFile ("Amps/big.nam"), "{}");

    {
        LibraryStore store;
        LibraryAsset asset;
        asset.collection = ModelCollection::favorites;
        asset.path = "Amps/big.nam";
        asset.format = "nam";
        asset.gear = "amp";
        asset.sourceType = "tone3000";
        asset.modelId = big;
        asset.toneId = negative;
        asset.createdAtMilliseconds = 1735689600123;
        store.assets = { asset };
        store.writeIndex (ModelCollection::favorites);
    }

    EXPECT_TRUE (indexOf (favorites).loadFileAsString().contains ("\"" + juce::String (big) + "\""));
    EXPECT_TRUE (indexOf (favorites).loadFileAsString().contains ("1735689600123"));

    LibraryStore reread;
    ASSERT_EQ (reread.assets.size(), 1u);
    EXPECT_EQ (reread.assets[0].modelId, big);
    EXPECT_EQ (reread.assets[0].toneId, negative);
    EXPECT_EQ (reread.assets[0].createdAtMilliseconds, 1735689600123);
}

TEST_F (LibraryIndexTest, theAssetBehindAModelPrefersItsOwnCategoryAndCollection)
{
    writeFile (favorites.getChildFile ("Amps/m.nam"), "{}");
    writeFile (created.getChildFile ("Amps/m.nam"), "{}");
    writeFile (favorites.getChildFile ("Pedals/m.nam"), "{}");
    const auto entry = [] (const char* collection, const char* path, const char* gear)
    {
        return object ({ { "collection", collection }, { "path", path }, { "modelId", 77 }, { "format", "nam" },
                         { "gear", gear }, { "sourceType", "tone3000" } });
    };
    writeIndexFile (favorites, { entry ("favorites", "Pedals/m.nam", "pedal"), entry ("favorites", "Amps/m.nam", "amp"),
                                 entry ("created", "Amps/m.nam", "amp") });

    LibraryStore store;
    Model model;
    model.id = 77;
    model.category = AssetCategory::amp;
    model.collection = ModelCollection::created;

    auto* found = store.findAssetForModel (model);
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->collection, ModelCollection::created);
    EXPECT_EQ (found->category, AssetCategory::amp);

    model.collection = ModelCollection::manual; // no exact match: the last non-temporary of its category
    EXPECT_EQ (store.findAssetForModel (model)->collection, ModelCollection::created);

    model.format = "ir";
    EXPECT_EQ (store.findAssetForModel (model), nullptr);
}

} // namespace
} // namespace librarytest
