// The appearance manager: its preference from the settings file and its notifications,
// the desktop's setting as a test sets it, and the appearance switch.

#include "UiTestFixture.h"

#include "ui/AppearanceSwitchComponent.h"

namespace uitest
{
namespace
{
using namespace Karvo::Pelorin;

// The manager is given the address of a local object, so a test that adds one of these removes it
// again before the object goes out of scope.
struct CountingListener : AppearanceManager::Listener
{
    void appearanceChanged() override { ++calls; }
    int calls = 0;
};

using AppearanceManagerTest = UiTest;

// Each row sets up the settings file and the desktop, builds a fresh manager, compares what it
// made of them and deletes it again.
TEST_F (AppearanceManagerTest, creationFollowsTheStoredPreferenceAndNotifiesNobody)
{
    struct Case
    {
        // Null means that no value is written, so the manager starts without a settings entry.
        const char* stored;
        bool systemDark;
        AppearancePreference preference;
        bool dark;
    };
    // Without an entry the desktop decides. The "light" and "dark" rows give the desktop the
    // opposite state, so the result can only come from the file. "Dark" with a capital is not a
    // known value and counts as automatic; there the preference check tells the two apart, since
    // the state would be dark either way.
    const Case cases[] = {
        { nullptr, true, AppearancePreference::automatic, true },
        { nullptr, false, AppearancePreference::automatic, false },
        { "light", true, AppearancePreference::light, false },
        { "dark", false, AppearancePreference::dark, true },
        { "Dark", true, AppearancePreference::automatic, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "no appearance section");
        // Each row starts without a file, so a mode written by the row before cannot leak into it.
        settingsFile().deleteFile();
        if (c.stored != nullptr)
            SettingsStore::writeValue ("appearance", "mode", juce::String (c.stored));
        systemDark = c.systemDark;
        // The flag starts at the opposite of the expected value, so the check below passes only if
        // creation writes it.
        darkAppearanceActive = ! c.dark;

        auto* manager = AppearanceManager::getInstance();
        EXPECT_EQ (AppearanceManager::getInstance(), manager);
        EXPECT_EQ (manager->getPreference(), c.preference);
        EXPECT_EQ (manager->isDark(), c.dark);
        EXPECT_EQ (darkAppearanceActive, c.dark);
        // Deleting must also clear the stored instance. Otherwise the next row would get a
        // dangling pointer instead of a new manager that reads the file again.
        delete manager;
        EXPECT_EQ (AppearanceManager::getInstanceWithoutCreating(), nullptr);
        EXPECT_EQ (darkAppearanceActive, c.dark) << "the flag keeps its last value";
    }
}

TEST_F (AppearanceManagerTest, aNewPreferenceIsStoredAndNotifiesOnceEvenWithTheSameState)
{
    // Automatic on a dark desktop is already dark, so the first step to the dark preference
    // changes the preference but not the state, and must still notify once.
    systemDark = true;
    auto* manager = AppearanceManager::getInstance();
    CountingListener listener;
    manager->addListener (&listener);

    manager->setPreference (AppearancePreference::dark);
    EXPECT_TRUE (darkAppearanceActive);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (SettingsStore::readAppearanceMode(), AppearancePreference::dark);
    // Looks at the raw text, because a writer and a reader that changed together would still agree
    // with each other. It fixes the key, the lower-case value and the space after the colon.
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("\"mode\": \"dark\""));

    manager->setPreference (AppearancePreference::dark);
    EXPECT_EQ (listener.calls, 1) << "the same preference again tells nobody";

    manager->setPreference (AppearancePreference::light);
    EXPECT_FALSE (darkAppearanceActive);
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ (SettingsStore::readAppearanceMode(), AppearancePreference::light);

