/*
 * Tests a JSON settings store through its static functions, so the folder it works in is state
 * shared by the whole process. The fixture points that state at a temporary folder before a test
 * and hands it back afterwards. A test either puts raw text into the settings file and asks the
 * readers what they make of it, or calls a writer and compares the entire file text. That
 * comparison fixes the one-line layout, the order of the keys and the survival of neighbouring
 * entries all at once.
 */
#include "ui/SettingsStore.h"

#include <gtest/gtest.h>

namespace
{
using namespace Karvo::Pelorin;

// Points the store at a fresh temporary application data folder, so no test reads or
// writes the user's real preferences.
class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This only picks a free name, adding a number if the name is taken, and creates nothing;
        // the folder itself is made in the next step.
        applicationData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("pelorin-settings-test", {}, false);
        // A failed assertion leaves SetUp before the redirection, and GoogleTest then skips the
        // test body, so no test runs against the folder the store would otherwise use.
        ASSERT_TRUE (applicationData.createDirectory());
        SettingsStore::setApplicationDataDirectoryForTesting (applicationData);
    }

    void TearDown() override
    {
        // Handed back before the folder is deleted, so that the static setting does not outlive
        // the path it names.
        SettingsStore::setApplicationDataDirectoryForTesting ({});
        applicationData.deleteRecursively();
    }

    juce::File settingsFile() const { return applicationData.getChildFile ("Korvel/Pelorin/settings.json"); }

    // Creating a folder that exists already succeeds, so one test may call this repeatedly. A
    // failed assertion leaves only this helper; the calling test goes on.
    void writeFile (const juce::String& content) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (content));
    }

    // A file that cannot be opened loads as an empty string, so a missing file shows up as a text
    // mismatch.
    juce::String fileText() const { return settingsFile().loadFileAsString(); }

    static juce::String asJson (const juce::var& value) { return juce::JSON::toString (value, true); }

    static void expectEveryDefault()
    {
        EXPECT_TRUE (SettingsStore::readAutoLoadFirstModelOnClick());
        EXPECT_EQ (SettingsStore::readLocalBrowserRootDirectory(), juce::File());
        EXPECT_FALSE (SettingsStore::readTunerAutoMute());
        const auto reset = SettingsStore::readPostEqResetOnLoad();
        // One check for three flags: the expression is false only if none of them is set.
        EXPECT_FALSE (reset.resetOnPedalLoad || reset.resetOnAmpLoad || reset.resetOnCabLoad);
        EXPECT_EQ (SettingsStore::readEditorZoom(), 1.0);
        EXPECT_EQ (SettingsStore::readAppearanceMode(), AppearancePreference::automatic);
        const auto root = SettingsStore::load();
        // The fallback comes from the caller, so "trending" coming back means that no usable value
        // was found, not that the store knows this default.
        EXPECT_EQ (SettingsStore::getString (SettingsStore::getSection (root, "browser"), "sort", "trending"), "trending");
        EXPECT_EQ (SettingsStore::getString (SettingsStore::getSection (root, "updates"), "dismissedReleaseVersion", {}), "");
    }

    juce::File applicationData;
};

TEST_F (SettingsStoreTest, fileLivesInTheCompanyAndProductFolders)
{
    EXPECT_EQ (SettingsStore::getSettingsFile(), settingsFile());
}

TEST_F (SettingsStoreTest, noFileGivesEveryDefaultAndTheFirstWriteCreatesOneKey)
{
    expectEveryDefault();
    // Without a file, load() gives an empty object and not a null value.
    EXPECT_EQ (asJson (SettingsStore::load()), "{}");
    EXPECT_FALSE (applicationData.getChildFile ("Korvel").exists()) << "reading must not create anything";

    // Nothing has made the parent folders up to here, as the check above shows, so this write has
    // to create them too.
    SettingsStore::writeEditorZoom (1.5);

    EXPECT_EQ (fileText(), R"({"editor": {"zoom": 1.5}})");
    EXPECT_EQ (SettingsStore::readEditorZoom(), 1.5);
}

TEST_F (SettingsStoreTest, unusableContentReadsAsDefaultsAndIsReplacedByTheNextWrite)
{
    // Valid JSON that is not an object, an object cut short, an empty file and a bare null: none
    // of them has sections to read. Each pass starts by overwriting what the previous pass wrote.
    for (const char* content : { "[1, 2]", "\"pedal\"", "42", "{\"tuner\": ", "", "null" })
    {
        SCOPED_TRACE (content);
        writeFile (content);
        expectEveryDefault();

        SettingsStore::writeValue ("tuner", "autoMute", true);

        EXPECT_EQ (fileText(), R"({"tuner": {"autoMute": true}})");
        EXPECT_TRUE (SettingsStore::readTunerAutoMute());
    }
}

