/*
 * Exercises the pieces beneath the slots without a controller: classifying gear words, recognising
 * slimmable data, naming assets, caching file inspections, scaling artwork and writing metadata to
 * a state tree. The gear reader searches parsed JSON for such words, and the inspection cache is
 * handed to the summary function so that repeated summaries need not reread files. Tests that need
 * files write them below the user's home directory, and the one that needs a library clears the
 * program data before constructing it.
 */
#include "library/LibraryStore.h"
#include "library/slots/FileInspectionCache.h"
#include "library/slots/LoadedAssetRecords.h"
#include "library/slots/NamFileInspection.h"
#include "library/slots/SlotStateProperties.h"

#include "support/LibraryTestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

TEST (LoadedAssetRecordsTest, gearWordsAreComparedWhole)
{
    // Case, outer spaces and the separator do not matter, but the whole phrase has to match: "amp
    // head" contains "amp" and still counts as nothing.
    const std::pair<const char*, NamGearClass> cases[] {
        { "  AMP/CAB ", NamGearClass::fullRig }, { "full rig", NamGearClass::fullRig }, { "Amp+Cab", NamGearClass::fullRig },
        { "amp head", NamGearClass::none },      { "Amplifier", NamGearClass::amp },    { "", NamGearClass::none },
    };

    for (const auto& [word, expected] : cases)
        EXPECT_EQ (classifyGearWords (word), expected) << word;
}

TEST (LoadedAssetRecordsTest, aFullRigWordAnywhereButTheWeightsWins)
{
    EXPECT_EQ (readNamGearMetadata (juce::JSON::parse (R"({"metadata": {"gear_type": "Amp", "nested": {"gear": "Full Rig"}}})")),
               NamGearClass::fullRig);
    // The search goes through arrays as well as objects, and the full-rig word found there beats
    // the plain "Amp" above it.
    EXPECT_EQ (readNamGearMetadata (juce::JSON::parse (R"({"gear_type": "Amp", "list": [{"category": "amp-cab"}]})")),
               NamGearClass::fullRig);
    EXPECT_EQ (readNamGearMetadata (juce::JSON::parse (R"({"weights": [{"gear": "full-rig"}], "gear": "amp"})")), NamGearClass::amp);
    // The weights are skipped because of their key, not because they are an array: as an object
    // they are ignored too, which leaves no gear at all.
    EXPECT_EQ (readNamGearMetadata (juce::JSON::parse (R"({"weights": {"gear": "full-rig"}})")), NamGearClass::none);
}

TEST (LoadedAssetRecordsTest, slimmableDataIsRecognisedFromItsBytes)
{
    const juce::String slim = R"({"architecture": "SlimmableContainer"})";
    EXPECT_TRUE (isSlimmableModelData (slim.toRawUTF8(), slim.getNumBytesAsUTF8()));
    EXPECT_FALSE (isSlimmableModelData (nullptr, 0));
    // A hundred thousand unclosed brackets would cost a recursive parser one level of stack each.
    // The check has to answer false without running out of stack.
    const juce::String deep = juce::String::repeatedString ("[", 100000);
    EXPECT_FALSE (isSlimmableModelData (deep.toRawUTF8(), deep.getNumBytesAsUTF8()));
}

TEST (LoadedAssetRecordsTest, displayNamesLoseOnlyTheirLastExtension)
{
    // This must come before the store is constructed, so that it does not start with what an
    // earlier test saved.
    librarytest::clearProgramData();
    LibraryStore library;
    FileInspectionCache inspections;
    // Only the file name is filled in, so the display name can come from nowhere else, and the
    // category is the one passed by the caller.
    auto summarize = [&] (const juce::String& fileName)
    {
        LoadedAssetSummary labels;
        labels.fileName = fileName;
        return LoadedAssetRecords::summarizeLoadedAsset (labels, library, {}, AssetCategory::cab, inspections);
    };

    // Cutting at the only dot would leave an empty name, so a name that starts with its only dot
    // is kept whole.
    EXPECT_EQ (summarize (".hidden").displayName, ".hidden");
    EXPECT_EQ (summarize ("a.b.nam").displayName, "a.b");
    EXPECT_EQ (summarize ("a.b.nam").category, AssetCategory::cab);
}