    // The desktop turns light first, so going from light to automatic again leaves the state as it
    // is and the third call comes from the preference alone.
    systemDark = false;
    manager->setPreference (AppearancePreference::automatic);
    EXPECT_FALSE (darkAppearanceActive);
    EXPECT_EQ (listener.calls, 3);
    EXPECT_EQ (SettingsStore::readAppearanceMode(), AppearancePreference::automatic);
    manager->removeListener (&listener);
}

TEST_F (AppearanceManagerTest, aDesktopChangeCountsOnlyInAutomaticModeAndOnlyWhenItChangesTheState)
{
    systemDark = false;
    auto* manager = AppearanceManager::getInstance();
    CountingListener listener;
    manager->addListener (&listener);
    // The test plays the desktop: it sets systemDark and then calls the callback itself. The order
    // matters, because the callback reads the setting when it runs.
    auto& desktopListener = *manager;

    desktopListener.darkModeSettingChanged();
    EXPECT_EQ (listener.calls, 0) << "the same state as before";

    systemDark = true;
    desktopListener.darkModeSettingChanged();
    EXPECT_EQ (listener.calls, 1);
    EXPECT_TRUE (darkAppearanceActive);

    manager->setPreference (AppearancePreference::light);
    ASSERT_EQ (listener.calls, 2);
    // Taken after setPreference, so that only reads made by the two callbacks below would raise
    // the count.
    const auto readsBefore = systemReads;
    systemDark = false;
    desktopListener.darkModeSettingChanged();
    // Ends on dark, the opposite of the fixed preference, so a manager that followed the desktop
    // would fail the flag check as well.
    systemDark = true;
    desktopListener.darkModeSettingChanged();
    EXPECT_EQ (listener.calls, 2) << "a fixed preference ignores the desktop";
    EXPECT_EQ (systemReads, readsBefore) << "and does not even read it";
    EXPECT_FALSE (darkAppearanceActive);
    manager->removeListener (&listener);
}

TEST_F (AppearanceManagerTest, aListenerRemovedDuringTheCallIsSkipped)
{
    // Each removes the other when called: whichever comes first, the other is skipped.
    struct Remover : AppearanceManager::Listener
    {
        void appearanceChanged() override
        {
            ++calls;
            // Changes the listener list while the manager is still walking through it, which is
            // the case under test.
            manager->removeListener (other);
        }
        AppearanceManager* manager = nullptr;
        AppearanceManager::Listener* other = nullptr;
        int calls = 0;
    } first, second;
    auto* manager = AppearanceManager::getInstance();
    // All links are set before either listener is added, because a call uses both pointers without
    // a null check.
    first.manager = second.manager = manager;
    first.other = &second;
    second.other = &first;
    manager->addListener (&first);
    manager->addListener (&second);

    manager->setDarkMode (true, true);
    // The sum leaves the order open: 1 + 0 and 0 + 1 both pass. 2 would mean that a removed
    // listener was still called, 0 that nobody was.
    EXPECT_EQ (first.calls + second.calls, 1);
    // One of the two is already gone and the test does not know which, so it removes both.
    manager->removeListener (&first);
    manager->removeListener (&second);
}

//==============================================================================
// The switch

struct SwitchFixture : UiTest
{
    // Only records what the switch asks for. Nothing is written back, so the shown preference
    // stays as it is unless a test sets it.
    SwitchFixture() { appearanceSwitch.onChange = [this] (AppearancePreference p) { reported.push_back (p); }; }

    // Builds the press and the release by hand and calls the handlers directly, so no window is
    // needed. Both events carry the press position as the mouse-down point.
    void click (juce::Point<float> down, juce::Point<float> up)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto time = juce::Time::getCurrentTime();
        const juce::MouseEvent press (source, down, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0,
                                      &appearanceSwitch, &appearanceSwitch, time, down, time, 1, false);
        appearanceSwitch.mouseDown (press);
        // A move of more than 3 px counts as a drag: from x 50 to x 80 is 30 px, while a release
        // on the same point is 0.
        const bool dragged = up.getDistanceFrom (down) > 3.0f;
        const juce::MouseEvent release (source, up, {}, 1.0f, 0, 0, 0, 0, &appearanceSwitch, &appearanceSwitch, time, down,
                                        time, 1, dragged);
        appearanceSwitch.mouseUp (release);
    }

