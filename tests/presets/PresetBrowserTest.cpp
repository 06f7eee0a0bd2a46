// The preset browser over the bar's parent: its rows (folders first, each level in
// natural order), the single-folder rule, folder toggles and their survival across
// rescans, clicks, double clicks and arrow keys, closing, layout numbers and revealing
// the loaded preset.

#include "PresetMenuTestSupport.h"

#include "presets/PresetBrowser.h"
#include "presets/Presets.h"
#include "presets/PresetsBgOverlay.h"

namespace presetstest
{
namespace
{

using BrixPresetMenu::Presets;
using BrixPresetMenu::PresetBrowser::Element;

// Builds an event to pass straight to a handler, so no window or real mouse is needed. Press and
// release share the centre and the time and nothing was dragged; numberOfClicks is 2 for the
// second release of a double click.
juce::MouseEvent clickOn (juce::Component& target, int numberOfClicks)
{
    const juce::Point<float> centre = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, centre, now, numberOfClicks, false };
}

class PresetBrowserTest : public PresetMenuTest
{
protected:
    // Files made before this call are there for the first scan. The bar gets its parent before the
    // browser is shown, because the browser is placed over that parent. A second call replaces the
    // bar with a new one.
    void open()
    {
        BrixPresetMenu::Config config;
        config.presetFolder = folder.getFullPathName();
        bar = std::make_unique<Presets> (processor, "Korvel", "Pelorin", config);
        bar->setBrowserTopOffset (40);
        host.setBounds (0, 0, 500, 400);
        host.addAndMakeVisible (*bar);
        bar->setBounds (70, 5, 360, 30);
        bar->addListener (&listener);
        bar->showPresetBrowser (true);
        // A fatal assertion in a helper leaves only the helper; the test that called it runs on.
        ASSERT_NE (bar->getBrowser(), nullptr);
    }

    // The listener is declared after the bar and so is destroyed before it, which is why it must
    // be removed here. The bar is null in a test that never calls open.
    ~PresetBrowserTest() override
    {
        if (bar != nullptr)
            bar->removeListener (&listener);
    }

    // Valid only while the browser is open, since getBrowser returns null once it is closed.
    Element& root() { return bar->getBrowser()->getContainer().getRoot(); }

    // "name" for a preset row, "[name]" / "[name]+" for a closed / open folder, children
    // indented by their level.
    static void describe (const Element& node, int level, juce::StringArray& out)
    {
        // The walk enters closed folders too, so a row's presence says nothing about whether it
        // shows; only the "+" does. The root itself is not listed.
        for (const auto* child : node.children)
        {
            const auto name = child->isFolder() ? "[" + child->file.getFileName() + "]" + (child->expanded ? "+" : "")
                                                : child->file.getFileNameWithoutExtension();
            out.add (juce::String::repeatedString ("  ", level) + name);
            describe (*child, level + 1, out);
        }
    }

    juce::StringArray rows()
    {
        juce::StringArray out;
        describe (root(), 0, out);
        return out;
    }

    // The path is relative to the preset folder and includes the extension, as in "F/inner" + ext.
    // Gives null when the tree has no such element.
    Element* row (const juce::String& relativePath)
    {
        const auto path = bar->getBrowser()->getContainer().findElementPath (folder.getChildFile (relativePath));
        return path.isEmpty() ? nullptr : path.getLast();
    }

