/*
 * Checks how a LibraryStore comes by its assets and how it writes them back. Constructing a store
 * reads the index files of the collections and then scans the folders for files that no entry
 * accounts for, so the tests plant files and index text first and look at the assets afterwards.
 * If the scan added something, the indexes are written again. Other tests hold the entry-by-entry
 * reader and the streaming writer against JUCE's JSON code, which serves as the reference. The
 * disk is the state that stores share, so it is cleared before each test.
 */
#include "library/LibraryFiles.h"
#include "library/LibraryIndexJson.h"
#include "library/LibraryIndexText.h"
#include "library/LibraryStore.h"
#include "library/StoragePaths.h"
#include "service/BoundedJson.h"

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

// Gives each test an emptied library and the means to plant index files in it. The folder members
// are only paths, set before SetUp runs, so clearing the data does not make them stale. Tests must
// create the files and folders they need.
class LibraryIndexTest : public ::testing::Test
{
protected:
    void SetUp() override { librarytest::clearProgramData(); }

    const juce::File root = StoragePaths::permanentLibraryRootDirectory();
    const juce::File favorites = root.getChildFile ("Favorites");
    const juce::File created = root.getChildFile ("Created");
    const juce::File manual = root.getChildFile ("Manual");

    static juce::File indexOf (const juce::File& folder) { return folder.getChildFile (".tone3000-library.json"); }

    // A void version leaves the key out altogether, which makes an index without a version; the
    // default is the version that the store itself writes.
    static void writeIndexFile (const juce::File& folder, juce::Array<juce::var> entries, juce::var version = 2)
    {
        auto rootObject = object ({ { "assets", entries } });
        if (! version.isVoid())
            rootObject.getDynamicObject()->setProperty ("version", version);
        writeFile (indexOf (folder), juce::JSON::toString (rootObject));
    }

    // Returns the first asset with this relative path, whatever its collection, so two collections
    // holding the same path cannot be told apart here. The pointer leads into the store's list and
    // is good only while that list is unchanged.
    static const LibraryAsset* find (const LibraryStore& store, const juce::String& path)
    {
        for (const auto& asset : store.assets)
            if (asset.path == path)
                return &asset;
        return nullptr;
    }

    // Indexing a var that is no object, or one without the key, gives a void var. A test that
    // needs to know that the list is there must therefore check isArray, since the size alone is 0
    // in both cases.
    static juce::var indexAssets (const juce::File& folder) { return librarytest::readJsonFile (indexOf (folder))["assets"]; }
};

TEST_F (LibraryIndexTest, entriesAreReadIntoTheCollectionTheyName)
{
    writeFile (favorites.getChildFile ("Amps/fav.nam"), "{}");
    writeFile (created.getChildFile ("Amps/own.nam"), "{}");
    writeFile (manual.getChildFile ("Cabs/room.wav"), "RIFF");
    writeFile (manual.getChildFile ("Cabs/amp-ir.wav"), "RIFF");
    writeFile (created.getChildFile ("Amps/rig.nam"), "{}");

    // This index lies in the Created folder. Its first entry names another collection and goes
    // there, while the second names none and takes the collection of the folder.
    writeIndexFile (created, {
        object ({ { "collection", "favorite" }, { "path", "Amps/fav.nam" }, { "format", "nam" }, { "category", "amp" } }),
        object ({ { "path", "Amps/own.nam" }, { "format", "nam" }, { "category", "amp" } }),
        object ({ { "path", "Amps/rig.nam" }, { "format", "nam" }, { "gear", "full-rig" }, { "sourceType", "tone3000" }, { "category", "pedal" } }),
    }, juce::var());

    // A metadata-only entry stands for a tone without a file, so it needs a tone id: the one with
    // id 5 stays and the one with id 0 goes. The bare 42 is no object and is skipped without
    // spoiling the other entries.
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
    // The gear "full-rig" of a tone3000 entry decides the category, over the "pedal" that the
    // entry states.
    EXPECT_EQ (find (store, "Amps/rig.nam")->category, AssetCategory::ampCabCombo);
    EXPECT_EQ (find (store, "Cabs/room.wav")->collection, ModelCollection::manual);

    // The amp impulse response is dropped from the index, and the scan then finds its
    // file in the Cabs folder as a cab of its own.
    const auto* rescanned = find (store, "Cabs/amp-ir.wav");
    ASSERT_NE (rescanned, nullptr);
    EXPECT_EQ (rescanned->category, AssetCategory::cab);
    // A negative id marks one made up by the scan, as the file's name carries no number.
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
    // The session folder is known only from a live store. This one stays alive to the end of the
    // test, so the second store is built while the session is still in use.
    auto first = std::make_unique<LibraryStore>();
    const auto sessionFolder = first->collectionDirectory (ModelCollection::temporary);
    writeFile (sessionFolder.getChildFile ("Amps/t.nam"), "{}");

    // The entry stands in the Favorites index, but its path is resolved against the collection
    // that it names. Favorites itself has no such file.
    writeIndexFile (favorites, { object ({ { "collection", "temporary" }, { "path", "Amps/t.nam" }, { "format", "nam" } }) });

    LibraryStore second; // joins the first one's session
    ASSERT_NE (find (second, "Amps/t.nam"), nullptr);
    EXPECT_EQ (find (second, "Amps/t.nam")->collection, ModelCollection::temporary);
}

