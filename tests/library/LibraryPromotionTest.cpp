/*
 * Checks how a downloaded model file becomes a library file with an index entry, and what is left
 * on disk when that fails. A test writes bytes to a temporary download through the fixture,
 * promotes it into a collection, then inspects the target folder, the entries in memory and the
 * JSON on disk. Promotion uses up the download: the temporary file is gone after a success and
 * after the failures tried here, so a repeated attempt needs a new one. The switch that forces the
 * final move to fail is static and outlives the store, so the fixture resets it after each test.
 */
#include "library/LibraryStore.h"
#include "library/StoragePaths.h"
#include "library/TempSessionStore.h"

#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

using librarytest::writeFile;

// The tone id is fixed at 900, so entries made from different models belong to one tone. The
// artwork test depends on this.
Model makeModel (std::int64_t id, const juce::String& name, const juce::String& format = "nam",
                 AssetCategory category = AssetCategory::amp, const juce::String& url = {})
{
    Model model;
    model.id = id;
    model.toneId = 900;
    model.name = name;
    model.format = format;
    model.category = category;
    model.modelUrl = url;
    return model;
}

class LibraryPromotionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing comes before the store is built, so that whatever its constructor reads or
        // creates on disk belongs to this test alone.
        librarytest::clearProgramData();
        store = std::make_unique<LibraryStore>();
    }

    // GoogleTest runs this even after a failed ASSERT, so a test that stops early cannot leave the
    // switch on for promotions in later tests of the same process.
    void TearDown() override { LibraryStore::setFailFinalMoveForTesting (false); }

    juce::File download (const Model& model, const juce::String& bytes)
    {
        // The store only picks a name here; the file comes into being when the bytes are written.
        const auto file = store->createTemporaryDownloadFile (model);
        file.replaceWithText (bytes);
        return file;
    }

    // Files beside the library file whose names mark staging or backup copies.
    static int siblingsInFlight (const juce::File& target)
    {
        int count = 0;
        // The search is not recursive, so it sees copies in the target's own folder and none left
        // elsewhere.
        for (const auto& sibling : target.getParentDirectory().findChildFiles (juce::File::findFiles, false))
            if (sibling.getFileName().contains (".download-") || sibling.getFileName().contains (".replace-"))
                ++count;
        return count;
    }

    juce::File favoritesTarget (const Model& model)
    {
        // The expected path uses the store's own naming, so the tests that call this check where a
        // file lands. The name rules themselves are checked against literal strings in the file
        // name test.
        return store->categoryDirectory (ModelCollection::favorites, model.category).getChildFile (store->fileNameForModel (model));
    }

    std::unique_ptr<LibraryStore> store;
};

