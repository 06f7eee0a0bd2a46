/*
 * Tests the browser for model and impulse files on disk, from the folder scan through the visible
 * rows to the load calls that reach the fake slots. A test writes tiny files under a fresh root,
 * makes the browser on the fixture's controller and hands it a scan result with rescan(), so the
 * rows are known without waiting for a thread. Clicks, keys and drags go straight to the tree's
 * handlers, and the shared call log shows what was loaded. The last test uses a real window
 * instead and lets the scanner deliver the rows.
 */
#include "BrowserFixture.h"
#include "PipeWatchdog.h"

#include "presets/PresetDialogs.h"
#include "ui/browser/LocalBrowserComponent.h"
#include "ui/browser/LocalBrowserTreeContent.h"
#include "ui/ProcessFlags.h"

#include <filesystem>

namespace uitest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::ToneBrowser;

namespace
{

using Local = LocalBrowserComponent;

// Adds a model folder and the local browser to the base fixture. The browser stays hidden unless a
// test puts it in a window, so its scanner does not compete with rescan().
class LocalBrowserTest : public BrowserFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: it makes the controller that makeLocal() passes on and points the
        // settings at the test folder.
        BrowserFixture::SetUp();
        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Models");
        // Deleted before it is created, so files left by an earlier test cannot turn up as extra
        // rows.
        root.deleteRecursively();
        root.createDirectory();
    }

    void TearDown() override
    {
        // The browser was built on a reference to the controller, so it has to go before the base
        // destroys the controller.
        local.reset();
        // A test's hook captures its locals by reference. Clearing it keeps a later file request
        // from calling into a test that has ended.
        BrixPresetMenu::PresetDialogs::setFileHookForTesting ({});
        BrowserFixture::TearDown();
    }

    // Creates the file with its parent folders, so "Amps/Plexi.nam" needs no folder made
    // beforehand. The content is one letter: the fake slots log the call, and the tests look at
    // names.
    juce::File touch (const juce::String& relative)
    {
        const auto file = root.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        return file;
    }

    void makeLocal()
    {
        local = std::make_unique<Local> (*controller);
        local->setSize (600, 400);
    }

    // Names of the visible rows, indented by depth.
    juce::StringArray rowNames() const
    {
        juce::StringArray names;
        for (const auto& row : local->getRows())
            names.add (juce::String::repeatedString ("  ", row.depth) + row.file.getFileName());
        return names;
    }

    // Runs a scan as the scan thread does and hands the result over.
    void rescan()
    {
        // The expanded folders come from the test's own set, not from the browser. A test that
        // opens a folder by clicking must also insert its path there, or the next scan leaves that
        // folder closed.
        local->takeScanResult (Local::scanDirectory (root, expandedSet, local->getSearchText().isNotEmpty(), {}));
    }

    // `at` and `down` are separate so that a drag can be described: the distance between them is
    // what the tree can measure. Both times are the same moment.
    juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::Point<float> down, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now,
                                 clicks, false);
    }

    // Rows are 28 px high, so the click lands on a row's middle: row 3 gives 3 * 28 + 14 = 98. The
    // default x of 200 is clear of the chevron, which a top-level folder has at about 14.
    void click (int row, float x = 200.0f, int clicks = 1)
    {
        auto& tree = local->getTreeContent();
        const juce::Point<float> at (x, (float) row * 28 + 14);
        tree.mouseDown (mouse (tree, at, at, clicks));
        tree.mouseUp (mouse (tree, at, at, clicks));
    }

    // The loads of the amp slot so far, by the file or data name they were given.
    juce::StringArray ampLoads() const
    {
        // A log entry reads as slot, call, name, separated by spaces. The filter "amp load" leaves
        // out the pedal and cab slots, and two cuts at a space leave the third word. A name with a
        // space in it would come back as its first word.
        juce::StringArray loads;
        for (const auto& call : log.calls)
            if (call.startsWith ("amp load"))
                loads.add (call.fromFirstOccurrenceOf (" ", false, false).fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false));
        return loads;
    }

    juce::File root;
    // Full paths of the open folders, as scanDirectory() takes them. It starts empty, so nothing
    // is expanded until a test says so.
    std::set<std::string> expandedSet;
    std::unique_ptr<Local> local;
};