TEST_F (LibraryIndexTest, hostilePathsInAnIndexAreDropped)
{
    const auto outside = writeFile (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("outside.nam"), "{}");
    writeFile (favorites.getChildFile ("Amps/ok.nam"), "{}");

    // The forms are an absolute path, parent steps at the start, parent steps behind a valid
    // folder name, a home shortcut and parent steps with backslashes.
    const juce::String hostile[] { outside.getFullPathName(), "../../../../outside.nam", "Amps/../../../../../outside.nam",
                                   "~/outside.nam", "Amps\\..\\..\\outside.nam" };

    juce::Array<juce::var> entries;
    // Apart from the path, these entries are as well formed as the good one below, so the path
    // alone can be the reason for dropping them.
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
    // Reading an index drops such a path, so the asset is made by hand and given to the removal
    // directly; this shows that the removal checks the path itself.
    planted.collection = ModelCollection::favorites;
    planted.toneId = 9;
    planted.path = "../../../../outside.nam";
    bool removed = false;
    // The return value tells whether the entry may go, and the flag whether a file was deleted.
    // Here nothing is deleted, yet the entry may go.
    EXPECT_TRUE (store.removeToneFilesIfMatching (ModelCollection::favorites, 9, removed, planted));
    EXPECT_TRUE (outside.existsAsFile());

    // A plain path through a folder linked out of the library: readable, never deleted, so
    // its entry is kept.
    const auto elsewhere = outside.getParentDirectory().getChildFile ("elsewhere");
    const auto kept = writeFile (elsewhere.getChildFile ("kept.nam"), "{}");
    // The link appears inside Amps and points to the outside folder. The path through it has no
    // parent steps, so its text looks like any other path of the library; only resolving the link
    // shows that the file lies elsewhere.
    ASSERT_TRUE (elsewhere.createSymbolicLink (favorites.getChildFile ("Amps/linked"), true));
    planted.path = "Amps/linked/kept.nam";
    EXPECT_FALSE (store.removeToneFilesIfMatching (ModelCollection::favorites, 9, removed, planted));
    EXPECT_TRUE (kept.existsAsFile());

    // A file the collection holds goes, and so does its entry.
    writeFile (favorites.getChildFile ("Amps/mine.nam"), "{}");
    // This file was written after the store was built, so the store has no asset for it. The
    // removal works from the path of the asset it is given.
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
    // Four files give three assets: the .wav in Cabs is taken as an impulse response, but the one
    // in Amps is not added.
    ASSERT_EQ (store.assets.size(), 3u);

    const auto* room = find (store, "Cabs/room.wav");
    ASSERT_NE (room, nullptr);
    EXPECT_EQ (room->format, "ir");
    EXPECT_EQ (room->gear, "cab");
    EXPECT_EQ (room->sourceType, "manual");
    EXPECT_LT (room->modelId, 0);
    // Without a number in the name, one made-up negative id serves as both model id and tone id.
    EXPECT_EQ (room->toneId, room->modelId);
    EXPECT_EQ (room->searchText, "room room Cabs");

    const auto* numbered = find (store, "Amps/sub/model-123-abc.nam");
    ASSERT_NE (numbered, nullptr);
    // The name "model-123-abc" splits into the model id 123 and the display name "abc". The tone
    // is unknown, so its id is the negated model id, -123.
    EXPECT_EQ (numbered->modelId, 123);
    EXPECT_EQ (numbered->toneId, -123);
    EXPECT_EQ (numbered->displayName, "abc");

    // Underscores and hyphens in the name become spaces.
    EXPECT_EQ (find (store, "Amps/My_Amp-Clean.nam")->displayName, "My Amp Clean");

    // Written because the scan added entries: every collection, the empty ones too.
    EXPECT_EQ (indexAssets (manual).size(), 3);
    EXPECT_TRUE (indexAssets (favorites).isArray());
    EXPECT_EQ (indexAssets (favorites).size(), 0);
    EXPECT_EQ (librarytest::readJsonFile (indexOf (created))["version"], juce::var (2));
}

