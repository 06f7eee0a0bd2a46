// The update badge: version rules, when it shows, its fade, dismissal and the page it opens.

#include "tests/ui/UiTestFixture.h"

#include "ui/editor/ReleaseVersion.h"
#include "ui/editor/UpdateAvailableBadge.h"

#include <gtest/gtest.h>

namespace uitest
{
namespace
{

using Karvo::Pelorin::parseReleaseVersion;
using Karvo::Pelorin::UpdateAvailableBadge;
namespace Settings = Karvo::Pelorin::SettingsStore;

TEST (ReleaseVersion, parsesWhatTheBadgeCompares)
{
    struct Case { const char* text; bool valid; int major, minor, patch; };
    // One leading v of either case and outer spaces are accepted, missing parts count as 0 ("V2"
    // gives 2.0.0), and text from a "-" or "+" is dropped ("v1.4-beta" gives 1.4.0). An empty
    // part, a letter in a part or a fourth part makes the whole text invalid.
    const Case cases[] = {
        { "1.0.0", true, 1, 0, 0 },   { "v1.0.1", true, 1, 0, 1 }, { "V2", true, 2, 0, 0 },   { "v1.4-beta", true, 1, 4, 0 },
        { " 3.2.1+build ", true, 3, 2, 1 }, { "1.2.x", false, 0, 0, 0 }, { "1.2.3.4", false, 0, 0, 0 }, { "", false, 0, 0, 0 },
        { "-rc1", false, 0, 0, 0 }, { "1..2", false, 0, 0, 0 }, { "v", false, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto v = parseReleaseVersion (c.text);
        EXPECT_EQ (v.valid, c.valid);

        // The zeros in the invalid rows are fillers and are not compared.
        if (c.valid)
        {
            EXPECT_EQ (v.major, c.major);
            EXPECT_EQ (v.minor, c.minor);
            EXPECT_EQ (v.patch, c.patch);
        }
    }

    EXPECT_EQ (Karvo::Pelorin::displayedReleaseVersion ("v1.2.0"), "1.2.0");
    EXPECT_EQ (Karvo::Pelorin::displayedReleaseVersion ("1.2.0"), "1.2.0");
}

class UpdateBadge : public uitest::UiTest
{
protected:
    void TearDown() override
    {
        // The opener is static and may hold references to a finished test's locals, so it is
        // cleared before the next test runs.
        UpdateAvailableBadge::setPageOpenerForTesting ({});
        uitest::UiTest::TearDown();
    }

    // The badge's functions capture this fixture, so a badge must not outlive the test. They read
    // `latest` at call time, which lets a test change the release under a living badge. The
    // subscription keeps the badge's callback in `notify` and hands back a function that empties
    // it. Each call replaces both members, so with two badges alive `notify` reaches only the
    // newer one.
    std::unique_ptr<UpdateAvailableBadge> badgeFor (juce::String version)
    {
        latest = std::move (version);
        return std::make_unique<UpdateAvailableBadge> ([this] { return latest.isNotEmpty(); }, [this] { return latest; },
                                                       [this] (UpdateAvailableBadge::StateCallback cb) -> std::function<void()>
                                                       {
                                                           notify = std::move (cb);
                                                           return [this] { notify = {}; };
                                                       });
    }

    juce::String latest;
    UpdateAvailableBadge::StateCallback notify;
};

TEST_F (UpdateBadge, showsOnlyANewerReleaseThatWasNotDismissed)
{
    struct Case { const char* latest; bool shows; };
    // The rows hold for a running version of 1.0.0: "1.0.0-rc1" loses its suffix and counts as
    // equal, while "1.2.x" cannot be compared and is shown as it stands.
    const Case cases[] = { { "v1.0.0", false }, { "1.0.1", true }, { "1.0.0-rc1", false }, { "0.9.9", false }, { "1.2.x", true }, { "", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.latest);
        auto badge = badgeFor (c.latest);
        EXPECT_EQ (badge->isShowingRelease(), c.shows);
        EXPECT_EQ (badge->isVisible(), c.shows);
    }

    // A dismissed text stays hidden, a later one shows; an unparseable one only by exact match.
    Settings::writeValue ("updates", "dismissedReleaseVersion", "1.1.0");
    EXPECT_FALSE (badgeFor ("1.1.0")->isVisible());
    EXPECT_TRUE (badgeFor ("1.1.1")->isVisible());
    Settings::writeValue ("updates", "dismissedReleaseVersion", "1.2.x");
    EXPECT_FALSE (badgeFor ("1.2.x")->isVisible());
}

TEST_F (UpdateBadge, anAnnouncementLaterShowsItAndItFadesAfterItsHold)
{
    auto badge = badgeFor ({});
    EXPECT_FALSE (badge->isVisible());
    latest = "2.0.0";
    ASSERT_TRUE (notify);
    // The callback carries only flags, so the new text has to be in `latest` before this call.
    notify (true, false, false);
    EXPECT_TRUE (badge->isVisible());
    EXPECT_EQ (badge->getShownVersion(), "2.0.0");

    badge->step(); // the hold ends: fading starts
    EXPECT_TRUE (badge->isFading());
    int steps = 0;

    // The limit ends the loop if the badge never hides; the visibility check below then fails
    // instead of the test hanging.
    while (badge->isVisible() && steps < 1000)
    {
        badge->step();
        ++steps;
    }

    EXPECT_FALSE (badge->isVisible());
    // The step that ended the hold is not counted, so 148 to 152 fading steps pass.
    EXPECT_NEAR (steps, 150, 2);

    // Once faded it does not come back for this editor.
    notify (true, false, false);
    EXPECT_FALSE (badge->isVisible());

    // A callback after the badge is gone does nothing (the subscription ended with it).
    badge.reset();
    EXPECT_FALSE (notify);
}

TEST_F (UpdateBadge, itsCloseGlyphDismissesAndTheRestOpensTheDownloadPage)
{
    std::vector<juce::URL> opened;
    UpdateAvailableBadge::setPageOpenerForTesting ([&] (const juce::URL& url) { opened.push_back (url); return true; });

    juce::Component parent;
    parent.setSize (400, 200);
    auto badge = badgeFor ("v1.3.0");
    parent.addAndMakeVisible (*badge);
    badge->setBounds (0, 0, UpdateAvailableBadge::badgeWidth, UpdateAvailableBadge::badgeHeight);

    // Hands the badge a mouse-up directly, with no message loop. `at` is in the badge's own
    // coordinates and doubles as the mouse-down position, so the event is a single click without a
    // drag.
    const auto click = [&] (juce::Point<float> at)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, badge.get(), badge.get(), juce::Time::getCurrentTime(),
                                  at, juce::Time::getCurrentTime(), 1, false);
        badge->mouseUp (e);
    };