    AppearanceSwitchComponent appearanceSwitch { nullptr, nullptr };
    std::vector<AppearancePreference> reported;
};

TEST_F (SwitchFixture, segmentsSplitTheInnerWidthInThirds)
{
    appearanceSwitch.setSize (100, 30);
    // 100 px less a border of 2 on both sides leaves 96, so a segment is 32 wide and they start at
    // 2, 34 and 66. The height is 30 - 4 = 26.
    EXPECT_EQ (appearanceSwitch.getSegmentBounds (0), juce::Rectangle<float> (2, 2, 32, 26));
    EXPECT_EQ (appearanceSwitch.getSegmentBounds (1), juce::Rectangle<float> (34, 2, 32, 26));
    EXPECT_EQ (appearanceSwitch.getSegmentBounds (2), juce::Rectangle<float> (66, 2, 32, 26));

    // The left and top edges belong to a segment, the right and bottom ones do not: 33.9 is still
    // segment 0 and 34 is segment 1. 98 (66 + 32) and y 28 (2 + 26) are outside and give -1.
    EXPECT_EQ (appearanceSwitch.getSegmentAt ({ 2.0f, 2.0f }), 0);
    EXPECT_EQ (appearanceSwitch.getSegmentAt ({ 33.9f, 10.0f }), 0);
    EXPECT_EQ (appearanceSwitch.getSegmentAt ({ 34.0f, 10.0f }), 1);
    EXPECT_EQ (appearanceSwitch.getSegmentAt ({ 97.9f, 27.9f }), 2);
    EXPECT_EQ (appearanceSwitch.getSegmentAt ({ 98.0f, 10.0f }), -1);
    EXPECT_EQ (appearanceSwitch.getSegmentAt ({ 1.5f, 10.0f }), -1);
    EXPECT_EQ (appearanceSwitch.getSegmentAt ({ 50.0f, 28.0f }), -1);
}

TEST_F (SwitchFixture, onlyAClickWithoutDragOnASegmentAsksForAChange)
{
    appearanceSwitch.setSize (100, 30);
    // x 80 lies in the third segment, 66 to 98, which stands for dark.
    click ({ 80.0f, 15.0f }, { 80.0f, 15.0f });
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0], AppearancePreference::dark);
    EXPECT_EQ (appearanceSwitch.preference, AppearancePreference::automatic) << "the owner sets what is shown";

    click ({ 50.0f, 15.0f }, { 80.0f, 15.0f });
    EXPECT_EQ (reported.size(), 1u) << "pressed on one segment, dragged, released on another";
    // The drag asks for nothing, but the hover still follows the pointer to the segment of the
    // release.
    EXPECT_EQ (appearanceSwitch.hoveredSegment, 2);

    click ({ 1.0f, 15.0f }, { 1.0f, 15.0f });
    EXPECT_EQ (reported.size(), 1u) << "the border is no segment";
}

TEST_F (SwitchFixture, keysActOnlyDuringKeyboardNavigation)
{
    appearanceSwitch.setSize (100, 30);
    appearanceSwitch.preference = AppearancePreference::dark;
    // False leaves the key unused, so it can go on to other handlers.
    EXPECT_FALSE (appearanceSwitch.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (reported.empty());

    keyboardNavigationActive = true;
    // Dark is the last segment, so Right stays there instead of wrapping round, yet it is used and
    // reported. Left then asks for light. As nothing writes that back, Return reports dark again.
    EXPECT_TRUE (appearanceSwitch.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (appearanceSwitch.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_TRUE (appearanceSwitch.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (appearanceSwitch.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (appearanceSwitch.keyPressed (juce::KeyPress ('a')));
    const std::vector<AppearancePreference> expected { AppearancePreference::dark, AppearancePreference::light,
                                                       AppearancePreference::dark };
    EXPECT_EQ (reported, expected);
}

} // namespace
} // namespace uitest