// The scan matches each file against the entries through a lookup built once; what it
// counts as known is unchanged: the same file, or an entry of the file's folder with the
// id in the file's name, also one the same scan has just added.
TEST_F (LibraryIndexTest, aScanKnowsAFileByItsPathOrByItsIdInItsFolder)
{
    writeFile (favorites.getChildFile ("Amps/model-7-Renamed.nam"), "{}");   // id 7 of an entry in this folder
    writeFile (favorites.getChildFile ("Amps/listed.nam"), "{}");            // the entry's own file
    writeFile (favorites.getChildFile ("Pedals/model-7-Elsewhere.nam"), "{}"); // id 7, another folder: new
    writeFile (favorites.getChildFile ("Amps/model-9-First.nam"), "{}");     // two new files with one id:
    writeFile (favorites.getChildFile ("Amps/model-9-Second.nam"), "{}");    // the second is known by the first
    writeFile (favorites.getChildFile ("Amps/metadata.nam"), "{}");          // named only by a metadata-only entry: new
    writeFile (favorites.getChildFile ("Amps/model-0-Zero.nam"), "{}");      // id 0 matches no entry without an id

    // The first entry owns id 7 in Amps, so model-7-Renamed.nam is taken for the same model even
    // though the entry's path names a different file.
    writeIndexFile (favorites, {
        object ({ { "path", "Amps/original.nam" }, { "modelId", 7 }, { "format", "nam" }, { "sourceType", "tone3000" }, { "gear", "amp" } }),
        object ({ { "path", "Amps/listed.nam" }, { "format", "nam" }, { "category", "amp" } }),
        object ({ { "path", "Amps/metadata.nam" }, { "metadataOnly", true }, { "toneId", 3 }, { "format", "nam" }, { "sourceType", "tone3000" },
                  { "gear", "amp" } }),
    });
    writeFile (favorites.getChildFile ("Amps/original.nam"), "{}");

    LibraryStore store;
    juce::StringArray paths;
    // The suffix keeps the metadata-only entry apart from the scanned file, as both have the path
    // Amps/metadata.nam.
    for (const auto& asset : store.assets)
        paths.add (asset.path + (asset.metadataOnly ? " (metadata)" : ""));
    paths.sort (false);

    const juce::StringArray expected { "Amps/listed.nam", "Amps/metadata.nam", "Amps/metadata.nam (metadata)", "Amps/model-0-Zero.nam",
                                       "Amps/original.nam", "Pedals/model-7-Elsewhere.nam" };
    // Three entries come from the index. The scan adds four files: metadata.nam, model-0-Zero.nam,
    // the pedal with id 7 and one of the two with id 9, which makes seven.
    EXPECT_EQ (store.assets.size(), 7u) << paths.joinIntoString (", ");
    for (const auto& path : expected)
        EXPECT_TRUE (paths.contains (path)) << path;
    // The order in which a folder lists its files is not fixed, so either of the two may come
    // first and be added; the sum of the two answers must be exactly 1.
    EXPECT_EQ (paths.contains ("Amps/model-9-First.nam") + paths.contains ("Amps/model-9-Second.nam"), 1) << paths.joinIntoString (", ");
    EXPECT_FALSE (paths.contains ("Amps/model-7-Renamed.nam"));
}

