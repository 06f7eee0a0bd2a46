/*
 * Checks the path rules on two levels. The first two tests feed literal strings to the checks for
 * relative paths and session ids and need nothing on disk. The fixture then builds a root folder
 * beside an outside folder, links one into the other, and asks which entries count as inside and
 * which may be deleted. A path is judged by where its parent folders really lead, while a link as
 * the last part is judged as an entry of its own.
 */
#include "library/SafePaths.h"

#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

TEST (SafePathsTest, onlyPlainRelativePathsAreSafe)
{
    // Two dots are refused as a whole path part but accepted within a name, as in "a..b/c".
    // "Amps/.." is refused too, although it climbs no higher than the folder it starts from.
    const std::pair<const char*, bool> cases[] {
        { "Amps/model-1-Twin.nam", true },
        { "Cabs/sub/room.wav", true },
        { "a..b/c", true },
        { "", false },
        { "/etc/passwd", false },
        { "../outside.nam", false },
        { "Amps/../../outside.nam", false },
        { "Amps/..", false },
        { "~/x.nam", false },
        { "Amps/~user/x.nam", false },
        { "Amps\\..\\x.nam", false },
        { "C:/x.nam", false },
        { "Amps/x\n.nam", false },
    };

    for (const auto& [path, safe] : cases)
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (SafePaths::isSafeRelativePath (path), safe);
    }

    EXPECT_EQ (SafePaths::childOf (juce::File ("/lib"), "Amps/x.nam"), juce::File ("/lib/Amps/x.nam"));
    // A refused path yields the empty juce::File, so a caller has to check for that before using
    // the result.
    EXPECT_EQ (SafePaths::childOf (juce::File ("/lib"), "../x.nam"), juce::File());
}

TEST (SafePathsTest, sessionIdsAreExactlyThirtyTwoHexadecimalDigits)
{
    EXPECT_TRUE (SafePaths::isSessionId ("0123456789abcdef0123456789ABCDEF"));
    // 31 digits: one short. The next string has 32 characters but ends in g, and the one after has
    // the right length without a single digit, so neither length nor alphabet is enough alone.
    EXPECT_FALSE (SafePaths::isSessionId ("0123456789abcdef0123456789abcde"));
    EXPECT_FALSE (SafePaths::isSessionId ("0123456789abcdef0123456789abcdeg"));
    EXPECT_FALSE (SafePaths::isSessionId ("../../../../../../../../../../.."));
    EXPECT_FALSE (SafePaths::isSessionId (""));
}

class SafePathsFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an aborted run may have left, since TearDown does not run after a crash.
        base.deleteRecursively();
        root.createDirectory();
        outside.createDirectory();
        librarytest::writeFile (outside.getChildFile ("keep.txt"), "keep");
    }

    void TearDown() override { base.deleteRecursively(); }

    void link (const juce::File& target, const juce::File& linkFile)
    {
        // JUCE calls this on the target and passes the link's path; true replaces an existing
        // link. A failed ASSERT here leaves this helper, not the test that called it.
        ASSERT_TRUE (target.createSymbolicLink (linkFile, true));
    }

    // Must stay declared before root and outside, whose initialisers use it.
    const juce::File base = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("safe-paths");
    const juce::File root = base.getChildFile ("root");
    const juce::File outside = base.getChildFile ("outside");
};

TEST_F (SafePathsFilesTest, entriesBehindLinkedFoldersAreOutside)
{
    link (outside, root.getChildFile ("linked"));

    EXPECT_TRUE (SafePaths::isInside (root, root.getChildFile ("a/b.nam")));
    EXPECT_FALSE (SafePaths::isInside (root, root));
    // "rootless" begins with the text "root", so comparing path strings without a separator would
    // wrongly accept it.
    EXPECT_FALSE (SafePaths::isInside (root, base.getChildFile ("rootless/x")));
    EXPECT_FALSE (SafePaths::isInside (root, root.getChildFile ("linked/keep.txt")));
    // The link itself lies inside: removing it leaves its target alone.
    EXPECT_TRUE (SafePaths::isInside (root, root.getChildFile ("linked")));
}

TEST_F (SafePathsFilesTest, deletingALinkRemovesTheLinkNotItsTarget)
{
    link (outside.getChildFile ("keep.txt"), root.getChildFile ("link.nam"));
    link (outside, root.getChildFile ("linked"));

    EXPECT_TRUE (SafePaths::deleteFileInside (root, root.getChildFile ("link.nam")));
    EXPECT_FALSE (SafePaths::isSymbolicLink (root.getChildFile ("link.nam")));
    EXPECT_FALSE (SafePaths::deleteFileInside (root, root.getChildFile ("linked/keep.txt")));
    EXPECT_FALSE (SafePaths::deleteFileInside (root, outside.getChildFile ("keep.txt")));
    EXPECT_TRUE (outside.getChildFile ("keep.txt").existsAsFile());

    const auto plain = librarytest::writeFile (root.getChildFile ("Amps/x.nam"), "x");
    EXPECT_TRUE (SafePaths::deleteFileInside (root, plain));
    EXPECT_FALSE (plain.exists());
    // Amps is empty by now, as its one file was just deleted, yet a folder is still refused: the
    // call deletes files and links.
    EXPECT_FALSE (SafePaths::deleteFileInside (root, root.getChildFile ("Amps")));
    EXPECT_TRUE (root.getChildFile ("Amps").isDirectory());
}

} // namespace
} // namespace librarytest