// Another program, or a user's editor, may leave anything in the file: texts that would
// overflow the stack, the integers or the end of the text in JUCE's parser read as defaults.
TEST_F (SettingsStoreTest, hostileContentReadsAsDefaults)
{
    // Brackets that are opened 300,000 times and not closed: a parser that calls itself for each
    // level would run out of stack.
    const std::string deep = "{\"tuner\": " + std::string (300000, '[');
    // 25 digits, where a signed 64-bit integer holds at most 19.
    const std::string longInteger = "{\"editor\": {\"zoom\": 1234567890123456789012345}}";
    // The exponent itself, 12345678901, is larger than a 32-bit integer can hold.
    const std::string longExponent = "{\"editor\": {\"zoom\": 1e12345678901}}";
    // 0xF0 announces a UTF-8 character of four bytes, but the text ends after two, inside an open
    // string.
    const std::string cutShort = "{\"browser\": {\"sort\": \"\xF0\x9F";

    for (const auto* content : { &deep, &longInteger, &longExponent, &cutShort })
    {
        // The first 40 characters tell the cases apart without printing 300,000 brackets.
        SCOPED_TRACE (content->substr (0, 40));
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        // Written as raw bytes, not through writeFile, because a juce::String is no carrier for a
        // broken UTF-8 sequence.
        ASSERT_TRUE (settingsFile().replaceWithData (content->data(), content->size()));
        expectEveryDefault();
    }
}

TEST_F (SettingsStoreTest, aFolderInPlaceOfTheFileReadsAsDefaultsAndWritesFailQuietly)
{
    // A folder with something inside, which no write may delete.
    ASSERT_TRUE (settingsFile().getChildFile ("keep").create());
    expectEveryDefault();
    SettingsStore::writeEditorZoom (2.0);
    EXPECT_TRUE (settingsFile().isDirectory());
    // Reading 1.0 and not 2.0 shows that the failed write left no value behind in memory either.
    EXPECT_EQ (SettingsStore::readEditorZoom(), 1.0);
}

TEST_F (SettingsStoreTest, typedReadersConvertWhatIsStored)
{
    // Holds one trap per reader: "Dark" has a capital and does not match, "x" in the list is
    // passed over without spoiling its neighbours, and the zoom is an integer that has to come
    // back as a double.
    writeFile (R"({"appearance": {"mode": "Dark"},
                   "postEq": {"resetOnLoad": ["cab", "x", "pedal"]},
                   "editor": {"zoom": 10},
                   "browser": {"autoLoadFirstModelOnClick": false},
                   "tuner": {"autoMute": true},
                   "localBrowser": {"rootDirectory": "/srv/models"}})");
    EXPECT_EQ (SettingsStore::readAppearanceMode(), AppearancePreference::automatic);
    const auto reset = SettingsStore::readPostEqResetOnLoad();
    EXPECT_TRUE (reset.resetOnPedalLoad);
    EXPECT_FALSE (reset.resetOnAmpLoad);
    EXPECT_TRUE (reset.resetOnCabLoad);
    EXPECT_EQ (SettingsStore::readEditorZoom(), 10.0) << "the limit to 4.0 is the caller's";
    EXPECT_FALSE (SettingsStore::readAutoLoadFirstModelOnClick());
    EXPECT_TRUE (SettingsStore::readTunerAutoMute());
    EXPECT_EQ (SettingsStore::readLocalBrowserRootDirectory(), juce::File ("/srv/models"));

    // The same word in lower case is recognised. The bare string "pedal" is not treated as a list
    // of one, so no flag is set.
    writeFile (R"({"appearance": {"mode": "dark"}, "postEq": {"resetOnLoad": "pedal"}})");
    EXPECT_EQ (SettingsStore::readAppearanceMode(), AppearancePreference::dark);
    const auto notAnArray = SettingsStore::readPostEqResetOnLoad();
    EXPECT_FALSE (notAnArray.resetOnPedalLoad || notAnArray.resetOnAmpLoad || notAnArray.resetOnCabLoad);

    writeFile (R"({"appearance": {"mode": "light"}, "postEq": {"resetOnLoad": ["amp"]}})");
    EXPECT_EQ (SettingsStore::readAppearanceMode(), AppearancePreference::light);
    EXPECT_TRUE (SettingsStore::readPostEqResetOnLoad().resetOnAmpLoad);

    // A number where text is expected reads as its decimal text and so as "auto".
    writeFile (R"({"appearance": {"mode": 2}})");
    EXPECT_EQ (SettingsStore::readAppearanceMode(), AppearancePreference::automatic);
}