// The names are chosen to tell sorting rules apart: "b" before "Empty" and "a.nam" before "B.nam"
// hold only if case is ignored, and "Empty" shows that a folder without models is still listed.
TEST_F (LocalBrowserTest, theScanSortsFoldersFirstAndSkipsHiddenAndUnsupportedFiles)
{
    touch ("b/deep.nam");
    (root.getChildFile ("Empty")).createDirectory();
    touch ("B.nam");
    touch ("a.nam");
    touch ("room.wav");
    touch ("notes.txt");
    touch (".hidden.nam");
    touch (".secret/x.nam");

    // With nothing expanded and no search, the scan reads one level, so "deep.nam" must not appear
    // below "b".
    const auto nodes = Local::scanDirectory (root, {}, false, {});
    juce::StringArray names;
    for (const auto& n : nodes)
        names.add (n.file.getFileName());
    EXPECT_EQ (names.joinIntoString (","), "b,Empty,a.nam,B.nam,room.wav");
    EXPECT_TRUE (nodes[0].children.empty()); // not expanded, not searching
    EXPECT_EQ (nodes[4].kind, Local::impulseEntry);
}

// Covers the two ways a recursive scan could run on without end, a link back to a parent and a
// very deep tree, and then the stop callback.
TEST_F (LocalBrowserTest, linkedFoldersNeverLoopAndTheScanStopsAtItsDepth)
{
    touch ("inner/a.nam");
    std::error_code error;
    // The link points from inside the tree to its own root. The error_code overload reports a
    // failure without throwing, so the ASSERT below can stop the test.
    std::filesystem::create_directory_symlink (root.getFullPathName().toStdString(),
                                               root.getChildFile ("inner/back").getFullPathName().toStdString(), error);
    ASSERT_FALSE (error);
    // Searching descends everywhere: the link back to the root is listed but not entered.
    const auto nodes = Local::scanDirectory (root, {}, true, {});
    ASSERT_EQ (nodes.size(), 1u);
    const auto& inner = nodes[0];
    // The link and "a.nam", with the link first because it counts as a folder.
    ASSERT_EQ (inner.children.size(), 2u);
    EXPECT_EQ (inner.children[0].file.getFileName(), "back");
    EXPECT_TRUE (inner.children[0].children.empty());

    // A chain deeper than the limit is cut there.
    auto deep = root.getChildFile ("d");
    // The chain has five levels more than maximumScanDepth, counting the first "d". The scan
    // starts inside that one, which leaves four more than the limit to find.
    for (int i = 0; i < Local::maximumScanDepth + 4; ++i)
        deep = deep.getChildFile ("d");
    deep.createDirectory();
    const auto chain = Local::scanDirectory (root.getChildFile ("d"), {}, true, {});
    int depth = 0;
    // Follows the first child down until a level is empty, counting the levels that hold
    // something.
    for (const auto* level = &chain; ! level->empty(); level = &(*level)[0].children)
        ++depth;
    // The entries directly under the scanned folder are depth 0, so depths 0 to the maximum make
    // one level more than the maximum.
    EXPECT_EQ (depth, Local::maximumScanDepth + 1);

    // A stop request drops the partial result.
    EXPECT_TRUE (Local::scanDirectory (root, {}, true, [] { return true; }).empty());
}

// A match in a folder's name brings in its whole content: "Lead" and "Crunch" appear because
// "Plexi Amps" matches. In "Other" a file matches instead, so "fender.nam" stays out, and "Cabs"
// has no match and disappears.
TEST_F (LocalBrowserTest, searchShowsMatchesWithTheirFoldersOpen)
{
    touch ("Plexi Amps/Lead.nam");
    touch ("Plexi Amps/sub/Crunch.nam");
    touch ("Other/plexi-clean.nam");
    touch ("Other/fender.nam");
    touch ("Cabs/v30.wav");
    SettingsStore::writeValue ("localBrowser", "rootDirectory", root.getFullPathName());
    makeLocal();
    // Upper and lower case do not matter to the match, and the spaces around the text are dropped.
    local->setSearchText ("  plexi ");
    EXPECT_EQ (local->getSearchText(), "plexi");
    rescan();
    EXPECT_EQ (rowNames().joinIntoString ("|"), "Other|  plexi-clean.nam|Plexi Amps|  sub|    Crunch.nam|  Lead.nam");
    for (const auto& row : local->getRows())
        EXPECT_EQ (row.isExpanded, row.isDirectory);

    // Spaces alone count as no search. rescan() then passes false for searching, and with an empty
    // expanded set the three folders come back closed.
    local->setSearchText ("   ");
    rescan();
    EXPECT_EQ (rowNames().joinIntoString ("|"), "Cabs|Other|Plexi Amps");
}

