// The phone navigation bar's layout and icon colours, the favourite star's shape and
// dimming, and the spinner's geometry and animation (only while spinning and showing).

#include "UiTestFixture.h"

#include "ui/FavoriteStarButton.h"
#include "ui/FrameSpinnerComponent.h"
#include "ui/PhoneNavigationBar.h"
#include "ui/Theme.h"

#include <cmath>
#include <vector>

namespace uitest
{
namespace
{
using namespace Karvo::Pelorin;

using PhoneBarTest = UiTest;

// Relies on the destinations having the values 0 to 3 in the order of the columns, left to right.
// The bounds are relative to the bar.
std::vector<juce::Rectangle<int>> buttonBounds (PhoneNavigationBar& bar)
{
    std::vector<juce::Rectangle<int>> bounds;
    for (int i = 0; i < 4; ++i)
        bounds.push_back (bar.getButton ((PhoneDestination) i).getBounds());
    return bounds;
}

TEST_F (PhoneBarTest, laysOutFourColumnsInItsButtonArea)
{
    PhoneNavigationBar bar ([] (PhoneDestination) {});
    struct Case
    {
        int width, height;
        juce::Rectangle<int> area;
        std::vector<juce::Rectangle<int>> expected;
    };
    // An empty area means the bar's own width is divided. At 400 a column is 100 wide, so a button
    // of 64 starts at (100 - 64) / 2 = 18. At 150 a column is 37.5 and the buttons are 48 wide, so
    // they overlap and start at -5.25, 32.25, 69.75 and 107.25, with the fraction dropped. At a
    // height of 30 they stay 48 high and start at (30 - 48) / 2 = -9. With the area of 360 from x
    // 20, the first is at 20 + (90 - 64) / 2 = 33.
    const Case cases[] = {
        { 400, 80, {}, { { 18, 0, 64, 56 }, { 118, 0, 64, 56 }, { 218, 0, 64, 56 }, { 318, 0, 64, 56 } } },
        { 150, 56, {}, { { -5, 0, 48, 56 }, { 32, 0, 48, 56 }, { 69, 0, 48, 56 }, { 107, 0, 48, 56 } } },
        { 400, 30, {}, { { 18, -9, 64, 48 }, { 118, -9, 64, 48 }, { 218, -9, 64, 48 }, { 318, -9, 64, 48 } } },
        { 400, 90, { 20, 0, 360, 56 }, { { 33, 0, 64, 56 }, { 123, 0, 64, 56 }, { 213, 0, 64, 56 }, { 303, 0, 64, 56 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        bar.setSize (c.width, c.height);
        bar.setButtonArea (c.area);
        EXPECT_EQ (buttonBounds (bar), c.expected);
    }
}

TEST_F (PhoneBarTest, buttonsReportTheirDestinationAndKeepTheirIconColour)
{
    // Declared before the bar, whose callback refers to it, so it is destroyed after the bar.
    std::vector<PhoneDestination> chosen;
    PhoneNavigationBar bar ([&] (PhoneDestination d) { chosen.push_back (d); });
    EXPECT_TRUE (bar.getButton (PhoneDestination::Rig).getToggleState());
    EXPECT_FALSE (bar.getButton (PhoneDestination::Tuner).getToggleState());
    EXPECT_EQ (bar.getButton (PhoneDestination::Settings).getName(), "Settings");
    EXPECT_EQ (bar.getButton (PhoneDestination::Browser).getDescription(), "Open Browser");
    EXPECT_EQ (getPhoneDestinationText ((PhoneDestination) 7), "");

    // triggerClick() only posts the click, so the callback comes once messages are pumped.
    bar.getButton (PhoneDestination::Tuner).triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return chosen.size() == 1; }));
    EXPECT_EQ (chosen[0], PhoneDestination::Tuner);
    EXPECT_TRUE (bar.getButton (PhoneDestination::Rig).getToggleState()) << "the bar keeps no selection of its own";

    // The buttons need a size before a snapshot can be taken of them.
    bar.setSize (400, 64);
    auto& button = bar.getButton (PhoneDestination::Tuner);
    // Each state is painted and read three times over, which would show a colour that drifts from
    // one repaint to the next.
    for (int round = 0; round < 3; ++round)
        for (bool on : { true, false })
        {
            button.setToggleState (on, juce::dontSendNotification);
            button.createComponentSnapshot (button.getLocalBounds());
            const auto wanted = on ? Theme::accent.get() : Theme::pick (0xE0918A7A, 0xE06F7B8A);
            EXPECT_EQ (button.getIconColour(), wanted);
        }
}

//==============================================================================

using StarTest = UiTest;

TEST_F (StarTest, hasTenPointsAroundTheMiddle)
{
    const auto star = FavoriteStarButton::makeStar (26.0f, 26.0f);
    std::vector<juce::Point<float>> points;
    // Only elements that start or extend the outline carry a corner; the closing element is left
    // out, or the count would not be ten.
    for (juce::Path::Iterator it (star); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    ASSERT_EQ (points.size(), 10u);
    const juce::Point<float> centre (13.0f, 13.0f);
    EXPECT_NEAR (points[0].x, 13.0f, 1.0e-4f);
    EXPECT_NEAR (points[0].y, 3.0f, 1.0e-4f) << "the first point straight above";
    // Even indices are the five tips at radius 10, odd ones the five notches at 4.6.
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR (points[i].getDistanceFrom (centre), i % 2 == 0 ? 10.0f : 4.6f, 1.0e-4f);
}

TEST_F (StarTest, anOffStarThatCannotBeUsedIsDimmed)
{
    FavoriteStarButton star;
    EXPECT_TRUE (star.getClickingTogglesState());
    EXPECT_EQ (star.getOutlineColour().getAlpha(), 0xB8);
    star.setInteractive (false);
    EXPECT_EQ (star.getOutlineColour().getAlpha(), 0x55);
    EXPECT_FALSE (star.getWantsKeyboardFocus());
    EXPECT_EQ (star.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // The star is still not interactive here, so the dimming depends on being off as well.
    star.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (star.getOutlineColour(), Theme::accent.get().brighter (0.28f)) << "a favourite stays opaque";
}

//==============================================================================

using SpinnerTest = UiTest;

// The ring is centred: (30 - 22) / 2 = 4 and (10 - 8) / 2 = 1. The arc's radius is 2 less than the
// ring's, 11 - 2 = 9 and 4 - 2 = 2. The large ring's thickness is 0.068 of its width; the same
// share of 8 would be 0.544, so the 1.0 expected for the small one is a lower limit.
TEST_F (SpinnerTest, sizesItsRingAndArcFromItsBounds)
{
    const auto large = FrameSpinnerComponent::getGeometry (30, 30);
    EXPECT_EQ (large.ring, juce::Rectangle<float> (4.0f, 4.0f, 22.0f, 22.0f));
    EXPECT_NEAR (large.ringThickness, 1.496f, 1.0e-5f);
    EXPECT_EQ (large.arcRadius, 9.0f);
    EXPECT_EQ (large.arcThickness, 2.4f);

    const auto small = FrameSpinnerComponent::getGeometry (10, 10);
    EXPECT_EQ (small.ring, juce::Rectangle<float> (1.0f, 1.0f, 8.0f, 8.0f));
    EXPECT_EQ (small.ringThickness, 1.0f);
    EXPECT_EQ (small.arcRadius, 2.0f);
    EXPECT_EQ (small.arcThickness, 1.5f);
}

TEST_F (SpinnerTest, turnsOnlyWhileSpinningAndShowingByTheMeasuredTime)
{
    FrameSpinnerComponent spinner;
    EXPECT_FALSE (spinner.isAnimating());
    spinner.setSpinning (true);
    EXPECT_FALSE (spinner.isAnimating()) << "hidden: no timer";
    spinner.tick (1000.0);
    EXPECT_EQ (spinner.getPhaseRadians(), 0.0);

    TestWindow window (spinner, 60, 60);
    spinner.setBounds (0, 0, 30, 30);
    EXPECT_TRUE (spinner.isAnimating());

    // A fake clock far ahead of the real one, so that the running timer does not interfere.
    const double t0 = 1.0e12;
    const double turn = juce::MathConstants<double>::twoPi;
    // The jump to the fake clock has an effect of its own on the phase, so the starting phase is
    // read after this tick.
    spinner.tick (t0);
    const auto first = spinner.getPhaseRadians();
    // Sixty steps of about 16.7 ms make one second, each well below the 50 ms limit that is tested
    // further down.
    for (int i = 1; i <= 60; ++i)
        spinner.tick (t0 + i * 1000.0 / 60.0);
    // remainder() takes off whole turns, so the check holds whether or not the phase is wrapped to
    // one turn.
    EXPECT_NEAR (std::remainder (spinner.getPhaseRadians() - first - 1.35 * turn, turn), 0.0, 1.0e-6) << "1.35 turns a second";

    const auto beforeStall = spinner.getPhaseRadians();
    // Half a second passes, but only 0.05 s counts: 1.35 * 0.05 = 0.0675 turns.
    spinner.tick (t0 + 1000.0 + 500.0);
    EXPECT_NEAR (std::remainder (spinner.getPhaseRadians() - beforeStall - 0.0675 * turn, turn), 0.0, 1.0e-6) << "a stall counts 0.05 s";

    spinner.setSpinning (false);
    EXPECT_FALSE (spinner.isAnimating());
    spinner.setVisible (false);
    spinner.setSpinning (true);
    EXPECT_FALSE (spinner.isAnimating()) << "spinning but hidden";
    spinner.setVisible (true);
    EXPECT_TRUE (spinner.isAnimating());
    // The spinner is still visible and spinning; losing its parent alone means it is no longer
    // showing, and that has to stop the animation.
    window.host.removeChildComponent (&spinner);
    EXPECT_FALSE (spinner.isAnimating());
}

} // namespace
} // namespace uitest
