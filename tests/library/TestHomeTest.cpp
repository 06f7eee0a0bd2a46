// The homes the tests run in: outside every temporary location the library refuses,
// wherever the checkout lies, and gone at the end with the lock files of their shared files,
// so that a test run leaves neither behind.

#include "library/BackgroundRemoval.h"
#include "library/LibraryFiles.h"
#include "library/LibraryLocation.h"
#include "library/RecentModelsStore.h"
#include "library/StoragePaths.h"
#include "library/TempSessionStore.h"

#include "home/PrivateHome.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

juce::File currentHome()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// The names of the locks the library takes for the shared files of the current home (no
// store is made: it would leave a lock file of its own).
juce::StringArray productLockNames()
{
    return { LibraryFiles::sharedLockName ("Pelorin-Tone3000-Recent-", StoragePaths::recentModelsFile()),
             LibraryFiles::sharedLockName ("Pelorin-Tone3000-Temp-", StoragePaths::tempRootDirectory()) };
}

juce::StringArray fileNames (const std::vector<std::string>& paths)
{
    juce::StringArray names;
    for (const auto& path : paths)
        names.add (juce::File (juce::String::fromUTF8 (path.c_str())).getFileName());
    return names;
}

TEST (TestHome, liesOutsideEveryTemporaryLocationTheLibraryRefuses)
{
    const auto home = currentHome();
    EXPECT_FALSE (LibraryLocation::isInsideTemporaryLocation (home)) << home.getFullPathName();
    EXPECT_FALSE (LibraryLocation::isInsideTemporaryLocation (home.getLinkedTarget())) << home.getLinkedTarget().getFullPathName();
    EXPECT_FALSE (testfolders::isInsideTemporaryLocation (home.getFullPathName().toStdString()));
}

TEST (TestHome, theLockFilesItRemovesAreTheLibrarysForAnyPath)
{
    const auto started = juce::String::fromUTF8 (std::getenv ("HOME"));

    for (const char* home : { "/work/home", "/work/x/Pelo rin \xc3\xbc/.pelorin-test-homes/home-a1B2c3",
                              "/r\xc3\xa9pertoire/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x8e\xb8", "/trailing/slash/" })
    {
        SCOPED_TRACE (home);
        setenv ("HOME", home, 1);
        const auto expected = productLockNames();
        setenv ("HOME", started.toRawUTF8(), 1);
        EXPECT_EQ (fileNames (testfolders::libraryLockFiles (home)), expected);
    }
}

TEST (TestHome, removingAHomeRemovesItsLockFilesAndPutsTheFormerHomeBack)
{
    const auto before = currentHome();
    juce::File removedHome;
    std::vector<std::string> lockFiles;

    {
        const testfolders::ScopedPrivateHome home;
        ASSERT_FALSE (home.path().empty()) << home.whyNot();
        removedHome = currentHome();
        EXPECT_EQ (removedHome.getFullPathName().toStdString(), home.path());
        EXPECT_NE (removedHome, before);
        EXPECT_FALSE (LibraryLocation::isInsideTemporaryLocation (removedHome));

        lockFiles = testfolders::libraryLockFiles (home.path());
        ASSERT_EQ (fileNames (lockFiles), productLockNames());

        {
            // Both shared files are used, as a plug-in instance uses them.
            RecentModelsStore recents (StoragePaths::recentModelsFile());
            EXPECT_EQ (recents.lockName(), juce::File (lockFiles[0]).getFileName());
            Model model;
            model.id = model.toneId = 5;
            Tone tone;
            tone.id = 5;
            recents.recordModel (model, tone);
            const TempSessionStore session (StoragePaths::tempRootDirectory());
            ASSERT_TRUE (session.sessionDirectory().isDirectory());
        }
        BackgroundRemoval::waitUntilIdleForTesting();

        for (const auto& file : lockFiles)
            EXPECT_TRUE (juce::File (file).existsAsFile()) << file;
    }

    EXPECT_EQ (currentHome(), before);
    EXPECT_FALSE (removedHome.exists());
    for (const auto& file : lockFiles)
        EXPECT_FALSE (juce::File (file).exists()) << file;
}

TEST (TestHome, theHomeOfAProcessThatEndedWithoutRemovingItGoesWhenTheNextIsMade)
{
    // A process that ends without its exit handlers, as a killed or crashed test does. It
    // runs until its home and lock files are made: test processes starting beside this one
    // remove the homes of ended processes, and one of them could otherwise take the home
    // before its lock files exist.
    int pipeEnds[2];
    ASSERT_EQ (pipe (pipeEnds), 0);
    const auto ended = fork();
    ASSERT_GE (ended, 0);
    if (ended == 0)
    {
        close (pipeEnds[1]);
        char byte;
        [[maybe_unused]] const auto got = read (pipeEnds[0], &byte, 1);
        _exit (0);
    }
    close (pipeEnds[0]);

    std::string whyNot;
    const auto abandoned = testfolders::createPrivateHome (whyNot, (long) ended);
    std::vector<std::string> lockFiles;
    if (! abandoned.empty())
        lockFiles = testfolders::libraryLockFiles (abandoned);
    for (const auto& file : lockFiles)
        EXPECT_TRUE (juce::File (juce::String::fromUTF8 (file.c_str())).create().wasOk());
    close (pipeEnds[1]);
    ASSERT_EQ (waitpid (ended, nullptr, 0), ended);
    ASSERT_FALSE (abandoned.empty()) << whyNot;

    // A home of a process that still runs (this one) stays.
    const auto running = testfolders::createPrivateHome (whyNot, 0);
    ASSERT_FALSE (running.empty()) << whyNot;
    EXPECT_FALSE (juce::File (juce::String::fromUTF8 (abandoned.c_str())).exists());
    for (const auto& file : lockFiles)
        EXPECT_FALSE (juce::File (juce::String::fromUTF8 (file.c_str())).exists()) << file;

    const auto another = testfolders::createPrivateHome (whyNot, 0);
    EXPECT_TRUE (juce::File (juce::String::fromUTF8 (running.c_str())).isDirectory());
    testfolders::removePrivateHome (another);
    testfolders::removePrivateHome (running);
    EXPECT_FALSE (juce::File (juce::String::fromUTF8 (running.c_str())).exists());
}

} // namespace
} // namespace Karvo::Pelorin::Tone3000
