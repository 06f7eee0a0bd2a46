/*
 * Builds a temporary folder holding a regular file, several links, a pipe and a dangling name,
 * then checks which of them isRegularFile accepts. Links are judged by what they lead to.
 */
#include "loader/RegularFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace loadertest
{
namespace
{

TEST (RegularFile, onlyRegularFilesAndLinksToThemAreRead)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("regular-files", {});
    ASSERT_TRUE (folder.createDirectory());
    const auto model = folder.getChildFile ("model.nam");
    ASSERT_TRUE (model.replaceWithText ("{}"));
    // The receiver is the target and the argument is the link that gets created, so linked.nam
    // points to model.nam.
    ASSERT_TRUE (model.createSymbolicLink (folder.getChildFile ("linked.nam"), true));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.nam"), true));
    // gone.nam is never created, which leaves this link without a target.
    ASSERT_TRUE (folder.getChildFile ("gone.nam").createSymbolicLink (folder.getChildFile ("dangling.nam"), true));
    // Opening a pipe for reading blocks until a writer appears, so it must be told apart by its
    // type.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.nam").getFullPathName().toRawUTF8(), 0600), 0);

    const std::pair<juce::File, bool> cases[] {
        { model, true },
        { folder.getChildFile ("linked.nam"), true },
        { folder.getChildFile ("zero.nam"), false },
        { folder.getChildFile ("dangling.nam"), false },
        { folder.getChildFile ("pipe.nam"), false },
        { juce::File ("/dev/null"), false },
        { folder, false },
        { folder.getChildFile ("missing.nam"), false },
        { juce::File(), false },
    };

    for (const auto& [file, regular] : cases)
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_EQ (Karvo::Pelorin::isRegularFile (file), regular);
    }

    folder.deleteRecursively();
}

} // namespace
} // namespace loadertest