TEST_F (LibraryPromotionTest, libraryFileNamesAreCleanedIdsNamesAndExtensions)
{
    struct Case
    {
        Model model;
        const char* expected;
    };

    // A run of unwanted characters becomes one hyphen, so " / " turns into "-". A hyphen already
    // in the name is kept and splits the run, so "A - B" gives three in a row. Hyphens at the ends
    // are dropped, as " _x_ " shows. A name with nothing left falls back to a default that depends
    // on the category. An impulse response takes its extension from the address without the query,
    // and gets .wav if that part has no extension or an odd one.
    const Case cases[] {
        { makeModel (123, "Fender Twin / Clean"), "model-123-Fender-Twin-Clean.nam" },
        { makeModel (55, "", "ir", AssetCategory::cab, "https://cdn.example/files/room.aiff?token=x"), "model-55-tone3000-cab.aiff" },
        { makeModel (56, "Room", "ir", AssetCategory::cab, "https://cdn.example/files/abcdefgh"), "model-56-Room.wav" },
        { makeModel (57, "Room", "ir", AssetCategory::cab, "https://cdn.example/files/room.w%2Fv"), "model-57-Room.wav" },
        { makeModel (1, "...."), "model-1-tone3000-model.nam" },
        { makeModel (2, "A - B"), "model-2-A---B.nam" },
        { makeModel (3, "", "nam", AssetCategory::pedal), "model-3-tone3000-pedal.nam" },
        { makeModel (4, " _x_ "), "model-4-_x_.nam" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (store->fileNameForModel (c.model), c.expected);

    // The limit of 96 characters covers the name part alone. With the prefix of 8 and the
    // extension of 4 the whole file name here is 108 long.
    const auto longName = store->fileNameForModel (makeModel (9, juce::String::repeatedString ("a", 200)));
    EXPECT_EQ (longName, "model-9-" + juce::String::repeatedString ("a", 96) + ".nam");
}

TEST_F (LibraryPromotionTest, temporaryDownloadFilesAreNewNamesInTheSessionDownloads)
{
    // The sign of a negative id is kept, which gives two hyphens in a row: "model-" followed by
    // "-12-".
    const auto withId = store->createTemporaryDownloadFile (makeModel (-12, "x"));
    EXPECT_EQ (withId.getParentDirectory(), store->tempSession().downloadsDirectory());
    EXPECT_TRUE (withId.getFileName().startsWith ("model--12-"));
    EXPECT_TRUE (withId.getFileName().endsWith (".tmp"));
    EXPECT_FALSE (withId.exists());

    const auto withoutId = store->createTemporaryDownloadFile (makeModel (0, "x"));
    EXPECT_FALSE (withoutId.getFileName().startsWith ("model--"));
    // Neither file has been created, so the names must differ by themselves and not because one
    // was found on disk.
    EXPECT_NE (withoutId, store->createTemporaryDownloadFile (makeModel (0, "x")));
}

TEST_F (LibraryPromotionTest, anEmptyDownloadFailsAndLeavesTheLibraryAlone)
{
    const auto model = makeModel (123, "Twin");
    const auto file = download (model, "");

    // A download of no bytes must be refused before the library is touched: no entry, no target
    // file and not even an index file, though the download itself is still deleted.
    EXPECT_FALSE (store->promoteDownload (model, file, {}, {}, {}, ModelCollection::favorites));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (store->assets.empty());
    EXPECT_FALSE (favoritesTarget (model).exists());
    EXPECT_FALSE (store->collectionDirectory (ModelCollection::favorites).getChildFile (".tone3000-library.json").exists());
}

TEST_F (LibraryPromotionTest, aPromotedDownloadTakesItsLibraryNameAndEntry)
{
    auto model = makeModel (123, "Twin");
    // With the gear blank, the "amp" expected in the entry cannot come from the model; it agrees
    // with the model's category.
    model.gear = "";
    model.size = "Lite";
    model.architectureVersion = "2";
    model.modelUrl = "https://cdn.example/m.nam";
    const auto file = download (model, "model bytes");

    ASSERT_TRUE (store->promoteDownload (model, file, {}, "twin search", "Twin Tone", ModelCollection::favorites));

    const auto target = favoritesTarget (model);
    EXPECT_EQ (target.loadFileAsString(), "model bytes");
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (siblingsInFlight (target), 0);

    ASSERT_EQ (store->assets.size(), 1u);
    // The search text expected below is made of the tone title, gear, format, category folder,
    // model name, size and architecture version, in that order. The text passed to the promotion,
    // "twin search", does not appear in it.
    const auto& entry = store->assets[0];
    EXPECT_EQ (entry.path, "Amps/model-123-Twin.nam");
    EXPECT_EQ (entry.gear, "amp");
    EXPECT_EQ (entry.sourceType, "tone3000");
    EXPECT_TRUE (entry.supportsLite);
    // The tone's texts are shared by its entries, so the search text is rebuilt from them.
    EXPECT_EQ (entry.searchText, "Twin Tone amp nam Amps Twin Lite 2");
    EXPECT_EQ (entry.toneTitle, "Twin Tone");
    EXPECT_EQ (entry.toneId, 900);

    const auto index = librarytest::readJsonFile (store->collectionDirectory (ModelCollection::favorites).getChildFile (".tone3000-library.json"));
    ASSERT_EQ (index["assets"].size(), 1);
    // Comparing as text lets the check hold whether the id is stored in the JSON as a number or as
    // a string.
    EXPECT_EQ (index["assets"][0]["modelId"].toString(), "123");

    // Promotion into the Favorites collection is no file of the temporary session.
    EXPECT_TRUE (TempSessionStore::manifestArray (librarytest::readJsonFile (store->tempRoot.getChildFile ("manifest.json")), "files").isEmpty());
}

TEST_F (LibraryPromotionTest, aSecondDownloadReplacesTheFileAndKeepsTheCreationTime)
{
    const auto model = makeModel (123, "Twin");
    ASSERT_TRUE (store->promoteDownload (model, download (model, "first"), {}, {}, {}, ModelCollection::favorites));
    // A time of 1000 ms lies far in the past, so an entry that took a new creation time from the
    // clock would show at once.
    store->assets[0].createdAtMilliseconds = 1000;

    ASSERT_TRUE (store->promoteDownload (model, download (model, "second"), {}, {}, {}, ModelCollection::favorites));
    ASSERT_EQ (store->assets.size(), 1u);
    EXPECT_EQ (store->assets[0].createdAtMilliseconds, 1000);
    EXPECT_EQ (favoritesTarget (model).loadFileAsString(), "second");
}

TEST_F (LibraryPromotionTest, aFailedFinalMovePutsTheOldFileBack)
{
    const auto model = makeModel (123, "Twin");
    ASSERT_TRUE (store->promoteDownload (model, download (model, "old"), {}, {}, {}, ModelCollection::favorites));

    // The switch goes on only after one promotion has succeeded, so that there is an old file to
    // set aside and restore.
    LibraryStore::setFailFinalMoveForTesting (true);
    const auto file = download (model, "new");
    EXPECT_FALSE (store->promoteDownload (model, file, {}, {}, {}, ModelCollection::favorites));

    const auto target = favoritesTarget (model);
    EXPECT_EQ (target.loadFileAsString(), "old");
    // Restoring must also clean up: neither the staged new file nor the backup of the old one may
    // stay beside the target.
    EXPECT_EQ (siblingsInFlight (target), 0);
    EXPECT_FALSE (file.exists());
}

TEST_F (LibraryPromotionTest, temporaryPromotionsAreRegisteredWithTheSession)
{
    const auto model = makeModel (5, "Pedal", "nam", AssetCategory::pedal);
    ASSERT_TRUE (store->promoteDownload (model, download (model, "x"), {}, {}, {}, ModelCollection::temporary));

    const auto files = TempSessionStore::manifestArray (librarytest::readJsonFile (store->tempRoot.getChildFile ("manifest.json")), "files");
    ASSERT_EQ (files.size(), 1);
    // Manifest paths are relative to the temp root and use forward slashes. The download's own
    // temporary file is not listed, hence the single element.
    EXPECT_EQ (files[0].toString(), "sessions/" + store->tempSession().getSessionId() + "/Pedals/model-5-Pedal.nam");
}

TEST_F (LibraryPromotionTest, aLaterModelOfAToneBorrowsTheArtworkOfAnEarlierEntry)
{
    const auto art = writeFile (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("art.png"), "png");

    const auto first = makeModel (1, "First");
    ASSERT_TRUE (store->promoteDownload (first, download (first, "a"), art, "s", "Tone", ModelCollection::favorites));
    EXPECT_EQ (store->assets[0].imageCachePath, ".image-cache/art.png");

    const auto second = makeModel (2, "Second");
    // No artwork and no title are passed, so both must come from the first entry, which shares
    // tone 900 but sits in another collection.
    ASSERT_TRUE (store->promoteDownload (second, download (second, "b"), {}, {}, {}, ModelCollection::created));

    const auto& entry = store->assets[1];
    EXPECT_EQ (entry.imageCachePath, ".image-cache/art.png");
    // An entry's image path is relative to its own collection, so the same text names a different
    // file here. The image has to exist in this collection's cache too, or the borrowed path would
    // point at nothing.
    EXPECT_TRUE (store->collectionDirectory (ModelCollection::created).getChildFile (".image-cache/art.png").existsAsFile());
    EXPECT_EQ (entry.toneTitle, "Tone");
}

TEST_F (LibraryPromotionTest, aCategoryFolderLinkedOutOfTheLibraryIsNeverWrittenThrough)
{
    const auto outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("outside");
    outside.createDirectory();
    const auto favorites = store->collectionDirectory (ModelCollection::favorites);
    favorites.createDirectory();
    // In JUCE the object is the link's target and the argument is the place of the link, so
    // Favorites/Amps now leads to the outside folder.
    ASSERT_TRUE (outside.createSymbolicLink (favorites.getChildFile ("Amps"), true));

    const auto model = makeModel (123, "Twin");
    const auto file = download (model, "bytes");
    EXPECT_FALSE (store->promoteDownload (model, file, {}, {}, {}, ModelCollection::favorites));
    // Files and folders are both counted, so a staging copy left behind the link would fail the
    // test as well as a finished model.
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE (file.exists());
}

TEST_F (LibraryPromotionTest, toneArtworkOfTheSessionIsNamedByTheHashOfItsAddress)
{
    Tone tone;
    // With no image address the avatar's is used; once the image address is set below, it takes
    // precedence.
    tone.userAvatarUrl = "https://cdn.example/avatars/u.jpeg";
    const auto file = store->imageCacheFile (tone);
    EXPECT_EQ (file.getParentDirectory(), store->tempSession().sessionDirectory().getChildFile ("image-cache"));
    EXPECT_TRUE (file.getFileName().endsWith (".jpeg"));
    // Only decimal digits are allowed, so a hash printed with a minus sign would fail.
    EXPECT_TRUE (file.getFileNameWithoutExtension().containsOnly ("0123456789"));

    tone.imageUrl = "https://cdn.example/images/artwork";
    EXPECT_TRUE (store->imageCacheFile (tone).getFileName().endsWith ("artwork") == false);
    // The last part of this address has no extension, so the generic .img is used.
    EXPECT_TRUE (store->imageCacheFile (tone).getFileName().endsWith (".img"));

    EXPECT_EQ (store->imageCacheFile (Tone()), juce::File());

    // The cached file is put in place first, because the next check expects the tone to point at
    // an image that is already there.
    writeFile (store->imageCacheFile (tone), "png");
    EXPECT_EQ (store->withCachedImage (tone).localImagePath, store->imageCacheFile (tone));
}

} // namespace
} // namespace librarytest