// Indexes are read entry by entry; the file as a whole is still taken or refused as the
// framework's JSON parser would take or refuse it.
TEST_F (LibraryIndexTest, anIndexIsReadAsTheJsonParserReadsItOrNotAtAll)
{
    writeFile (favorites.getChildFile ("Amps/a.nam"), "{}");
    writeFile (favorites.getChildFile ("Amps/b.nam"), "{}");
    const juce::String a = R"({"path": "Amps/a.nam", "format": "nam", "category": "amp"})";
    const juce::String b = R"({"path": "Amps/b.nam", "format": "nam", "category": "amp"})";

    // The number is the count of objects in the "assets" list that finally holds. In the second
    // case the elements are 1, "x", an array, null and an object, so it is 1. In the third the
    // later key replaces the earlier one, which gives 2 and not 3. An error anywhere makes it 0,
    // even behind entries that were already read.
    const struct
    {
        const char* name;
        juce::String text;
        int entries;
    } cases[] = {
        { "both entries", "{\"version\": 2, \"assets\": [" + a + ", " + b + "]}", 2 },
        { "other elements are skipped", "{\"assets\": [1, \"x\", [" + b + "], null, " + a + "]}", 1 },
        { "the last of two assets keys", "{\"assets\": [" + a + "], \"assets\": [" + b + ", " + a + "]}", 2 },
        { "an escaped key", "{\"\\u0061ssets\": [" + a + "]}", 1 },
        { "a single-quoted key inside an element", "{\"assets\": [" + a + ", {'x': 1}], }", 0 },
        { "a trailing comma and a single-quoted value", "{\"assets\": [{\"path\": 'Amps/a.nam', \"format\": \"nam\"},], \"v\": 'x',}", 1 },
        { "text after the root", "{\"assets\": [" + a + "]} and more", 1 },
        { "a syntax error after the entries", "{\"assets\": [" + a + ", " + b + "], \"version\": 2 3}", 0 },
        { "a syntax error inside an entry", "{\"assets\": [" + a + ", {\"path\": \"Amps/b.nam\" \"format\": \"nam\"}]}", 0 },
        { "an element missing between commas", "{\"assets\": [" + a + ", , " + b + "]}", 0 },
        { "a bad escape in another value", "{\"assets\": [" + a + "], \"note\": \"\\u12\"}", 0 },
        { "a single-quoted key", "{'assets': [" + a + "]}", 0 },
        { "an empty key", "{\"\": 1, \"assets\": [" + a + "]}", 0 },
        { "cut short", "{\"assets\": [" + a + ", " + b, 0 },
        { "an array at the root", "[" + a + "]", 0 },
        { "assets that are an object", "{\"assets\": " + a + "}", 0 },
        { "nested deeper than the bound", "{\"assets\": [" + a + "], \"deep\": " + juce::String::repeatedString ("[", 70)
                                               + juce::String::repeatedString ("]", 70) + "}", 0 },
        { "an empty file", "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written anew in each pass, because a store whose scan added a file has replaced the text
        // of the pass before with an index of its own.
        writeFile (indexOf (favorites), c.text);

        // How many entries the whole text held when it was read as one tree.
        int wholeText = 0;
        const auto parsed = parseJsonWithNestingLimit (c.text);
        if (auto* list = parsed["assets"].getArray())
            for (const auto& element : *list)
                wholeText += element.getDynamicObject() != nullptr ? 1 : 0;
        // Holds the table itself against the reference parser, so a wrong number in the table
        // shows up apart from a wrong reading by the store.
        EXPECT_EQ (wholeText, c.entries);

        LibraryStore store;
        // The planted entries have no source type, while files added by the scan have one; that
        // tells the two origins apart.
        int fromIndex = 0;
        for (const auto& asset : store.assets)
            fromIndex += asset.sourceType.isEmpty() ? 1 : 0;
        EXPECT_EQ (fromIndex, c.entries);
        // Files no entry names are added by the scan, so both are always there once.
        EXPECT_EQ (store.assets.size(), 2u);
    }
}

// A value with its kind, so that an int and a 64-bit int of the same number differ.
juce::String describe (const juce::var& value)
{
    // Nested values are described in turn and properties stay in their stored order, so a
    // different order counts as a difference. For example, {"a": 1, "b": ["x"]} becomes
    // "{a=i:1;b=[s:x,];}".
    if (auto* object = value.getDynamicObject())
    {
        juce::String text = "{";
        for (const auto& property : object->getProperties())
            text << property.name.toString() << "=" << describe (property.value) << ";";
        return text + "}";
    }
    if (auto* array = value.getArray())
    {
        juce::String text = "[";
        for (const auto& element : *array)
            text << describe (element) << ",";
        return text + "]";
    }
    if (value.isVoid())
        return "null";
    // The letter keeps equal numbers of different kinds apart: 5 reads as "i:5" when it is an int
    // and as "l:5" when it is a 64-bit int.
    const char* kind = value.isString() ? "s" : value.isInt() ? "i" : value.isInt64() ? "l" : value.isDouble() ? "d" : value.isBool() ? "b" : "?";
    return juce::String (kind) + ":" + value.toString();
}

// Each element read on its own, quickly where it is plain, is what the checked reading and
// JUCE's parser make of it, kind for kind; an element they refuse refuses the file.
TEST (LibraryIndexText, eachElementIsWhatTheJsonParserMakesOfIt)
{
    // A mix of plain elements, odd ones and broken ones, with numbers on both sides of the 32-bit
    // limits. The list does not say which are accepted; JUCE's parser decides that in each pass.
    const char* elements[] = {
        R"({"path": "Amps/a.nam", "toneId": 12, "supportsLite": false, "makes": ["A", "B"], "tags": []})",
        R"({ "a" : "x" , "b":1,"c" :true ,"d": null , })",
        R"({})",
        "{\"a\": \"tab\tand\nnewline\", \"b\": \"Gr\\u00fcn \\\"q\\\" \\\\ \\/\", \"c\": 'single', \"d\": \"\xc3\xa9 and \xf0\x9f\x8e\xb8\"}",
        R"({"\u0061": 1, "a\"b": 2})",
        R"({"a": 2147483647, "b": 2147483648, "c": -2147483648, "d": -2147483649, "e": 999999999999999999, "f": 1234567890123456789})",
        R"({"a": 1.5, "b": -0.25e3, "c": 1E2, "d": 007, "e": -  5, "f": 0})",
        R"({"a": [1, "x", [2], {"b": 3}], "b": ["x", ], "c": [ ], "d": ["\n"]})",
        R"({"a": {"b": {"c": "d"}}, "a": "again"})",
        R"({"a": true, "b": false, "c": null})",
        R"({"a": truex})",
        R"({"a": "x" "b": 1})",
        R"({"a": 1,, "b": 2})",
        R"({"": 1})",
        R"({'a': 1})",
        R"({"a": 12x})",
        R"({"a": -x, "b": 2})",
        R"({"a": 1.2.3})",
        R"({"a": [1 2]})",
        R"({"a": [,]})",
        R"({"a": "\u12"})",
        R"({"a": "x"} )",
    };

    for (const auto* element : elements)
    {
        SCOPED_TRACE (element);
        // As the whole index was once read: the checked text, then JUCE's parser.
        const auto expected = parseJsonWithNestingLimit ("[" + juce::String::fromUTF8 (element) + "]");
        const bool parses = expected.isArray();

        const auto text = juce::String ("{\"assets\": [") + juce::String::fromUTF8 (element) + "]}";
        // The byte count leaves out the closing zero, so the reader has to stop by the size and
        // cannot rely on a terminator.
        juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        juce::Array<juce::var> taken;
        // Entries are handed over one at a time, before the rest of the text has been checked, so
        // the caller also supplies a way to drop what it has taken. What was collected counts only
        // if the call returns true.
        const bool read = LibraryIndexText::readEntries (bytes, [&] (const juce::var& entry) { taken.add (entry); }, [&] { taken.clear(); });

        EXPECT_EQ (read, parses);
        if (parses && read)
        {
            ASSERT_EQ (taken.size(), 1);
            EXPECT_EQ (describe (taken[0]), describe (expected[0]));
        }
    }
}

