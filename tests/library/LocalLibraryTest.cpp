/*
 * Checks how a folder of the user's model files becomes a pack for one browser target, and how
 * paths and targets are translated around it. Each test writes small files into a folder that the
 * fixture empties, builds a pack from it and compares names, order and fields. The target number
 * passed to the builder decides which file kinds join and which category the models get. The
 * bounded builder gives either the whole pack or no value, while the plain one returns its list
 * directly. Links, pipes and devices are included because a listing must end, and must not block,
 * whatever the folder contains.
 */
#include "library/LocalLibrary.h"

#include "support/LibraryTestSupport.h"
#include "PipeWatchdog.h"

#include <gtest/gtest.h>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

using librarytest::writeFile;

class LocalLibraryTest : public ::testing::Test
{
protected:
    // Deletes before creating, so files left by a run that ended before TearDown can't turn up in
    // a listing.
    void SetUp() override
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Keeps the pack's order, so comparing the result with a list checks the sorting as well as
    // the contents.
    static juce::StringArray names (const juce::Array<Model>& pack)
    {
        juce::StringArray result;
        for (const auto& model : pack)
            result.add (model.name);
        return result;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Local Models");
};

TEST_F (LocalLibraryTest, emptyFoldersFilesAndEmptyPathsGiveNoPack)
{
    // Three kinds of root give an empty pack: a folder with nothing in it, a file instead of a
    // folder, even one with a model's extension, and an empty path.
    EXPECT_TRUE (buildLocalPack (folder, 0).isEmpty());
    EXPECT_TRUE (buildLocalPack (writeFile (folder.getChildFile ("a.nam"), "{}"), 0).isEmpty());
    EXPECT_TRUE (buildLocalPack (juce::File(), 0).isEmpty());
}

TEST_F (LocalLibraryTest, packsAreOrderedByRelativePathIgnoringCase)
{
    writeFile (folder.getChildFile ("b.nam"), "{}");
    writeFile (folder.getChildFile ("A.nam"), "{}");
    writeFile (folder.getChildFile ("a/x.nam"), "{}");
    writeFile (folder.getChildFile ("notes.txt"), "x");

    // "A.nam" and "a/x.nam" share their first letter once case is ignored, and '.' (46) sorts
    // before '/' (47), so the file precedes the folder's contents. The text file is no model and
    // is left out.
    EXPECT_EQ (names (buildLocalPack (folder, 0)), juce::StringArray ({ "A.nam", "a/x.nam", "b.nam" }));
}

TEST_F (LocalLibraryTest, impulseResponsesJoinPacksOfThePedalAndCabOnly)
{
    writeFile (folder.getChildFile ("room.wav"), "RIFF");
    writeFile (folder.getChildFile ("amp.nam"), "{}");

    // Target 0 is the amp, which takes no impulse response; targets 1 and 2, the pedal and the
    // cab, do.
    EXPECT_EQ (names (buildLocalPack (folder, 0)), juce::StringArray ({ "amp.nam" }));
    EXPECT_EQ (names (buildLocalPack (folder, 1)), juce::StringArray ({ "amp.nam", "room.wav" }));

    // Here amp.nam sorts first, so index 1 is room.wav. Its category comes from the target the
    // pack was built for.
    const auto cabPack = buildLocalPack (folder, 2);
    ASSERT_EQ (cabPack.size(), 2);
    EXPECT_EQ (cabPack[1].format, "ir");
    EXPECT_EQ (cabPack[1].category, AssetCategory::cab);
}

TEST_F (LocalLibraryTest, listingsStopFiveLevelsDownAndSkipHiddenEntries)
{
    // The file deep.nam lies behind five folders and is still listed; deeper.nam lies behind six
    // and is not. A hidden folder hides what it contains, even a file with an ordinary name.
    writeFile (folder.getChildFile ("1/2/3/4/5/deep.nam"), "{}");
    writeFile (folder.getChildFile ("1/2/3/4/5/6/deeper.nam"), "{}");
    writeFile (folder.getChildFile (".hidden.nam"), "{}");
    writeFile (folder.getChildFile (".secret/inside.nam"), "{}");

    EXPECT_EQ (names (buildLocalPack (folder, 0)), juce::StringArray ({ "1/2/3/4/5/deep.nam" }));
}

TEST_F (LocalLibraryTest, aLoopOfLinksEndsAtTheDepthLimit)
{
    writeFile (folder.getChildFile ("a.nam"), "{}");
    // The link inside the folder points back at the folder, so a walk without a depth limit would
    // not end by itself.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("loop"), true));

    const auto pack = buildLocalPack (folder, 0);
    // The model is found once at the top and once more through each permitted pass of the link:
    // a.nam, loop/a.nam, loop/loop/a.nam and so on, hence one more than the depth.
    EXPECT_EQ (pack.size(), 1 + maximumLocalPackDepth);
    EXPECT_EQ (pack[0].name, "a.nam");
}

TEST_F (LocalLibraryTest, localModelsCarryTheirPathAndSlimmableFlag)
{
    writeFile (folder.getChildFile ("Sub/x.nam"), R"({"architecture": "SlimmableContainer", "config": {}})");
    // A model file that can't be parsed stays in the pack; it only lacks the architecture version
    // and the lite flag.
    writeFile (folder.getChildFile ("Sub/y.nam"), "not json");

    const auto pack = buildLocalPack (folder, 1);
    ASSERT_EQ (pack.size(), 2);
    // The URL is "local:" followed by the path relative to the pack's root, with the subfolder
    // kept. The id is 0, so the path is what identifies the model.
    EXPECT_EQ (pack[0].modelUrl, "local:Sub/x.nam");
    EXPECT_EQ (pack[0].category, AssetCategory::pedal);
    EXPECT_EQ (pack[0].architectureVersion, "2");
    EXPECT_TRUE (pack[0].supportsLite);
    EXPECT_EQ (pack[0].downloadState, ModelDownloadState::downloaded);
    EXPECT_EQ (pack[0].collection, ModelCollection::manual);
    EXPECT_TRUE (pack[0].manual);
    EXPECT_EQ (pack[0].id, 0);
    EXPECT_EQ (pack[0].localFilePath, folder.getChildFile ("Sub/x.nam"));
    EXPECT_FALSE (pack[1].supportsLite);
    EXPECT_EQ (pack[1].architectureVersion, "");
}

TEST_F (LocalLibraryTest, aPackWithinItsLimitsIsTheWholePackAndOnePastThemIsNone)
{
    writeFile (folder.getChildFile ("a.nam"), R"({"architecture": "SlimmableContainer", "config": {}})"); // 52 bytes
    writeFile (folder.getChildFile ("Sub/b.nam"), "{}");
    writeFile (folder.getChildFile ("notes.txt"), "x");
    // Listed: a.nam, notes.txt, Sub and Sub/b.nam; read: 54 bytes of models.

    const auto whole = buildLocalPackWithin (folder, 0, { 4, 54 });
    ASSERT_TRUE (whole.has_value());
    // Ignoring case matters here: by character codes 'S' (83) would sort before 'a' (97) and put
    // the subfolder first.
    EXPECT_EQ (names (*whole), juce::StringArray ({ "a.nam", "Sub/b.nam" }));
    EXPECT_TRUE (whole->getReference (0).supportsLite);

    // Each call lowers one limit by one: 3 entries where 4 are listed, then 53 bytes where 54 are
    // read. The text file counts as an entry but not towards the bytes. Going over gives no value,
    // not a shortened pack.
    EXPECT_FALSE (buildLocalPackWithin (folder, 0, { 3, 54 }).has_value());
    EXPECT_FALSE (buildLocalPackWithin (folder, 0, { 4, 53 }).has_value());
}

TEST_F (LocalLibraryTest, pipesAndDevicesNamedLikeModelsAreNeverReadAndALinkToAModelIs)
{
    const auto slimmable = R"({"architecture": "SlimmableContainer", "config": {}})";
    writeFile (folder.getChildFile ("a.nam"), slimmable);
    ASSERT_TRUE (folder.getChildFile ("a.nam").createSymbolicLink (folder.getChildFile ("linked.nam"), true));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("endless.nam"), true));
    // Opening a pipe for reading normally blocks until something opens it for writing, so a
    // builder that tried would hang the test without the watchdog.
    const pipewatchdog::PipeWatchdog pipe (folder.getChildFile ("pipe.nam"));
    ASSERT_TRUE (pipe.wasMade());

    // Both roads: the pack a user picks and the pack a saved state names. Neither waits on
    // the pipe nor reads the device; their entries stay in the pack as unreadable models
    // do, not slimmable.
    const auto picked = buildLocalPack (folder, 0);
    const auto restored = buildLocalPackWithin (folder, 0, restoredLocalPackLimits);
    // Asked after both packs are built, so one check covers both roads.
    EXPECT_FALSE (pipe.hadToRelease()) << "the pack builder waited on the pipe";
    ASSERT_TRUE (restored.has_value());

    for (const auto& pack : { picked, *restored })
    {
        EXPECT_EQ (names (pack), juce::StringArray ({ "a.nam", "endless.nam", "linked.nam", "pipe.nam" }));
        ASSERT_EQ (pack.size(), 4);
        // By name, indexes 0 and 2 are the model and the link to it, and 1 and 3 are the device
        // and the pipe.
        EXPECT_TRUE (pack[0].supportsLite);
        EXPECT_FALSE (pack[1].supportsLite);
        EXPECT_TRUE (pack[2].supportsLite);
        EXPECT_FALSE (pack[3].supportsLite);
    }
}