TEST_F (SettingsStoreTest, getStringGivesDecimalAndBooleanTextAndSkipsNull)
{
    writeFile (R"({"s": {"number": 2.5, "yes": true, "no": false, "nothing": null, "text": "t"}, "notObject": 3})");
    const auto root = SettingsStore::load();
    const auto section = SettingsStore::getSection (root, "s");
    EXPECT_EQ (SettingsStore::getString (section, "number", "d"), "2.5");
    EXPECT_EQ (SettingsStore::getString (section, "yes", "d"), "1");
    EXPECT_EQ (SettingsStore::getString (section, "no", "d"), "0");
    EXPECT_EQ (SettingsStore::getString (section, "nothing", "d"), "d");
    EXPECT_EQ (SettingsStore::getString (section, "missing", "d"), "d");
    EXPECT_EQ (SettingsStore::getString (section, "text", "d"), "t");

    // A section that is missing or not an object reads as a fresh object, detached from root.
    auto detached = SettingsStore::getSection (root, "notObject");
    // Must stop the test on failure, because getDynamicObject() gives a null pointer for anything
    // but an object and is dereferenced next.
    ASSERT_TRUE (detached.isObject());
    detached.getDynamicObject()->setProperty ("added", 1);
    EXPECT_EQ (root["notObject"], juce::var (3));
}

TEST_F (SettingsStoreTest, aWriteKeepsEveryOtherSectionAndKeyIncludingUnknownOnes)
{
    // The zoom is stored as 2, not 2.0, and has to come back in the same form; futureKey and
    // future stand for entries this store has no reader for.
    writeFile (R"({"tuner": {"autoMute": false, "futureKey": [1, "a"]}, "future": {"x": {"y": 1.25}}, "editor": {"zoom": 2}})");

    SettingsStore::writeValue ("tuner", "autoMute", true);

    EXPECT_EQ (fileText(), R"({"tuner": {"autoMute": true, "futureKey": [1, "a"]}, "future": {"x": {"y": 1.25}}, "editor": {"zoom": 2}})");
}

TEST_F (SettingsStoreTest, eachWriteRereadsTheFileSoAnotherInstancesKeysSurvive)
{
    // If the store kept the contents from this write and saved them again later, the "appearance"
    // section added in between would be lost. The last write also trims the spaces and the line
    // break around the version.
    SettingsStore::writeEditorZoom (1.25);
    // Another instance adds a key between this instance's writes.
    writeFile (R"({"editor": {"zoom": 1.25}, "appearance": {"mode": "dark"}})");
    SettingsStore::writeDismissedReleaseVersion ("  1.2.3\n");

    EXPECT_EQ (fileText(), R"({"editor": {"zoom": 1.25}, "appearance": {"mode": "dark"}, "updates": {"dismissedReleaseVersion": "1.2.3"}})");
}

TEST_F (SettingsStoreTest, aSectionOfAnotherTypeIsReplacedByAnObjectOnWrite)
{
    writeFile (R"({"browser": "oops", "editor": {"zoom": 3}})");
    EXPECT_TRUE (SettingsStore::readAutoLoadFirstModelOnClick());

    // The string "oops" is given up for an object, yet the section keeps its place ahead of
    // "editor".
    SettingsStore::writeValue ("browser", "sort", "newest");

    EXPECT_EQ (fileText(), R"({"browser": {"sort": "newest"}, "editor": {"zoom": 3}})");
}

TEST_F (SettingsStoreTest, theLoadTargetAndAppearanceAreWrittenAsTheirWords)
{
    struct Case
    {
        ModelSlot slot;
        const char* word;
    };
    // The value 7 lies outside the three named slots and is written as "amp".
    for (const auto& c : { Case { ModelSlot::pedal, "pedal" }, Case { ModelSlot::cab, "cab" }, Case { ModelSlot::amp, "amp" },
                           Case { (ModelSlot) 7, "amp" } })
    {
        SettingsStore::writeLocalBrowserLoadIntoTarget (c.slot);
        EXPECT_EQ (SettingsStore::getString (SettingsStore::getSection (SettingsStore::load(), "localBrowser"), "loadIntoTarget", {}), c.word);
    }

    struct ModeCase
    {
        AppearancePreference preference;
        const char* word;
    };
    for (const auto& c : { ModeCase { AppearancePreference::dark, "dark" }, ModeCase { AppearancePreference::light, "light" },
                           ModeCase { AppearancePreference::automatic, "auto" } })
    {
        SettingsStore::writeAppearanceMode (c.preference);
        EXPECT_EQ (SettingsStore::getString (SettingsStore::getSection (SettingsStore::load(), "appearance"), "mode", {}), c.word);
        EXPECT_EQ (SettingsStore::readAppearanceMode(), c.preference);
    }
    // Repeated writes to one key replace its value, so only the last word of each loop remains, in
    // a single section each.
    EXPECT_EQ (fileText(), R"({"localBrowser": {"loadIntoTarget": "amp"}, "appearance": {"mode": "auto"}})");
}

} // namespace