// Writing streams entry after entry; the file is byte for byte what the whole index
// written as one tree gave.
TEST_F (LibraryIndexTest, aWrittenIndexIsTheTextOfTheWholeTreeOnOneLine)
{
    writeFile (manual.getChildFile ("Amps/model-12-Crunch.nam"), "{}");
    writeFile (manual.getChildFile ("Cabs/Room \"Big\" \u00e9.wav"), "RIFF");
    LibraryStore store;
    // Both files are in Manual, so the list of all assets is also the content of that one index,
    // in the same order. The expected text below relies on this.
    ASSERT_EQ (store.assets.size(), 2u);
    // The values set here need care in writing: a line break inside a string, an empty string, an
    // empty list, characters beyond ASCII, quotes, a backslash, a tab and the smallest 64-bit id.
    store.assets[0].makes = { "Mar\nshall", "" };
    store.assets[0].tags = {};
    store.assets[1].toneDescription = juce::String::fromUTF8 ("Gr\xc3\xbcn \xf0\x9f\x8e\xb8 \"quoted\" \\ tab\t");
    store.assets[1].modelId = std::numeric_limits<std::int64_t>::min();
    // Changing the assets directly does not touch the disk, so the index has to be written
    // explicitly.
    store.writeIndex (ModelCollection::manual);

    juce::Array<juce::var> entries;
    for (const auto& asset : store.assets)
        entries.add (LibraryIndexJson::toJson (asset));
    // The second argument asks for a single line and the third limits doubles to 15 decimal
    // places; both must match what the streaming writer does.
    const auto expected = juce::JSON::toString (LibraryIndexJson::indexRoot (entries), true, 15);
    EXPECT_EQ (indexOf (manual).loadFileAsString(), expected);

    // Without assets the file must still hold a complete root with an empty list, and nothing of
    // the longer text before may remain.
    store.assets.clear();
    store.writeIndex (ModelCollection::manual);
    EXPECT_EQ (indexOf (manual).loadFileAsString(), juce::JSON::toString (LibraryIndexJson::indexRoot ({}), true, 15));
}