    StateProcessor processor;
    juce::Component host;
    std::unique_ptr<Presets> bar;
    RecordingListener listener;
};

TEST_F (PresetBrowserTest, foldersComeFirstWhileTheListSortsByFullPath)
{
    makePreset ("Z/x" + ext);
    const auto b = makePreset ("B" + ext);
    makePreset ("a/deeper/c" + ext);
    makePreset ("a/item10" + ext);
    makePreset ("a/item9" + ext);
    folder.getChildFile ("empty").createDirectory();
    folder.getChildFile ("notes.txt").create();
    open();

    EXPECT_EQ (rows(), (juce::StringArray { "[a]", "  [deeper]", "    c", "  item9", "  item10", "[Z]", "  x", "B" }));
    // By full path the list is a/deeper/c, a/item9, a/item10, B, Z/x, which puts B at index 3. The
    // empty folder and the text file appear in neither order.
    EXPECT_EQ (bar->getPresetFiles().indexOf (folder.getChildFile ("B" + ext).getFullPathName()), 3);

    // The list steps from B to Z's x, although the browser shows Z above B.
    bar->processLoadCurrentStateFromPreset (b, true, {});
    listener.events.clear();
    bar->loadNextPreset();
    // Indexing a StringArray past its end gives an empty string, so a missing event fails the
    // check and does not crash.
    EXPECT_EQ (listener.events[0], "requested x");
}

TEST_F (PresetBrowserTest, aLoneVisibleFolderOpensAndASecondEntryOfAnyKindKeepsAllClosed)
{
    makePreset ("Only/p" + ext);
    folder.getChildFile (".hidden").create();
    open();
    EXPECT_EQ (rows(), (juce::StringArray { "[Only]+", "  p" }));

    bar->showPresetBrowser (false);
    // The text file gets no row, yet it counts as a second visible entry and keeps the folder
    // closed.
    folder.getChildFile ("readme.txt").create();
    open();
    EXPECT_EQ (rows(), (juce::StringArray { "[Only]", "  p" }));
}

TEST_F (PresetBrowserTest, clicksToggleFoldersAndOpenFoldersSurviveARescanButNotAReopen)
{
    makePreset ("F/p" + ext);
    makePreset ("G/q" + ext);
    open();
    auto* f = row ("F");
    ASSERT_NE (f, nullptr);

    f->mouseUp (clickOn (*f, 1));
    EXPECT_TRUE (f->expanded);

    // Both releases of a double click toggle: it ends as it was.
    f->mouseUp (clickOn (*f, 1));
    f->mouseUp (clickOn (*f, 2));
    // The two releases have closed F and opened it again, so the double click callback that
    // follows them must not toggle a third time.
    f->mouseDoubleClick (clickOn (*f, 2));
    EXPECT_TRUE (f->expanded);

    makePreset ("F/new" + ext);
    // The element f is not used after the scan; rows() walks the tree afresh, whatever became of
    // the old elements.
    bar->scanPresetFolder();
    EXPECT_EQ (rows(), (juce::StringArray { "[F]+", "  new", "  p", "[G]", "  q" }));

    bar->showPresetBrowser (false);
    bar->showPresetBrowser (true);
    EXPECT_EQ (rows(), (juce::StringArray { "[F]", "  new", "  p", "[G]", "  q" }));
}

TEST_F (PresetBrowserTest, aClickAsksForThePresetAndADoubleClickClosesTheBrowser)
{
    makePreset ("One" + ext, 3.0f);
    makePreset ("Two" + ext, 4.0f);
    open();
    listener.events.clear();
    auto* one = row ("One" + ext);
    ASSERT_NE (one, nullptr);

    one->mouseUp (clickOn (*one, 1));
    EXPECT_EQ (listener.events.joinIntoString (","), "requested One");
    // The click has so far only reported its request. The load finishes while messages are pumped,
    // and a gain of 3 shows that it was One and not Two, which holds 4.
    ASSERT_TRUE (pumpUntil ([&] { return bar->getCurrentPresetFile().getFileName() == "One" + ext; }));
    EXPECT_FLOAT_EQ (processor.gain->get(), 3.0f);
    EXPECT_NE (bar->getBrowser(), nullptr);

    // Looked up again, so the test does not depend on the element outliving the load.
    one = row ("One" + ext);
    one->mouseUp (clickOn (*one, 2)); // the second release of a double click asks for nothing
    EXPECT_EQ (listener.events.joinIntoString (","), "requested One,loaded One,name One");
    // This closes the browser that holds the row, so the pointer must not be used afterwards.
    one->mouseDoubleClick (clickOn (*one, 2));
    EXPECT_EQ (bar->getBrowser(), nullptr);
    EXPECT_EQ (bar->getBrowserOverlay(), nullptr);
}

TEST_F (PresetBrowserTest, upAndDownStepThroughTheListAndModifiedArrowsAreLeftAlone)
{
    const auto one = makePreset ("One" + ext);
    makePreset ("Two" + ext);
    makePreset ("Three" + ext);
    open();
    bar->processLoadCurrentStateFromPreset (one, true, {});
    auto& container = bar->getBrowser()->getContainer();
    listener.events.clear();

    // No messages are pumped between the keys, so the request for Three has not loaded and the up
    // key still steps from One. True means the key was used; false lets it pass on to other
    // components.
    EXPECT_TRUE (container.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (container.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_FALSE (container.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (container.keyPressed (juce::KeyPress ('a')));
    // "One", "Three", "Two": from One, down is Three and up wraps to Two.
    EXPECT_EQ (listener.events.joinIntoString (","), "requested Three,requested Two");
}

TEST_F (PresetBrowserTest, theOverlayAndTheCloseButtonCloseIt)
{
    makePreset ("One" + ext);
    open();
    bar->getBrowserOverlay()->mouseUp (clickOn (*bar->getBrowserOverlay(), 1));
    EXPECT_EQ (bar->getBrowser(), nullptr);

    bar->showPresetBrowser (true);
    ASSERT_NE (bar->getBrowser()->getCloseButton(), nullptr);
    // The left edge is at 456 and the right one at 484, which leaves 16 to the browser's edge at
    // 500, the same as above the button.
    EXPECT_EQ (bar->getBrowser()->getCloseButton()->getBounds(), juce::Rectangle<int> (500 - 44, 16, 28, 28));
    bar->getBrowser()->getCloseButton()->triggerClick();
    // triggerClick only posts a message, so the browser closes once messages are pumped, while the
    // overlay's click above closed it at once.
    ASSERT_TRUE (pumpUntil ([&] { return bar->getBrowser() == nullptr; }));

    // Without a close button the browser is shown anew without one.
    bar->showPresetBrowser (true);
    bar->setShowCloseButton (false);
    EXPECT_EQ (bar->getBrowser()->getCloseButton(), nullptr);

    // A click on the field toggles the browser.
    const auto field = bar->getTextArea().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // Built by hand because clickOn aims at the centre of the whole component and this click has
    // to land in the text area.
    bar->mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), field, {}, 0, 0, 0, 0, 0, bar.get(), bar.get(), now,
                    field, now, 1, false });
    EXPECT_EQ (bar->getBrowser(), nullptr);
}

TEST_F (PresetBrowserTest, rowsAreTwentyHighAndIndentedByTheirLevel)
{
    makePreset ("F/inner" + ext);
    makePreset ("top" + ext);
    open();

    // The browser begins 40 below the host's top and takes the rest of it.
    EXPECT_EQ (bar->getBrowser()->getBounds(), juce::Rectangle<int> (0, 40, 500, 360));
    EXPECT_EQ (bar->getBrowserOverlay()->getBounds(), juce::Rectangle<int> (0, 40, 500, 360));
    // The browser follows its parent's size without being shown again: 420 less the offset of 40
    // gives 380. The old size is restored because the row widths below count on 500.
    host.setSize (520, 420);
    EXPECT_EQ (bar->getBrowser()->getBounds(), juce::Rectangle<int> (0, 40, 520, 380));
    host.setSize (500, 400);

    auto* f = row ("F");
    auto* inner = row ("F/inner" + ext);
    auto* top = row ("top" + ext);
    EXPECT_EQ (f->getBounds(), juce::Rectangle<int> (0, 0, 500, 20));
    EXPECT_EQ (top->getBounds(), juce::Rectangle<int> (0, 20, 500, 20));
    EXPECT_TRUE (inner->getBounds().isEmpty()) << "a closed folder's rows take no room";
    // Visible rows plus the root and one more.
    EXPECT_EQ (bar->getBrowser()->getContainer().getHeight(), 2 * 20 + 40);

    // The rows are laid out within the click itself, so the new bounds can be read without pumping
    // messages. The inner row takes the place at 20 and pushes the top one to 40.
    f->mouseUp (clickOn (*f, 1));
    EXPECT_EQ (inner->getBounds(), juce::Rectangle<int> (0, 20, 500, 20));
    EXPECT_EQ (top->getY(), 40);
    EXPECT_EQ (bar->getBrowser()->getContainer().getHeight(), 3 * 20 + 40);
    EXPECT_FLOAT_EQ (f->getContentLeft(), 27.0f);
    // One level of depth moves the content 22 to the right, from 27 to 49.
    EXPECT_FLOAT_EQ (inner->getContentLeft(), 49.0f);
}

TEST_F (PresetBrowserTest, loadingAPresetInAClosedFolderOpensItAndScrollsToTheRow)
{
    // The padded numbers and the name "deep" put the wanted row last in Z, and the preset beside Z
    // keeps the folder closed at first.
    for (int i = 0; i < 30; ++i)
        makePreset ("Z/A" + juce::String (i).paddedLeft ('0', 2) + ext);
    const auto hidden = makePreset ("Z/deep" + ext);
    makePreset ("top" + ext);
    open();
    EXPECT_FALSE (row ("Z")->expanded);

    bar->processLoadCurrentStateFromPreset (hidden, true, {});
    // The wait is only for the folder to open, so the scrolling has to be done by the time this is
    // seen.
    ASSERT_TRUE (pumpUntil ([&] { return row ("Z")->expanded; }));
    const auto deepRow = row ("Z/deep" + ext)->getBounds();
    const auto& viewport = bar->getBrowser()->getViewport();
    EXPECT_GE (deepRow.getY(), viewport.getViewPositionY());
    EXPECT_LE (deepRow.getBottom(), viewport.getViewPositionY() + viewport.getViewHeight());
    // With Z open, its own row and the 30 numbered ones stand above the wanted row, which spans
    // 620 to 640. The browser is 360 high, so the row cannot be in view at position 0.
    EXPECT_GT (viewport.getViewPositionY(), 0);
}

TEST_F (PresetBrowserTest, withoutAParentNothingIsShownButTheFolderIsScanned)
{
    BrixPresetMenu::Config config;
    config.presetFolder = folder.getFullPathName();
    Presets alone (processor, "Korvel", "Pelorin", config);
    // Made after the bar was constructed, so the count of 1 below shows that showPresetBrowser
    // scans even when it has nowhere to put a browser.
    makePreset ("Late" + ext);
    alone.showPresetBrowser (true);
    EXPECT_EQ (alone.getBrowser(), nullptr);
    EXPECT_EQ (alone.getNumPresets(), 1);
}

} // namespace
} // namespace presetstest
