// Keyboard focus as a user meets it in the plug-in window on the test's display: Tab runs
// through the rig editor's focus order and back to its start without leaving the editor,
// and every stop draws the theme's focus ring while it holds the focus, on the screen
// itself (a control that paints the ring but does not repaint when it gains the focus
// shows nothing). Covered in the states a user walks through: slots holding a model, a
// local pack and an impulse response; the browser's Local tab with its tree, also scrolled
// to a row the user clicked; the tuner; both popovers. With the local tree focused, Down
// selects the first row and its ring shows.

#include "RigEditorFixture.h"

#include "display/FocusRingCheck.h"
#include "display/HostDisplay.h"
#include "display/WindowFocus.h"
#include "ui/ProcessFlags.h"
#include "ui/SettingsStore.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetDialogs.h"
#include "presets/PresetFileFormat.h"
#include "rig/ParameterIds.h"
#include "ui/browser/LocalBrowserComponent.h"
#include "ui/browser/LocalBrowserTreeContent.h"

#include <gtest/gtest.h>

namespace uitest
{

using namespace plugintest;

namespace
{

using Karvo::Pelorin::keyboardNavigationActive;
namespace ids = Karvo::Pelorin::ParameterIds;

class RigEditorFocus : public RigEditor
{
protected:
    // A window on the display holding models in all three slots: a model file in the
    // pedal, a local pack of two models in the amp, an impulse response in the cab.
    AmpEditorComponent& openWithSlotsLoaded()
    {
        auto& rig = open (true);
        const auto pack = settingsFolder.getChildFile ("My Amps");
        pack.createDirectory();
        const auto model = delayModel (1);

        for (auto name : { "Crunch.nam", "Lead.nam" })
            pack.getChildFile (name).replaceWithData (model.getData(), model.getSize());

        const auto drive = settingsFolder.getChildFile ("Drive.nam");
        drive.replaceWithData (model.getData(), model.getSize());
        const auto room = settingsFolder.getChildFile ("Room.wav");
        room.replaceWithData (impulseWav().getData(), impulseWav().getSize());

        rig.pedalTile->filesDropped ({ drive.getFullPathName() }, 5, 5);
        rig.ampTile->filesDropped ({ pack.getFullPathName() }, 5, 5);
        rig.cabTile->filesDropped ({ room.getFullPathName() }, 5, 5);
        EXPECT_TRUE (pumpUntil ([&] {
            return rig.pedalTile->isLoaded() && rig.ampTile->isLoaded() && rig.cabTile->isLoaded() && rig.ampPackSelector.isVisible()
                   && rig.ampPackSelector.nextArrow.isVisible();
        }));
        return rig;
    }

    // A window on the display showing the browser's Local tab on `root` (clicks select
    // without loading), once its tree lists `rows` rows; nullptr when it never does.
    Karvo::Pelorin::ToneBrowser::LocalBrowserComponent* openOnTheLocalTab (const juce::File& root, size_t rows)
    {
        Karvo::Pelorin::SettingsStore::writeValue ("localBrowser", "rootDirectory", root.getFullPathName());
        Karvo::Pelorin::SettingsStore::writeValue ("browser", "autoLoadFirstModelOnClick", false);
        auto& rig = open (true);

        if (rig.toneBrowser == nullptr)
            return nullptr;

        rig.toneBrowser->localTab.triggerClick();
        auto& local = rig.toneBrowser->getLocalBrowser();
        return pumpUntil ([&] { return local.isVisible() && local.getRows().size() == rows; }) ? &local : nullptr;
    }

    juce::ComponentPeer& peer() { return *window->getPeer(); }

    bool pressKey (int code, int modifiers = 0) { return peer().handleKeyPress (juce::KeyPress (code, juce::ModifierKeys (modifiers), 0)); }