// Whether a row can be loaded depends on the chosen target as well as on the file, so the same
// "room.wav" row changes when the target does.
TEST_F (LocalBrowserTest, impulseResponsesLoadOnlyIntoPedalOrCabAndTheTargetIsRemembered)
{
    touch ("room.wav");
    touch ("amp.nam");
    SettingsStore::writeValue ("localBrowser", "rootDirectory", root.getFullPathName());
    makeLocal();
    rescan();
    ASSERT_EQ (local->getRows().size(), 2u);
    EXPECT_TRUE (local->getRows()[0].isLoadable);   // amp.nam
    EXPECT_FALSE (local->getRows()[1].isLoadable);  // room.wav with the amp target

    // Calling onClick directly runs the handler at once. The rows must follow without a new scan.
    local->pedalTargetButton.onClick();
    EXPECT_TRUE (local->getRows()[1].isLoadable);
    EXPECT_TRUE (local->pedalTargetButton.getToggleState());
    EXPECT_FALSE (local->ampTargetButton.getToggleState());
    EXPECT_EQ (SettingsStore::getString (SettingsStore::getSection (SettingsStore::load(), "localBrowser"), "loadIntoTarget", {}), "pedal");

    // Row 1 is "room.wav". The call must arrive at the pedal's impulse slot, not at its model
    // slot.
    click (1);
    EXPECT_TRUE (log.calls.contains ("pedalIr loadImpulseResponseData room")) << log.calls.joinIntoString ("\n");

    // A new browser reads the target back.
    local.reset();
    makeLocal();
    // Target 1 is the pedal. The browser that was clicked is gone, so its own fields cannot supply
    // the value.
    EXPECT_EQ (local->getLoadTarget(), 1);
}

// Follows the root through its states: none set, set by a drop, protected from further drops,
// changed by the chooser, and kept when the chooser is cancelled.
TEST_F (LocalBrowserTest, theRootComesFromTheChooserOrOneDroppedFolderOnlyWhileNoneIsSet)
{
    makeLocal();
    EXPECT_EQ (local->rootButton.getButtonText(), "Select Folder");
    EXPECT_FALSE (local->getTreeViewport().isVisible());

    const auto other = root.getChildFile ("Other");
    other.createDirectory();
    const auto file = touch ("a.nam");
    // Two folders are refused because the root would be ambiguous, and a file because it cannot be
    // a root.
    EXPECT_FALSE (local->isInterestedInFileDrag ({ root.getFullPathName(), other.getFullPathName() }));
    EXPECT_FALSE (local->isInterestedInFileDrag ({ file.getFullPathName() }));
    local->fileDragEnter ({ file.getFullPathName() }, 10, 10);
    EXPECT_FALSE (local->isFolderDragHovering());
    local->fileDragEnter ({ root.getFullPathName() }, 10, 10);
    EXPECT_TRUE (local->isFolderDragHovering());
    local->filesDropped ({ root.getFullPathName() }, 10, 10);
    EXPECT_FALSE (local->isFolderDragHovering());
    EXPECT_EQ (local->getRootDirectory(), root);
    EXPECT_EQ (local->rootButton.getButtonText(), "Root: Models");
    EXPECT_TRUE (local->getTreeViewport().isVisible());
    EXPECT_EQ (SettingsStore::readLocalBrowserRootDirectory(), root);

    // With a valid root drops are refused; the chooser still changes it.
    EXPECT_FALSE (local->isInterestedInFileDrag ({ other.getFullPathName() }));
    // The drop is delivered although interest was refused, so filesDropped() has to check for an
    // existing root itself.
    local->filesDropped ({ other.getFullPathName() }, 10, 10);
    EXPECT_EQ (local->getRootDirectory(), root);

    BrixPresetMenu::PresetDialogs::FileRequest asked;
    // Stands in for the file dialog. It answers inside the call, so the new root can be checked as
    // soon as onClick returns.
    BrixPresetMenu::PresetDialogs::setFileHookForTesting ([&] (const BrixPresetMenu::PresetDialogs::FileRequest& r, std::function<void (const juce::File&)> done)
    {
        asked = r;
        done (other);
    });
    local->rootButton.onClick();
    EXPECT_EQ (asked.title, "Select a local model folder");
    EXPECT_TRUE (asked.folders);
    EXPECT_EQ (asked.initialLocation, root);
    EXPECT_EQ (local->getRootDirectory(), other);

    // Cancelling changes nothing.
    BrixPresetMenu::PresetDialogs::setFileHookForTesting ([&] (const auto&, std::function<void (const juce::File&)> done) { done ({}); });
    // An empty file is how the hook reports a cancelled dialog. It must not be taken for a root.
    local->rootButton.onClick();
    EXPECT_EQ (local->getRootDirectory(), other);
}

