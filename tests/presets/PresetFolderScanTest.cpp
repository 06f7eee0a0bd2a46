// Listing the preset folder: sub-folders at any depth, hidden entries, other kinds of
// files, and symbolic links that lead back up the tree.

#include "presets/PresetFolderScan.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

const juce::String ext (".pelorinpreset");

// Paths relative to root, sorted so that a comparison does not depend on the order of the scan.
// The sort is case-sensitive: ".E" comes before ".hidden/D" and "A" before "sub/B", and expected
// lists must be written in that order.
juce::StringArray relativeNames (const juce::File& root, const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getRelativePathFrom (root));
    names.sort (false);
    return names;
}

class PresetFolderScan : public ::testing::Test
{
protected:
    PresetFolderScan() { root.createDirectory(); }
    // Links are not followed by default, so one such as sub/up is removed without its target being
    // emptied through it.
    ~PresetFolderScan() override { root.deleteRecursively(); }

    void touch (const juce::String& path) { ASSERT_TRUE (root.getChildFile (path).create()); }

    // The target may be missing, but the folder that will hold the link must exist, so touch a
    // file in it first.
    void link (const juce::String& from, const juce::File& target)
    {
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), root.getChildFile (from).getFullPathName().toRawUTF8()), 0);
    }

    juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("scan", {}) };
};

TEST_F (PresetFolderScan, listsPresetFilesAtAnyDepthHiddenOnesIncluded)
{
    touch ("A" + ext);
    touch ("sub/B" + ext);
    touch ("sub/deeper/C" + ext);
    touch (".hidden/D" + ext);
    touch (".E" + ext);
    touch ("notes.txt");
    touch ("F.pelorinpreset.saving");
    root.getChildFile ("folder" + ext).createDirectory();

    const juce::StringArray expected { ".E" + ext, ".hidden/D" + ext, "A" + ext, "sub/B" + ext, "sub/deeper/C" + ext };
    EXPECT_EQ (relativeNames (root, BrixPresetMenu::PresetFolderScan::listPresetFiles (root, ext)), expected);
}

TEST_F (PresetFolderScan, followsLinksButNeverALoop)
{
    touch ("sub/B" + ext);
    // Beside root, so the fixture's cleanup does not reach it; the test deletes it itself, before
    // the expectation.
    const auto shared = root.getSiblingFile (root.getFileName() + "-shared");
    shared.getChildFile ("S" + ext).create();
    link ("sub/up", root);          // a loop back to the root
    link ("sub/self", root.getChildFile ("sub"));
    link ("shared", shared);        // a linked folder elsewhere
    link ("dangling" + ext, root.getChildFile ("nothing"));

    const auto names = relativeNames (root, BrixPresetMenu::PresetFolderScan::listPresetFiles (root, ext));
    shared.deleteRecursively();

    // B is listed once, though sub/up/sub/B and sub/self/B also lead to it; the dangling link has
    // the right extension but no file behind it.
    EXPECT_EQ (names, (juce::StringArray { "shared/S" + ext, "sub/B" + ext }));
}

TEST_F (PresetFolderScan, aMissingFolderListsNothing)
{
    EXPECT_TRUE (BrixPresetMenu::PresetFolderScan::listPresetFiles (root.getChildFile ("missing"), ext).isEmpty());
}

} // namespace
