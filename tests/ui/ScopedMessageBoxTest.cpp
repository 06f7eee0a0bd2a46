// The message box with one owner: a real alert window (asynchronous, so nothing waits)
// goes when its handle goes or is replaced, and the user's "OK" leaves the handle with
// nothing to dismiss; a presenter sees the texts and is told of the dismissal once.

#include "UiTestFixture.h"

#include "ui/ScopedMessageBox.h"

namespace uitest
{
namespace
{

using Karvo::Pelorin::ScopedMessageBox;

int countAlertWindows (const juce::String& title)
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            count += window->getName() == title ? 1 : 0;

    return count;
}

using ScopedMessageBoxTest = UiTest;

TEST_F (ScopedMessageBoxTest, theAlertWindowGoesWithItsHandleOrWithTheUsersOk)
{
    {
        auto box = ScopedMessageBox::show (juce::MessageBoxIconType::WarningIcon, "First", "Goes with its handle");
        EXPECT_TRUE (box.isShowing());
        EXPECT_EQ (countAlertWindows ("First"), 1);

        // Replacing the handle's box dismisses the old one.
        box = ScopedMessageBox::show (juce::MessageBoxIconType::WarningIcon, "Second", "Replaces the first");
        EXPECT_EQ (countAlertWindows ("First"), 0);
        EXPECT_EQ (countAlertWindows ("Second"), 1);
    }

    EXPECT_EQ (countAlertWindows ("Second"), 0);
    pumpFor (20);

    auto answered = ScopedMessageBox::show (juce::MessageBoxIconType::InfoIcon, "Third", "Answered by the user");
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); window != nullptr && window->getName() == "Third")
            window->exitModalState (0);

    ASSERT_TRUE (pumpUntil ([&answered] { return ! answered.isShowing(); }));
    EXPECT_EQ (countAlertWindows ("Third"), 0);
    answered.close();
}

TEST_F (ScopedMessageBoxTest, aPresenterSeesTheTextsAndOneDismissal)
{
    juce::StringArray shown;
    int dismissals = 0;
    ScopedMessageBox::setPresenterForTesting ([&] (juce::MessageBoxIconType, const juce::String& title, const juce::String& message)
                                              {
                                                  shown.add (title + "|" + message);
                                                  return [&dismissals] { ++dismissals; };
                                              });
    {
        auto box = ScopedMessageBox::show (juce::MessageBoxIconType::WarningIcon, "Title", "Message");
        EXPECT_EQ (shown, juce::StringArray ("Title|Message"));
        EXPECT_TRUE (box.isShowing());
        auto moved = std::move (box);
        EXPECT_FALSE (box.isShowing());
        moved.close();
        EXPECT_FALSE (moved.isShowing());
        EXPECT_EQ (dismissals, 1);
    }

    EXPECT_EQ (dismissals, 1);
    ScopedMessageBox::setPresenterForTesting ({});
}

} // namespace
} // namespace uitest