// One selection is carried through chevron, click, double click and keys, and the running total of
// amp loads shows which of these steps load something.
TEST_F (LocalBrowserTest, clicksAndKeysSelectExpandAndLoad)
{
    touch ("Amps/Plexi.nam");
    touch ("Amps/Twin.nam");
    touch ("solo.nam");
    SettingsStore::writeValue ("localBrowser", "rootDirectory", root.getFullPathName());
    makeLocal();
    rescan();
    ASSERT_EQ (rowNames().joinIntoString ("|"), "Amps|solo.nam");

    // The chevron opens the folder without loading, even with auto-load on.
    click (0, 14.0f);
    // The same path the chevron opened, so that the test's scan returns the folder's files.
    expandedSet.insert (root.getChildFile ("Amps").getFullPathName().toStdString());
    rescan();
    EXPECT_EQ (rowNames().joinIntoString ("|"), "Amps|  Plexi.nam|  Twin.nam|solo.nam");

    // A click elsewhere on the selected folder does nothing more; one on a file loads it.
    EXPECT_TRUE (ampLoads().isEmpty());
    // With "Amps" open, "solo.nam" has moved from row 1 to row 3. The load is logged before
    // click() returns, so no messages need pumping.
    click (3);
    ASSERT_EQ (ampLoads().size(), 1) << log.calls.joinIntoString ("\n");
    EXPECT_TRUE (ampLoads()[0].startsWith ("solo"));
    click (3); // already selected: no second load
    EXPECT_EQ (ampLoads().size(), 1);
    click (3, 200.0f, 2); // a double click loads again
    EXPECT_EQ (ampLoads().size(), 2);

    // Keys: Up from the file, then Left from a file in the folder selects the folder
    // and loads it as a pack.
    auto& tree = local->getTreeContent();
    // Up goes from row 3 to row 2, "Twin.nam".
    EXPECT_TRUE (tree.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (keyboardNavigationActive);
    EXPECT_EQ (local->getSelectedPath(), root.getChildFile ("Amps/Twin.nam").getFullPathName());
    EXPECT_EQ (ampLoads().size(), 3); // moving the selection loads with auto-load on
    EXPECT_TRUE (tree.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (local->getSelectedPath(), root.getChildFile ("Amps").getFullPathName());
    // the folder as a pack: its first model, once the folder has been read
    ASSERT_TRUE (pumpUntil ([&] { return ampLoads().size() == 4; })) << log.calls.joinIntoString ("\n");
    // The tree has no use for the space key. Returning false lets JUCE offer it to the parent
    // components.
    EXPECT_FALSE (tree.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));

    // Up on the first row changes nothing.
    const auto loads = ampLoads().size();
    EXPECT_TRUE (tree.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (ampLoads().size(), loads);
    // This flag is global and BrowserFixture does not reset it, so it would carry over into later
    // tests.
    keyboardNavigationActive = false;
}

// Opening a pipe for reading blocks until a writer comes, and /dev/zero never ends. Reading either
// on the message thread would hang the interface, so both may be listed by name but not loaded.
TEST_F (LocalBrowserTest, aPipeOrADeviceNamedLikeAModelIsListedButLoadsNothingAndNothingWaitsOnIt)
{
    touch ("a.nam");
    const pipewatchdog::PipeWatchdog pipe (root.getChildFile ("pipe.nam"));
    ASSERT_TRUE (pipe.wasMade());
    // The link's name ends in ".nam", so the name alone does not give the device away.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (root.getChildFile ("zero.nam"), true));
    SettingsStore::writeValue ("localBrowser", "rootDirectory", root.getFullPathName());
    makeLocal();
    rescan();
    ASSERT_EQ (rowNames().joinIntoString ("|"), "a.nam|pipe.nam|zero.nam");

    click (1);
    click (2);
    EXPECT_TRUE (ampLoads().isEmpty()) << log.calls.joinIntoString ("\n");
    // An ordinary file still loads, which shows that the empty log above came from the file types
    // and not from loading being off.
    click (0);
    EXPECT_EQ (ampLoads().size(), 1);
    EXPECT_FALSE (pipe.hadToRelease()) << "the scan or a load waited on the pipe";
}

// The distance is tested on both sides of the limit: 4 px from the press must not start a drag, 5
// px must.
TEST_F (LocalBrowserTest, filesAreDraggedOutOnlyWhenLoadableAndAfterFivePixels)
{
    touch ("room.wav");
    touch ("amp.nam");
    SettingsStore::writeValue ("localBrowser", "rootDirectory", root.getFullPathName());
    makeLocal();
    rescan();
    auto& tree = local->getTreeContent();
    juce::StringArray dragged;
    tree.onExternalDragStarted = [&] (const juce::File& f) { dragged.add (f.getFileName()); };

    const juce::Point<float> down (100, 14);
    tree.mouseDown (mouse (tree, down, down));
    tree.mouseDrag (mouse (tree, { 104, 14 }, down));
    EXPECT_TRUE (dragged.isEmpty());
    tree.mouseDrag (mouse (tree, { 105, 14 }, down));
    EXPECT_EQ (dragged.joinIntoString (","), "amp.nam");
    tree.mouseUp (mouse (tree, { 105, 14 }, down));
    EXPECT_TRUE (ampLoads().isEmpty()); // a drag neither selects nor loads

    // The middle of row 1, "room.wav". The 20 px move is well past the limit, so only the amp
    // target can hold the drag back.
    const juce::Point<float> onIr (100, 42);
    tree.mouseDown (mouse (tree, onIr, onIr));
    tree.mouseDrag (mouse (tree, { 120, 42 }, onIr));
    EXPECT_EQ (dragged.size(), 1); // an impulse response with the amp target stays
}

// Uses the real scanner, so it pumps messages until rows arrive where other tests call rescan().
TEST_F (LocalBrowserTest, theScannerRunsOnlyWhileShowingAValidRoot)
{
    touch ("a.nam");
    SettingsStore::writeValue ("localBrowser", "rootDirectory", root.getFullPathName());
    window = std::make_unique<juce::Component>();
    window->setSize (600, 400);
    makeLocal();
    window->addAndMakeVisible (*local);
    // The root is valid here, but the window is not on the display yet, so nothing may be
    // scanning.
    EXPECT_FALSE (local->isScannerRunning());
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return local->getRows().size() == 1; }));
    EXPECT_TRUE (local->isScannerRunning());

    touch ("b.nam");
    ASSERT_TRUE (pumpUntil ([&] { return local->getRows().size() == 2; })); // the 800 ms rescan

    // Hiding and showing take effect inside setVisible(): the state is checked without pumping.
    local->setVisible (false);
    EXPECT_FALSE (local->isScannerRunning());
    local->setVisible (true);
    EXPECT_TRUE (local->isScannerRunning());
    // TearDown destroys the browser before the window, so it is taken out of its parent first.
    window->removeChildComponent (local.get());
}

} // namespace
} // namespace uitest