TEST_F (LibraryIndexTest, aStartWithNothingNewWritesNoIndex)
{
    writeFile (manual.getChildFile ("Amps/a.nam"), "{}");
    {
        // The block ends the first store before the second one is built. Its scan finds a.nam and
        // therefore writes the indexes.
        LibraryStore first;
    }
    const auto written = indexOf (manual).getLastModificationTime();
    // A write covers the empty collections too, so this file would come back if the second start
    // wrote anything. That shows a write even where the modification time is too coarse to change.
    indexOf (favorites).deleteFile();

    LibraryStore second;
    EXPECT_EQ (second.assets.size(), 1u);
    EXPECT_FALSE (indexOf (favorites).exists());
    EXPECT_EQ (indexOf (manual).getLastModificationTime(), written);
}

TEST_F (LibraryIndexTest, aLoopOfLinksEndsTheScan)
{
    writeFile (manual.getChildFile ("Amps/a.nam"), "{}");
    // The link inside Amps points back to Amps, so the one file could also be reached as
    // Amps/loop/a.nam, Amps/loop/loop/a.nam and so on without end. The second link does the same
    // one level down, in a folder without files.
    ASSERT_TRUE (manual.getChildFile ("Amps").createSymbolicLink (manual.getChildFile ("Amps/loop"), true));
    ASSERT_TRUE (manual.getChildFile ("Amps/b").createDirectory());
    ASSERT_TRUE (manual.getChildFile ("Amps/b").createSymbolicLink (manual.getChildFile ("Amps/b/again"), true));

    LibraryStore store;
    // The file must be counted once, not once for each path that leads to it.
    EXPECT_EQ (store.assets.size(), 1u);
}

TEST_F (LibraryIndexTest, sixtyFourBitIdsSurviveTheIndexExactly)
{
    // Both ids have 19 digits, and a double near the ends of the range cannot tell them from their
    // neighbours. Reading or writing them through a double would change them.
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
        // Replaces the asset that the scan made for big.nam, so the index gets a single entry for
        // the file, with the ids set here.
        store.assets = { asset };
        store.writeIndex (ModelCollection::favorites);
    }

    // An id this long is written as text, hence the quotes.
    EXPECT_TRUE (indexOf (favorites).loadFileAsString().contains ("\"" + juce::String (big) + "\""));
    EXPECT_TRUE (indexOf (favorites).loadFileAsString().contains ("1735689600123"));

    LibraryStore reread;
    // One asset means that the entry was matched to its file; otherwise the scan would have added
    // the file a second time.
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
    // All three entries share model id 77, so the id alone does not decide. They differ in
    // category and collection, and their order matters for the fallback below.
    writeIndexFile (favorites, { entry ("favorites", "Pedals/m.nam", "pedal"), entry ("favorites", "Amps/m.nam", "amp"),
                                 entry ("created", "Amps/m.nam", "amp") });

    LibraryStore store;
    Model model;
    model.id = 77;
    model.category = AssetCategory::amp;
    model.collection = ModelCollection::created;

    // Two of the three are amps, and only one of those is in Created, so category and collection
    // together single it out.
    auto* found = store.findAssetForModel (model);
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->collection, ModelCollection::created);
    EXPECT_EQ (found->category, AssetCategory::amp);

    model.collection = ModelCollection::manual; // no exact match: the last non-temporary of its category
    // No entry is in Manual. Among the two amps the Created one stands after the Favorites one, so
    // it is the one returned.
    EXPECT_EQ (store.findAssetForModel (model)->collection, ModelCollection::created);

    model.format = "ir";
    // The entries are all "nam", so a model of another format finds nothing, even though id and
    // category agree.
    EXPECT_EQ (store.findAssetForModel (model), nullptr);
}

} // namespace
} // namespace librarytest