    // A click at `position` (the window's coordinates) through the window's peer, as the
    // display sends it: the pointer moves there, presses and lets go.
    void clickAt (juce::Point<float> position)
    {
        for (const auto modifiers : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers, juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    juce::Rectangle<int> shownArea (juce::Component& c) const { return focusring::shownArea (*window, c); }
    int ringPixels (juce::Rectangle<int> area) const { return focusring::ringPixels (*window, area); }
    bool screenShows (juce::Rectangle<int> area) const { return focusring::screenShows (*window, area); }

    // Tabs once around the order from the current stop and checks every stop on the way:
    // it lies in the rig editor, paints a ring, and the screen shows it. Returns the stops.
    std::vector<juce::Component*> tabAround()
    {
        std::vector<juce::Component*> stops;
        auto* first = juce::Component::getCurrentlyFocusedComponent();

        for (int n = 0; n < 120; ++n)
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();

            if (focused == nullptr)
            {
                ADD_FAILURE() << "the focus went nowhere after " << stops.size() << " stops";
                return stops;
            }

            if (n > 0 && focused == first)
                return stops;

            SCOPED_TRACE ((juce::String (typeid (*focused).name()) + " \"" + focused->getName() + "\" at "
                           + shownArea (*focused).toString()).toStdString());
            stops.push_back (focused);
            EXPECT_TRUE (window->getAmpEditor().isParentOf (focused)) << "a Tab stop outside the rig editor";
            const auto area = shownArea (*focused);
            EXPECT_FALSE (area.isEmpty()) << "a Tab stop that cannot be seen";

            if (! area.isEmpty())
            {
                EXPECT_GT (ringPixels (area), 0) << "draws no focus ring";
                EXPECT_TRUE (pumpUntil ([&] { return screenShows (area); }, 3000)) << "the screen does not show its focused state";
            }

            pressKey (juce::KeyPress::tabKey);
            pumpFor (5);
        }

        ADD_FAILURE() << "Tab never came back to the first stop";
        return stops;
    }

    // Starts keyboard navigation as a user does: the window has the focus and Tab is pressed.
    void startNavigation()
    {
        // JUCE takes in the display's focus event for the window first: handled later, it
        // would hand the focus back to the window itself from whichever stop held it then.
        ASSERT_TRUE (windowfocus::focusWindow (*window));
        window->grabKeyboardFocus();
        ASSERT_TRUE (pressKey (juce::KeyPress::tabKey));
        ASSERT_TRUE (keyboardNavigationActive);
    }
};

TEST_F (RigEditorFocus, everyTabStopOfTheRigAndTheBrowseTabDrawsItsRing)
{
    if (! hosttest::haveDisplay())
        GTEST_SKIP() << "needs an X display";

    auto& rig = openWithSlotsLoaded();
    ASSERT_NO_FATAL_FAILURE (startNavigation());
    const auto stops = tabAround();

    // The controls the trial found without a ring are among the stops.
    const auto has = [&] (juce::Component* c) { return std::find (stops.begin(), stops.end(), c) != stops.end(); };
    EXPECT_TRUE (has (&rig.presetMenu));
    EXPECT_TRUE (has (&rig.presetMenu.getSaveButton()));
    EXPECT_TRUE (has (&rig.previousPresetArrow));
    EXPECT_TRUE (has (&rig.nextPresetArrow));
    EXPECT_TRUE (has (rig.appearanceSwitch.get()));
    EXPECT_TRUE (has (&rig.pedalTile->clearButton));
    EXPECT_TRUE (has (&rig.cabTile->clearButton));
    EXPECT_TRUE (has (&rig.ampPackSelector.previousArrow));
    EXPECT_TRUE (has (&rig.zoomLabel));
}

TEST_F (RigEditorFocus, theLocalTabsStopsDrawTheirRingsAndDownSelectsTheFirstRow)
{
    if (! hosttest::haveDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto root = settingsFolder.getChildFile ("Local Models");
    root.getChildFile ("Amps").createDirectory();
    root.getChildFile ("Clean.nam").replaceWithData (delayModel().getData(), delayModel().getSize());
    auto* opened = openOnTheLocalTab (root, 2);
    ASSERT_NE (opened, nullptr);
    auto& local = *opened;
    auto& tree = local.getTreeContent();

    ASSERT_NO_FATAL_FAILURE (startNavigation());
    const auto stops = tabAround();
    EXPECT_NE (std::find (stops.begin(), stops.end(), &tree), stops.end());
    EXPECT_NE (std::find (stops.begin(), stops.end(), &local.rootButton), stops.end());

    // With the tree focused and nothing selected, Down selects the first row and shows
    // its ring.
    tree.grabKeyboardFocus();
    ASSERT_TRUE (local.getSelectedPath().isEmpty());
    EXPECT_TRUE (pressKey (juce::KeyPress::downKey));
    EXPECT_EQ (local.getSelectedPath(), local.getRows()[0].file.getFullPathName());
    const auto firstRow = window->getLocalArea (&tree, juce::Rectangle<int> (0, 0, tree.getWidth(), 28)).getIntersection (shownArea (tree));
    EXPECT_GT (ringPixels (firstRow), 0);
    EXPECT_TRUE (pumpUntil ([&] { return screenShows (firstRow); }, 3000));
}

TEST_F (RigEditorFocus, theLocalTreeStaysAStopWhenItIsScrolledToARowTheUserClicked)
{
    if (! hosttest::haveDisplay())
        GTEST_SKIP() << "needs an X display";

    // Three folders of four models and an impulse response after them: with the folders
    // open the tree is taller than its view, and the impulse response lies below it.
    const auto root = settingsFolder.getChildFile ("Local Models");
    for (auto folder : { "Amps", "Cabs", "Pedals" })
    {
        root.getChildFile (folder).createDirectory();

        for (auto name : { "A.nam", "B.nam", "C.nam", "D.nam" })
            root.getChildFile (folder).getChildFile (name).replaceWithData (delayModel().getData(), delayModel().getSize());
    }

    root.getChildFile ("Room.wav").replaceWithData (impulseWav().getData(), impulseWav().getSize());
    auto* opened = openOnTheLocalTab (root, 4);
    ASSERT_NE (opened, nullptr);
    auto& rig = editor();
    auto& local = *opened;
    auto& tree = local.getTreeContent();

    for (int folder = 2; folder >= 0; --folder)
        local.toggleExpansion (local.getRows()[(size_t) folder]);

    ASSERT_TRUE (pumpUntil ([&] { return local.getRows().size() == 16; }));
    auto& view = local.getTreeViewport();
    ASSERT_GT (tree.getHeight(), view.getHeight());

    // The user scrolls to the end and clicks the impulse response, then goes on with Tab.
    ASSERT_NO_FATAL_FAILURE (startNavigation());
    view.setViewPosition (0, tree.getHeight() - view.getHeight());
    const auto irRow = juce::Rectangle<int> (0, 15 * local.rowHeight, tree.getWidth(), local.rowHeight);
    clickAt (window->getLocalArea (&tree, irRow).getCentre().toFloat());
    ASSERT_EQ (local.getSelectedPath(), root.getChildFile ("Room.wav").getFullPathName());
    ASSERT_LT (rig.toneBrowser->getLocalArea (&tree, tree.getLocalBounds()).getY(), 0);

    // Tab from the search field reaches the tree, and Shift+Tab from Auto Load comes back.
    ASSERT_TRUE (pressKey (juce::KeyPress::tabKey));
    ASSERT_TRUE (keyboardNavigationActive);
    const auto stops = tabAround();
    const auto search = std::find (stops.begin(), stops.end(), &rig.toneBrowser->searchBox);
    ASSERT_NE (search, stops.end());
    EXPECT_EQ (stops[(size_t) (search - stops.begin() + 1) % stops.size()], &tree);

    rig.autoLoadSwitch.grabKeyboardFocus();
    pressKey (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &tree);
}

TEST_F (RigEditorFocus, aPopoverOpenedByTheMouseHoldsTheKeyboardAndGivesItBackToItsOpener)
{
    if (! hosttest::haveDisplay())
        GTEST_SKIP() << "needs an X display";

    auto& rig = open (true);
    ASSERT_NO_FATAL_FAILURE (startNavigation());
    const auto focused = [] { return juce::Component::getCurrentlyFocusedComponent(); };
    const auto centreOf = [this] (juce::Component& c) { return window->getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat(); };

    // The EQ-reset popover, opened by a click: Tab goes to its first row and stays among
    // its rows; Escape closes it and the focus goes back to its button.
    auto& eqButton = *rig.eqResetSettingsButton;
    ASSERT_TRUE (pumpUntil ([&] { return eqButton.isShowing(); }));
    clickAt (centreOf (eqButton));
    ASSERT_TRUE (rig.isEqResetPopoverOpen());
    ASSERT_FALSE (keyboardNavigationActive);
    EXPECT_TRUE (pressKey (juce::KeyPress::tabKey));
    EXPECT_EQ (focused(), &rig.eqResetBehaviorPopover->dontResetOption);
    const auto rows = tabAround();
    EXPECT_EQ (rows.size(), 4u);
    for (auto* stop : rows)
        EXPECT_TRUE (rig.eqResetBehaviorPopover->isParentOf (stop));
    EXPECT_TRUE (pressKey (juce::KeyPress::escapeKey));
    EXPECT_FALSE (rig.isEqResetPopoverOpen());
    EXPECT_EQ (focused(), &eqButton);

    // A delay-compensation popover, opened by a click on the cab tile's caption band.
    clickAt (window->getLocalArea (&rig, rig.pdcOpenerArea (AmpEditorComponent::PdcOffsetSlot::cab)).getCentre().toFloat());
    ASSERT_TRUE (rig.isPdcPopoverOpen());
    auto& popover = *rig.pdcPopovers[2];
    EXPECT_TRUE (pressKey (juce::KeyPress::tabKey));
    EXPECT_TRUE (popover.isParentOf (focused()));
    for (auto* stop : tabAround())
        EXPECT_TRUE (popover.isParentOf (stop));

    // Closed, it holds no focus: nothing hidden takes a key.
    EXPECT_TRUE (pressKey (juce::KeyPress::escapeKey));
    EXPECT_FALSE (rig.isPdcPopoverOpen());
    EXPECT_TRUE (focused() == nullptr || focused()->isShowing());
    EXPECT_FALSE (popover.isParentOf (focused()));
}

TEST_F (RigEditorFocus, thePresetFieldOpensItsListAndSaveSavesFromTheKeyboard)
{
    if (! hosttest::haveDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto folder = Karvo::Pelorin::PelorinPresetMenu::getPresetFolder();
    folder.createDirectory();
    for (const auto& [name, out] : { std::pair<const char*, float> { "Alpha", -1.0f }, { "Bravo", -2.0f } })
    {
        setParameter (ids::out, out);
        ASSERT_TRUE (BrixPresetMenu::PresetFileFormat::writePresetTree (folder.getChildFile (juce::String (name) + ".pelorinpreset"),
                                                                         savedState()));
    }
    const auto alpha = folder.getChildFile ("Alpha.pelorinpreset"), bravo = folder.getChildFile ("Bravo.pelorinpreset");

    // The overwrite question is answered Yes.
    juce::StringArray questions;
    BrixPresetMenu::PresetDialogs::setQuestionHookForTesting ([&questions] (const auto& q, auto answer) { questions.add (q.title); answer (1); });
    const auto restoreDialogs = [] { BrixPresetMenu::PresetDialogs::setQuestionHookForTesting ({}); };
    struct Restore { std::function<void()> fn; ~Restore() { fn(); } } restore { restoreDialogs };

    auto& rig = open (true);
    auto& menu = rig.presetMenu;
    const auto focused = [] { return juce::Component::getCurrentlyFocusedComponent(); };
    ASSERT_NO_FATAL_FAILURE (startNavigation());

    for (int n = 0; n < 12 && focused() != &menu; ++n)
        pressKey (juce::KeyPress::tabKey);

    ASSERT_EQ (focused(), &menu) << "the preset field is no Tab stop";
    EXPECT_GT (ringPixels (shownArea (menu)), 0);

    // Return opens the list, which takes the focus; Down and Up step through it.
    EXPECT_TRUE (pressKey (juce::KeyPress::returnKey));
    ASSERT_TRUE (menu.isBrowserShowing());
    auto& list = menu.getBrowser()->getContainer();
    EXPECT_EQ (focused(), &list);
    EXPECT_TRUE (pressKey (juce::KeyPress::downKey));
    ASSERT_TRUE (pumpUntil ([&] { return menu.getCurrentPresetFile() == bravo; }));
    EXPECT_TRUE (pressKey (juce::KeyPress::upKey));
    ASSERT_TRUE (pumpUntil ([&] { return menu.getCurrentPresetFile() == alpha; }));

    // Under the list's veil nothing is a stop; the header above it stays one.
    const auto stops = tabAround();
    const auto has = [&] (juce::Component* c) { return std::find (stops.begin(), stops.end(), c) != stops.end(); };
    EXPECT_TRUE (has (&list));
    EXPECT_TRUE (has (rig.logoButton.get()));
    EXPECT_TRUE (has (rig.tunerButton.get()));
    for (auto* stop : stops)
    {
        if (stop != &list)
        {
            EXPECT_LT (rig.getLocalArea (stop, stop->getLocalBounds()).getY(), Karvo::Pelorin::PelorinPresetMenu::browserTopOffsetInParent)
                << typeid (*stop).name() << " lies under the veil";
        }
    }

    // Return on the field closes the list again, and the focus stays there.
    for (int n = 0; n < 12 && focused() != &menu; ++n)
        pressKey (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (focused(), &menu);
    EXPECT_TRUE (pressKey (juce::KeyPress::returnKey));
    EXPECT_FALSE (menu.isBrowserShowing());
    EXPECT_EQ (focused(), &menu);

    // Save follows the field; Return on it saves over the loaded preset once asked.
    alpha.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5));
    const auto before = alpha.getLastModificationTime();
    EXPECT_TRUE (pressKey (juce::KeyPress::tabKey));
    ASSERT_EQ (focused(), &menu.getSaveButton());
    EXPECT_GT (ringPixels (shownArea (menu.getSaveButton())), 0);
    EXPECT_TRUE (pressKey (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return alpha.getLastModificationTime() != before; }));
    EXPECT_EQ (questions, juce::StringArray { "Overwrite Preset?" });
    EXPECT_EQ (menu.getCurrentPresetFile(), alpha);
}

TEST_F (RigEditorFocus, theTunersAndThePopoversStopsDrawTheirRings)
{
    if (! hosttest::haveDisplay())
        GTEST_SKIP() << "needs an X display";

    auto& rig = open (true);
    ASSERT_NO_FATAL_FAILURE (startNavigation());

    rig.setTunerOpen (true);
    ASSERT_TRUE (pumpUntil ([&] { return rig.tunerPanel.isVisible() && ! rig.isAnimationTimerRunning(); }));
    tabAround();
    rig.setTunerOpen (false);
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.isTunerShown(); }));

    // The EQ-reset popover, opened from the keyboard, keeps the focus among its rows.
    ASSERT_TRUE (pumpUntil ([&] { return rig.eqResetSettingsButton->isShowing(); }));
    rig.eqResetSettingsButton->grabKeyboardFocus();
    EXPECT_TRUE (pressKey (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return rig.isEqResetPopoverOpen(); }));
    EXPECT_TRUE (rig.eqResetBehaviorPopover->isParentOf (juce::Component::getCurrentlyFocusedComponent()));
    const auto rows = tabAround();
    EXPECT_EQ (rows.size(), 4u);
}

} // namespace
} // namespace uitest
