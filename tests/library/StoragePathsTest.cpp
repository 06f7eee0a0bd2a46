/*
 * Pins down where data is stored and how the library folder is chosen from the settings file. The
 * first tests compare each path function with a path spelled out from the user's home folder. The
 * fixture then writes a settings file, resolves and repairs it in one step, and looks at both the
 * folder in use and the text left on disk. Three outcomes are kept apart: a usable setting is
 * followed, a refused one is overwritten with the default, and one that names no folder falls back
 * without touching the file.
 */
#include "library/LibraryLocation.h"
#include "library/StoragePaths.h"

#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

TEST (StoragePathsTest, namesWithoutLegalCharactersFallBack)
{
    // Nothing legal remains of this name, so the second argument is used. A name of blanks counts
    // as empty in the same way, and blanks around a usable name are trimmed.
    EXPECT_EQ (StoragePaths::legalDirectoryName ("<>|?*", "Product"), "Product");
    EXPECT_EQ (StoragePaths::legalDirectoryName ("  ", "Company"), "Company");
    EXPECT_EQ (StoragePaths::legalDirectoryName (" Korvel ", "Company"), "Korvel");
    EXPECT_EQ (StoragePaths::companyDirectoryName(), "Korvel");
    EXPECT_EQ (StoragePaths::productDirectoryName(), "Pelorin");
    EXPECT_EQ (StoragePaths::settingsProductDirectoryName(), "Pelorin");
}

TEST (StoragePathsTest, foldersLieBelowTheUsersApplicationDataAndDocuments)
{
    // Spelled out by hand instead of built from other StoragePaths calls, so a change to a shared
    // parent folder shows up here. Changing these values means existing users' files are no longer
    // found.
    const auto appData = home().getChildFile (".config/Korvel/Pelorin");
    EXPECT_EQ (StoragePaths::appDataProductDirectory(), appData);
    EXPECT_EQ (StoragePaths::tone3000AppDataDirectory(), appData.getChildFile ("Tone3000"));
    EXPECT_EQ (StoragePaths::recentModelsFile(), appData.getChildFile ("Tone3000/recent-models.json"));
    EXPECT_EQ (StoragePaths::tempRootDirectory(), appData.getChildFile ("temp"));
    // The settings file lies directly in the product folder, not in the Tone3000 folder beside the
    // recent models.
    EXPECT_EQ (StoragePaths::librarySettingsFile(), appData.getChildFile ("tone3000-settings.json"));

    const auto documents = home().getChildFile ("Documents/Korvel/Pelorin");
    EXPECT_EQ (StoragePaths::documentsProductDirectory(), documents);
    EXPECT_EQ (StoragePaths::permanentLibraryRootDirectory(), documents.getChildFile ("Library"));
    EXPECT_EQ (StoragePaths::favoritesLibraryDirectory(), documents.getChildFile ("Library/Favorites"));
    EXPECT_EQ (StoragePaths::createdLibraryDirectory(), documents.getChildFile ("Library/Created"));

    // An empty path is how this function says that there is no such folder on the platform under
    // test.
    EXPECT_TRUE (StoragePaths::sharedAppGroupDirectory().getFullPathName().isEmpty());
}

class LibraryLocationTest : public ::testing::Test
{
protected:
    // The settings file has a fixed place shared by the tests, so each one has to start without
    // the file of the one before.
    void SetUp() override { librarytest::clearProgramData(); }

    const juce::File settings = StoragePaths::librarySettingsFile();
    const juce::File defaultRoot = StoragePaths::permanentLibraryRootDirectory();

    // Replaces the whole file by an object with this one key. The folder is written as given, so
    // relative paths and "~" reach the code under test unchanged.
    void writeSetting (const juce::String& folder)
    {
        librarytest::writeFile (settings, juce::JSON::toString (librarytest::object ({ { "libraryDirectory", folder } })));
    }

    // Resolves, repairs as the controller does, and returns the root in use.
    juce::File start()
    {
        const auto location = LibraryLocation::resolve (settings);
        location.repairSettingIfNeeded (settings);
        return location.root;
    }