    click ({ 40.0f, 40.0f });
    // Stops the test here on a wrong count, since opened[0] is read next.
    ASSERT_EQ (opened.size(), 1u);
    // Passing true keeps the query, which the checks below need.
    const auto address = opened[0].toString (true);
    EXPECT_TRUE (address.startsWith ("https://www.korvel.com/pelorin/download?"));
    EXPECT_TRUE (address.contains ("version=v1.3.0"));
    EXPECT_TRUE (address.contains ("product="));

    // A configured address that is not https opens nothing; a query in the version is encoded.
    Settings::writeValue ("updates", "downloadPageAddress", "http://example.com/get");
    click ({ 40.0f, 40.0f });
    // Still the one page from the first click.
    EXPECT_EQ (opened.size(), 1u);
    Settings::writeValue ("updates", "downloadPageAddress", "https://example.com/get");
    // Unencoded, "1&x=2" would end the version at "1" and add a parameter x.
    EXPECT_TRUE (UpdateAvailableBadge::makeDownloadPageUrl ("1&x=2").toString (true).contains ("version=1%26x%3D2"));

    // Comes after the other clicks because it hides the badge.
    click (badge->getCloseGlyphArea().getCentre().toFloat());
    EXPECT_FALSE (badge->isVisible());
    // The text is stored as announced, with its v, not in the displayed form "1.3.0".
    EXPECT_EQ (Settings::getString (Settings::getSection (Settings::load(), "updates"), "dismissedReleaseVersion", {}), "v1.3.0");

    // The badge reads "Download v1.3.0", not "vv1.3.0".
    auto again = badgeFor ("v1.4.0");
    EXPECT_EQ ("Download v" + Karvo::Pelorin::displayedReleaseVersion (again->getShownVersion()), "Download v1.4.0");
}

} // namespace
} // namespace uitest