TEST (LoadedAssetRecordsTest, aSlotsFilesAreReadOnceUntilTheyChange)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("inspected");
    const auto slim = librarytest::writeFile (folder.getChildFile ("slim.nam"), R"({"architecture": "SlimmableContainer"})");
    const auto plain = librarytest::writeFile (folder.getChildFile ("plain.nam"), R"({"architecture": "WaveNet"})");
    const auto artwork = folder.getChildFile ("art.png");
    {
        // The inner scope destroys the stream, which flushes and closes the PNG before the cache
        // reads it.
        juce::Image image (juce::Image::RGB, 8, 4, true);
        juce::FileOutputStream stream (artwork);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    FileInspectionCache inspections;
    for (int pass = 0; pass < 3; ++pass)
    {
        EXPECT_TRUE (inspections.isSlimmableModelFile (slim));
        EXPECT_FALSE (inspections.isSlimmableModelFile (plain));
        EXPECT_EQ (juce::ImageFileFormat::loadFrom (inspections.artworkPng (artwork).getData(), inspections.artworkPng (artwork).getSize()).getWidth(), 8);
    }
    // Three passes make twelve queries, two of them for the artwork in each pass, but each of the
    // three files is read once.
    EXPECT_EQ (inspections.getFileReadsForTesting(), 3);

    // Rewritten with the same size, a file is read again: its time changed.
    librarytest::writeFile (slim, R"({"architecture": "WaveNetXXXXXXXXXXX"})");
    // "SlimmableContainer" and its replacement are both 18 characters, so the size gives nothing
    // away. The time is moved a day ahead because a quick rewrite could otherwise keep the same
    // timestamp.
    slim.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::days (1));
    EXPECT_EQ (slim.getSize(), juce::String (R"({"architecture": "SlimmableContainer"})").length());
    EXPECT_FALSE (inspections.isSlimmableModelFile (slim));
    EXPECT_EQ (inspections.getFileReadsForTesting(), 4);

    // No file, or one that is not ".nam", is never read.
    EXPECT_FALSE (inspections.isSlimmableModelFile (folder.getChildFile ("gone.nam")));
    EXPECT_FALSE (inspections.isSlimmableModelFile (librarytest::writeFile (folder.getChildFile ("slim.txt"), R"({"architecture": "SlimmableContainer"})")));
    EXPECT_TRUE (inspections.artworkPng ({}).isEmpty());
    EXPECT_EQ (inspections.getFileReadsForTesting(), 4);
}

TEST (LoadedAssetRecordsTest, artworkIsScaledToAtMost512PixelsNeverToNothing)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("art");
    folder.createDirectory();

    const auto write = [&folder] (int width, int height)
    {
        const auto file = folder.getChildFile (juce::String (width) + "x" + juce::String (height) + ".png");
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
        // The stream closes when the lambda returns, so the caller gets a file that is completely
        // written.
        return file;
    };

    // The longer side is limited to 512: 1024x300 is halved to 512x150. For 4000x2 the factor is
    // 0.128, which would give a height of 0.256, so it is held at 1. An image already small
    // enough, 300x200, is not enlarged.
    const std::tuple<int, int, int, int> cases[] { { 1024, 300, 512, 150 }, { 4000, 2, 512, 1 }, { 300, 200, 300, 200 } };

    for (const auto& [width, height, expectedWidth, expectedHeight] : cases)
    {
        const auto bytes = LoadedAssetRecords::loadArtworkPngData (write (width, height));
        const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        EXPECT_EQ (image.getWidth(), expectedWidth);
        EXPECT_EQ (image.getHeight(), expectedHeight);
    }

    // A file that does not decode as an image gives empty data, just as no file does.
    EXPECT_TRUE (LoadedAssetRecords::loadArtworkPngData (librarytest::writeFile (folder.getChildFile ("no.png"), "text")).isEmpty());
    EXPECT_TRUE (LoadedAssetRecords::loadArtworkPngData ({}).isEmpty());
}

TEST (LoadedAssetRecordsTest, metadataJsonWritesEveryKey)
{
    LoadedAssetInfo info;
    info.hasTone = true;
    info.hasModel = true;
    // This is 2^53 + 1, the first whole number a double cannot hold. Passing through one would
    // turn it into 9007199254740992.
    info.model.id = 9007199254740993;
    // A value outside the named categories must still be written as a usable word, and "amp" is
    // the fallback.
    info.model.category = (AssetCategory) 42;

    juce::ValueTree tree ("Tone3000Browser");
    SlotStateProperties::toneAndModelToJson (tree, info, "currentNamToneMetadataJson", "currentNamModelMetadataJson");

    const auto tone = juce::JSON::parse (tree["currentNamToneMetadataJson"].toString());
    EXPECT_EQ (tone["id"].toString(), "0");
    EXPECT_TRUE (tone["makes"].isArray());
    // The tone was left at its defaults, so the count shows that empty fields are written too
    // instead of being dropped.
    EXPECT_EQ (tone.getDynamicObject()->getProperties().size(), 25);

    const auto model = juce::JSON::parse (tree["currentNamModelMetadataJson"].toString());
    EXPECT_EQ (model["id"].toString(), "9007199254740993");
    EXPECT_EQ (model["category"].toString(), "amp");
    EXPECT_EQ (model["collection"].toString(), "temporary");
    EXPECT_TRUE (tree["currentNamToneMetadataJson"].toString().containsChar ('\n'));
}

} // namespace
} // namespace librarytest