    juce::String settingValue()
    {
        // Gives an empty string when the key is absent, since a void juce::var converts to one.
        return librarytest::readJsonFile (settings)["libraryDirectory"].toString();
    }
};

TEST_F (LibraryLocationTest, withoutASettingTheDefaultRootIsUsedAndNoFileIsWritten)
{
    EXPECT_EQ (start(), defaultRoot);
    // Starting creates the default folder, even though no setting is written for it.
    EXPECT_TRUE (defaultRoot.isDirectory());
    EXPECT_FALSE (settings.exists());
}

TEST_F (LibraryLocationTest, refusedValuesAreReplacedByTheDefaultRoot)
{
    // Created on purpose: if it did not exist, it would be refused for being absent and its
    // location would go untested.
    const auto insideTemporary = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("library");
    insideTemporary.createDirectory();
    const auto aFile = librarytest::writeFile (home().getChildFile ("not-a-folder"), "x");
    const auto missing = home().getChildFile ("missing-folder");
    // A relative path names no folder of its own: it would follow the host's working
    // folder, here one where it exists.
    home().getChildFile ("Relative Models").createDirectory();
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    home().setAsCurrentWorkingDirectory();

    // The values fail for different reasons: a temporary location, a file instead of a folder, a
    // folder that does not exist, or a relative path. "." would name the home folder, which exists
    // and is the working folder here.
    const juce::String refused[] { insideTemporary.getFullPathName(),
                                   juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName(),
                                   "/tmp",
                                   "/private/tmp",
                                   aFile.getFullPathName(),
                                   missing.getFullPathName(),
                                   "Relative Models",
                                   "./Relative Models",
                                   "." };

    for (const auto& value : refused)
    {
        SCOPED_TRACE (value.toStdString());
        // Written anew in each round, because the previous round left the repaired value in the
        // file.
        writeSetting (value);
        EXPECT_EQ (start(), defaultRoot);
        EXPECT_EQ (settingValue(), defaultRoot.getFullPathName());
    }

    // The working folder belongs to the whole process, so later tests would inherit the change.
    workingFolder.setAsCurrentWorkingDirectory();
    // Refusing a folder must not create it as a side effect.
    EXPECT_FALSE (missing.exists());
}

TEST_F (LibraryLocationTest, anExistingFolderOutsideTemporaryLocationsIsUsedAndTheFileKept)
{
    const auto chosen = home().getChildFile ("My Models");
    chosen.createDirectory();

    // Both spellings lead to the same folder. The second also shows that an accepted "~" is not
    // rewritten as a full path.
    const juce::String values[] { chosen.getFullPathName(), "~/My Models" };

    for (const auto& value : values)
    {
        writeSetting (value);
        // Read before start(), so that the comparison covers the raw text and not just the parsed
        // value.
        const auto before = settings.loadFileAsString();
        EXPECT_EQ (start(), chosen);
        EXPECT_EQ (settings.loadFileAsString(), before);
    }
}

TEST_F (LibraryLocationTest, unreadableOrEmptySettingsKeepTheDefaultAndTheFile)
{
    // None of these names a folder, so there is nothing to repair. Overwriting them would destroy
    // what the user may still want to mend, or keys such as "other" that belong to something else.
    const juce::String texts[] { "not json {", "[1, 2]", "{\"libraryDirectory\": \"\"}", "{\"other\": 1}", "" };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.toStdString());
        librarytest::writeFile (settings, text);
        EXPECT_EQ (start(), defaultRoot);
        EXPECT_EQ (settings.loadFileAsString(), text);
    }
}

TEST_F (LibraryLocationTest, theRepairedSettingIsOneLineOfJson)
{
    writeSetting ("/tmp");
    start();

    const auto text = settings.loadFileAsString();
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // The repair replaces the value of the existing key and adds no second one.
    EXPECT_EQ (juce::JSON::parse (text).getDynamicObject()->getProperties().size(), 1);
}

} // namespace
} // namespace librarytest