TEST_F (LocalLibraryTest, relativePathsStayBelowTheirRoot)
{
    EXPECT_EQ (relativePathFromRoot (folder, folder), "");
    EXPECT_EQ (relativePathFromRoot (folder, folder.getChildFile ("Sub/x.nam")), "Sub/x.nam");
    EXPECT_EQ (relativePathFromRoot (juce::File(), folder), "");

    EXPECT_EQ (resolveRelativePath (folder, "Sub/x.nam"), folder.getChildFile ("Sub/x.nam"));
    EXPECT_EQ (resolveRelativePath (folder, ""), juce::File());
    EXPECT_EQ (resolveRelativePath (juce::File(), "x.nam"), juce::File());
    EXPECT_EQ (resolveRelativePath (folder, "/etc/passwd"), juce::File());
    // Going into Sub and up twice ends one level above the root, so the path is refused even
    // though it starts inside.
    EXPECT_EQ (resolveRelativePath (folder, "Sub/../../x.nam"), juce::File());
    // On POSIX systems JUCE treats a leading '~' as an absolute path to the home directory, so it
    // would leave the root just as "/etc/passwd" does.
    EXPECT_EQ (resolveRelativePath (folder, "~/x.nam"), juce::File());
}

TEST_F (LocalLibraryTest, supportedFilesAndTargetSlots)
{
    // The upper-case extension shows that case is ignored when a file's kind is decided.
    const auto wav = writeFile (folder.getChildFile ("r.WAV"), "RIFF");
    EXPECT_FALSE (isSupportedLocalAssetFile (wav, 0));
    EXPECT_TRUE (isSupportedLocalAssetFile (wav, 2));
    EXPECT_FALSE (isSupportedLocalAssetFile (folder, 1));

    EXPECT_EQ (slotForLocalTarget (0), LoadedAssetSlot::amp);
    EXPECT_EQ (slotForLocalTarget (1), LoadedAssetSlot::pedal);
    EXPECT_EQ (slotForLocalTarget (2), LoadedAssetSlot::cab);
    EXPECT_EQ (slotForLocalTarget (7), LoadedAssetSlot::amp);
    EXPECT_EQ (localTargetForSlot (LoadedAssetSlot::pedal), 1);
    EXPECT_EQ (localTargetForSlot (LoadedAssetSlot::cab), 2);
    EXPECT_EQ (localTargetForSlot ((LoadedAssetSlot) 3), 0);
}

} // namespace
} // namespace librarytest
