#include "BrowserFixture.h"

#include "ui/browser/LocalBrowserComponent.h"
#include "ui/browser/ToneBrowserComponentParts.h"
#include "ui/browser/ToneBrowserRowControls.h"

namespace uitest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::ToneBrowser;

namespace
{

// Two helpers bring the panel to a common starting point: a signed-in page of results, and a typed
// search that is still waiting to be sent.
class ToneBrowserPanelTest : public BrowserFixture
{
protected:
    // Signed in with one page of `count` tones on Browse.
    void showResults (int count, int totalPages = 1)
    {
        // signIn() returns after the sign-in's own search has been answered. Scripting the replies
        // before that could let this earlier search take the first one.
        signIn();
        makePanel();
        scriptSearch (tonesPage (100, count, 1, totalPages));
        controller->submitCurrentSourceRequest (false);
        ASSERT_TRUE (pumpUntil ([&] { return (int) panel->getRows().size() == count && ! panel->getState().loading; }));
    }

    // The field reports its change asynchronously, as typing does.
    void typeSearch (const juce::String& text)
    {
        // The text must differ from what the box holds. JUCE reports no change for the same text,
        // and the wait below would then run into its timeout.
        panel->searchBox.setText (text, true);
        ASSERT_TRUE (pumpUntil ([this] { return panel->isSearchPending(); }));
    }
};

// Fixes the layout in pixels, with the tab widths tested on both sides of their switching point.
TEST_F (ToneBrowserPanelTest, layoutPlacesTheHeaderSearchAndResultsFromTheWorkingArea)
{
    makePanel (1100, 800);
    EXPECT_EQ (panel->browseTab.getY(), 92);
    // 8 px stay free on each side: 1100 - 2 * 8 = 1084.
    EXPECT_EQ (panel->searchBox.getBounds(), juce::Rectangle<int> (8, 132, 1084, 34));
    EXPECT_EQ (panel->getResultsViewport().getY(), 177);

    // A hint in the first slot moves the tabs from 92 up to 86. The panel's size has not changed,
    // so the test has to call resized() itself.
    panel->layoutHints[0] = { 0, 20, 100, 40 };
    panel->resized();
    EXPECT_EQ (panel->browseTab.getY(), 76 + 10);

    // 1269 px of working area use the narrow tab widths, 1270 the wide ones.
    struct Case { int panelWidth; int browse, favorites, created, recent, local; };
    // The working area is 16 px narrower than the panel, hence 1285 for 1269 and 1286 for 1270.
    // One pixel separates the two sets of widths.
    for (const auto& c : { Case { 1285, 64, 78, 68, 64, 58 }, Case { 1286, 76, 88, 76, 76, 68 } })
    {
        // Clears the hint set above, so the working area follows from the panel's size again.
        panel->layoutHints = {};
        panel->setSize (c.panelWidth, 800);
        EXPECT_EQ (panel->browseTab.getWidth(), c.browse) << c.panelWidth;
        EXPECT_EQ (panel->favoritesTab.getWidth(), c.favorites);
        EXPECT_EQ (panel->createdTab.getWidth(), c.created);
        EXPECT_EQ (panel->recentTab.getWidth(), c.recent);
        EXPECT_EQ (panel->localTab.getWidth(), c.local);
    }

    // A panel narrower than its controls clips them, never to a negative size.
    panel->setSize (120, 90);
    for (auto* child : panel->getChildren())
        EXPECT_GE (child->getWidth(), 0);
}

// Goes through the signed-out states in turn, checking that the account button and the login card
// agree in each.
TEST_F (ToneBrowserPanelTest, signedOutBrowseShowsTheLoginCardAndSendsNoSearch)
{
    makePanel();
    // The request is made on purpose while signed out. Settling before the check gives a wrongly
    // sent search time to reach the service.
    controller->submitCurrentSourceRequest (false);
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_TRUE (searches().isEmpty());
    EXPECT_TRUE (panel->loginCard->isVisible());
    EXPECT_EQ (panel->loginCardTitle.getText(), "Log in to browse TONE3000");
    EXPECT_EQ (panel->loginCardMessage.getText(), "Browse, download, and load tones after signing in.");
    EXPECT_EQ (panel->accountButton.getButtonText(), "Log In");
    EXPECT_EQ (panel->loginCardButton.getButtonText(), "Log In");
    EXPECT_TRUE (panel->sortCombo.getBounds().isEmpty());

    // The last argument is the retry flag, and it turns both buttons from "Log In" to "Retry".
    // They are read without pumping, so the panel has to follow the controller within the call.
    controller->setAuthState (AuthState::signedOut, "Could not reach TONE3000.", true);
    EXPECT_EQ (panel->accountButton.getButtonText(), "Retry");
    EXPECT_EQ (panel->loginCardButton.getButtonText(), "Retry");

    // With an empty message the card falls back to its own text for the offline state.
    controller->setAuthState (AuthState::offline, {}, false);
    EXPECT_EQ (panel->loginCardTitle.getText(), "Offline");
    EXPECT_EQ (panel->loginCardMessage.getText(), "TONE3000 is not available right now.");
    // The text may have several parts divided by "|"; the first one has to end in a rate per
    // minute.
    EXPECT_EQ (formatRequestRateText (*panel).upToFirstOccurrenceOf ("|", false, false).trim().getLastCharacters (4), "/min");
}

// Recent writes its own status message over the shared one, so the reason for the failed sign-in
// has to be kept somewhere that survives the visit.
TEST_F (ToneBrowserPanelTest, theLoginCardKeepsTheMessageOfTheFailedSignInAfterAVisitToRecent)
{
    makePanel();
    // Replaces the fixture's opener, which reports success. Returning false makes the sign-in fail
    // before the service is involved.
    controller->setWebBrowserOpenerForTesting ([] (const juce::URL&) { return false; });
    // triggerClick() posts the click as a message, unlike a direct onClick call, so the result has
    // to be pumped for.
    panel->loginCardButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel->getState().authState == AuthState::error; }));
    EXPECT_EQ (panel->loginCardTitle.getText(), "Error");
    EXPECT_EQ (panel->loginCardMessage.getText(), "Could not open TONE3000 sign-in in your browser.");

    // Recent shows its own status; back on Browse the card still tells why sign-in failed,
    // and the card and the header still offer the retry.
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (panel->loginCardButton.getButtonText(), "Retry");
    panel->recentTab.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel->getState().source == BrowserSource::recent && ! panel->getState().loading; }));
    // Without this check the test could pass merely because Recent had left the message alone.
    EXPECT_NE (panel->getState().statusMessage, "Could not open TONE3000 sign-in in your browser.");
    panel->browseTab.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel->getState().source == BrowserSource::browse; }));
    EXPECT_TRUE (panel->loginCard->isVisible());
    EXPECT_EQ (panel->loginCardTitle.getText(), "Error");
    EXPECT_EQ (panel->loginCardMessage.getText(), "Could not open TONE3000 sign-in in your browser.");
    EXPECT_EQ (panel->loginCardButton.getButtonText(), "Retry");
    EXPECT_EQ (panel->accountButton.getButtonText(), "Retry");
}

// Separates the text as typed, which the project stores, from the trimmed text, which decides
// whether a search is sent.
TEST_F (ToneBrowserPanelTest, typingIsDebouncedIntoOneSearchAndSurroundingSpaceOnlyReachesTheProject)
{
    showResults (3);
    const int before = searches().size();

    typeSearch ("pla");
    // Shorter than the debounce delay, so the second text replaces the first while that is still
    // pending. Had "pla" gone out already, two searches would be counted below.
    pumpFor (150);
    typeSearch ("plai");
    EXPECT_TRUE (panel->isSearchPending());
    ASSERT_TRUE (pumpUntil ([&] { return searches().size() > before; }));
    ASSERT_TRUE (pumpUntil ([&] { return ! panel->isSearchPending(); }));
    // Leaves time for a second search to show itself before the exact count.
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_EQ (searches().size(), before + 1);
    EXPECT_EQ (queryOf (searches().getLast(), "query"), "plai");

    // Trimmed, this is "plai" again, so the pending change ends without a request, while the
    // session keeps the trailing space.
    typeSearch ("plai ");
    ASSERT_TRUE (pumpUntil ([&] { return ! panel->isSearchPending(); }));
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (searches().size(), before + 1);
    EXPECT_EQ (sessionState.copyTree().getProperty ("searchText").toString(), "plai ");
    EXPECT_TRUE (panel->sortCombo.isVisible());
    EXPECT_FALSE (panel->sortCombo.getBounds().isEmpty());
}

// Each new order must cause a request and be saved as a word in the settings.
TEST_F (ToneBrowserPanelTest, theSortOrderIsRequestedAndRemembered)
{
    showResults (2);
    struct Case { int itemId; const char* word; };
    // Each id differs from the one before it, since selecting the current order again sends
    // nothing.
    for (const auto& c : { Case { 3, "oldest" }, Case { 1, "best-match" }, Case { 5, "downloads-all-time" } })
    {
        const int before = searches().size();
        panel->sortCombo.setSelectedId (c.itemId, juce::sendNotificationSync);
        ASSERT_TRUE (pumpUntil ([&] { return searches().size() > before; })) << c.word;
        // Checked twice: the raw word in the settings file, and then the value that
        // readBrowserSort() makes of it.
        EXPECT_EQ (SettingsStore::getString (SettingsStore::getSection (SettingsStore::load(), "browser"), "sort", {}), c.word);
        EXPECT_EQ (SettingsStore::readBrowserSort(), sortOrderFromWord (c.word));
    }
    // The same order again asks for nothing.
    const int before = searches().size();
    // Id 5 is still selected from the last case. Settling first lets a late request be counted
    // too.
    panel->sortCombo.setSelectedId (5, juce::sendNotificationSync);
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (searches().size(), before);
}

// Counts published states to show that choosing the current tab again is no change, then follows a
// category from the combo box to the request and the scroll bar's colour.
TEST_F (ToneBrowserPanelTest, tabsAndCategoriesGoToTheControllerOnlyWhenTheyChange)
{
    showResults (2);
    panel->favoritesTab.onClick();
    // The service's list of favourites answered, so no reply is left to publish.
    ASSERT_TRUE (pumpUntil ([&] { return panel->getState().source == BrowserSource::favorites && ! panel->getState().loading; }));
    EXPECT_TRUE (panel->favoritesTab.getToggleState());
    EXPECT_FALSE (panel->browseTab.getToggleState());
    EXPECT_TRUE (panel->sortCombo.getBounds().isEmpty()); // only Browse sorts

    // What the first switch set off (the list, its artwork) is over before the second.
    ASSERT_TRUE (waitUntilSettled());
    StateLog states;
    // Added after settling, because a late publication from the first switch would otherwise be
    // logged as caused by the second click.
    controller->addListener (&states);
    panel->favoritesTab.onClick(); // the current tab again: nothing
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_TRUE (states.states.empty());
    // The log is a local variable and the controller outlives the test body, so it must be taken
    // off before it goes out of scope.
    controller->removeListener (&states);

    panel->browseTab.onClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel->getState().source == BrowserSource::browse; }));
    const int before = searches().size();
    // The synchronous notification runs the handler inside this call, so `before` has to be read
    // first.
    panel->categoryCombo.setSelectedId (2, juce::sendNotificationSync); // "Pedals"
    ASSERT_TRUE (pumpUntil ([&] { return searches().size() > before; }));
    EXPECT_EQ (controller->getViewState().category, BrowserCategory::pedal);
    EXPECT_EQ (queryOf (searches().getLast(), "gears"), "pedal");
    // The controller changed first. The colour belongs to the panel, so the test waits for the
    // panel's own copy to show the category.
    ASSERT_TRUE (pumpUntil ([&] { return panel->getState().category == BrowserCategory::pedal; }));
    EXPECT_EQ (panel->getResultsViewport().getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId),
               ToneBrowserComponent::browserCategoryAccentColour (1));
}

// Needs a window on the display, since a component that is not showing cannot hold the keyboard
// focus.
TEST_F (ToneBrowserPanelTest, clearingTheSearchSendsOneSearchForTheEmptyTextAndKeepsTheFocus)
{
    signIn();
    makePanel (1100, 800, true);
    // Showing the panel starts a refresh with a search of its own, which must be over before
    // searches are counted. The wrapper is needed because a failed ASSERT inside a helper ends
    // only the helper, not the test.
    ASSERT_NO_FATAL_FAILURE (waitForVisibleSignIn());
    typeSearch ("fuzz");
    ASSERT_TRUE (pumpUntil ([&] { return ! searches().isEmpty() && ! panel->isSearchPending(); }));
    ASSERT_TRUE (panel->searchClearButton->isVisible());
    const int before = searches().size();
    panel->searchClearButton->onClick();
    EXPECT_EQ (panel->searchBox.getText(), "");
    // The box is empty at once, but its change report comes later. Waiting for the pending state
    // first keeps the next wait from succeeding too early.
    ASSERT_TRUE (pumpUntil ([&] { return panel->isSearchPending(); }));
    ASSERT_TRUE (pumpUntil ([&] { return ! panel->isSearchPending(); }));
    ASSERT_TRUE (pumpUntil ([&] { return searches().size() > before; })) << controller->getViewState().searchText << "|" << searches().size() << " " << before;
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (searches().size(), before + 1);
    EXPECT_EQ (queryOf (searches().getLast(), "query"), "");
    // Passing true also accepts focus on a child of the search box.
    EXPECT_TRUE (panel->searchBox.hasKeyboardFocus (true));
    EXPECT_FALSE (panel->searchClearButton->isVisible());
}

// Rows must be kept when the tones are published again, matched by tone id and not by position or
// content. After that the two layouts are measured.
TEST_F (ToneBrowserPanelTest, rowsAreReusedByToneIdAndLaidOutAsListOrGrid)
{
    showResults (3);
    controller->setViewMode (BrowserViewMode::list);
    ASSERT_EQ (panel->getRows().size(), 3u);
    // Raw pointers serve as identities: the same address later means the same row component. They
    // are compared and no longer used to reach the row once it may have been replaced.
    std::vector<ToneBrowserRowComponent*> first;
    for (auto& row : panel->getRows())
        first.push_back (row.get());
    // The width leaves out the scroll bar and 18 px, of which 8 lie to the left of the row. The
    // next row starts at 10 + 58 + 5 = 73.
    EXPECT_EQ (first[0]->getBounds(), juce::Rectangle<int> (8, 10, panel->getResultsViewport().getWidth() - panel->getResultsViewport().getScrollBarThickness() - 18, 58));
    EXPECT_EQ (first[1]->getY(), 10 + 58 + 5);

    // The same tones again: every row survives; without the second tone its row goes and
    // the others stay; a new tone gets a new row at its place.
    auto snapshot = controller->getViewState();
    // Called on the panel directly, so the rows are updated on return and the snapshot is exactly
    // the one prepared here.
    panel->controllerChanged (snapshot);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (panel->getRows()[i].get(), first[i]);
    auto fewer = snapshot;
    // A copy of the second tone with nothing changed but its id, so a new row can have no other
    // cause.
    auto newcomer = snapshot.tones[1];
    newcomer.id = 999;
    fewer.tones.set (1, newcomer);
    panel->controllerChanged (fewer);
    ASSERT_EQ (panel->getRows().size(), 3u);
    EXPECT_EQ (panel->getRows()[0].get(), first[0]);
    EXPECT_NE (panel->getRows()[1].get(), first[1]);
    EXPECT_EQ (panel->getRows()[1]->getTone().id, 999);
    EXPECT_EQ (panel->getRows()[2].get(), first[2]);
    panel->controllerChanged (snapshot);

    // Grid: a viewport 1000 px wide with a 10 px scroll bar gives three cards of 300.
    controller->setViewMode (BrowserViewMode::grid);
    panel->getResultsViewport().setScrollBarThickness (10);
    // Sets the viewport's width by itself so that the numbers are round. Cards of 300 with gaps of
    // 22 start at 22, 344 and 666, and the last ends at 966, inside the 990 px beside the scroll
    // bar.
    panel->getResultsViewport().setSize (1000, 500);
    panel->layoutRows();
    EXPECT_EQ (panel->getRows()[0]->getBounds(), juce::Rectangle<int> (22, 10, 300, 104));
    EXPECT_EQ (panel->getRows()[1]->getX(), 344);
    EXPECT_EQ (panel->getRows()[2]->getX(), 666);

    // Narrower than 630: one centred column of at most 336.
    panel->getResultsViewport().setSize (500, 500);
    panel->layoutRows();
    EXPECT_EQ (panel->getRows()[0]->getWidth(), 336);
    // The same x for the first two cards shows that they stand one below the other.
    EXPECT_EQ (panel->getRows()[1]->getX(), panel->getRows()[0]->getX());

    // Local removes every row and leaves an empty area of the viewport's height.
    controller->setBrowserSource (BrowserSource::local);
    ASSERT_TRUE (pumpUntil ([&] { return panel->getState().source == BrowserSource::local; }));
    EXPECT_TRUE (panel->getRows().empty());
    EXPECT_EQ (panel->getResultsContent().getNumChildComponents(), 0);
}

// Scrolls to each side of the limit: 95 px left below the view must not load more, 80 px must.
TEST_F (ToneBrowserPanelTest, theNextPageIsAskedWhenLessThan91PixelsRemain)
{
    // In the list, 25 rows at 58 + 5 px come to 1575 px, more than the 800 px panel, so the first
    // page does not end within the view.
    showResults (25, 2);
    controller->setViewMode (BrowserViewMode::list);
    ASSERT_TRUE (waitUntilSettled());
    const int before = searches().size();
    // Scripted after settling, so no earlier search can use up the reply. The ids start at 200,
    // clear of 100 to 124 on page one, because a repeated id would not make a new row.
    scriptSearch (tonesPage (200, 25, 2, 2));

    auto& viewport = panel->getResultsViewport();
    viewport.setViewPosition (0, panel->getResultsContent().getHeight() - viewport.getHeight() - 95);
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (searches().size(), before);

    viewport.setViewPosition (0, panel->getResultsContent().getHeight() - viewport.getHeight() - 80);
    ASSERT_TRUE (pumpUntil ([&] { return panel->getRows().size() == 50u; }));
    EXPECT_EQ (searches().size(), before + 1);
    // Together with the count above: one request, and it is for the second page.
    EXPECT_EQ (queryOf (searches().getLast(), "page"), "2");
}

// An empty list is always near its end, so the panel has reason to ask for more. Being signed out
// is what must stop it.
TEST_F (ToneBrowserPanelTest, favoritesSignedOutNeverAskForANextPage)
{
    makePanel();
    // Sets a state directly that pairs Favorites with further pages while nobody is signed in. It
    // reaches the panel with the publication that follows.
    controller->updateViewStateForTesting ([] (BrowserViewState& s)
    {
        s.source = BrowserSource::favorites;
        s.hasMorePages = true;
    });
    controller->publishStateChange();
    ASSERT_TRUE (waitUntilSettled());
    // Looks at requests to every address, not just searches, as favourites use a different one.
    EXPECT_TRUE (server().requests().isEmpty());
}

// The first time on screen starts the refresh; hiding and showing the window again must not start
// another.
TEST_F (ToneBrowserPanelTest, theVisibleSessionRefreshHappensOnce)
{
    StateLog states;
    controller->addListener (&states);
    makePanel (1100, 800, true);
    ASSERT_TRUE (pumpUntil ([&] { return panel->isSessionRefreshRequested(); }));
    for (int i = 0; i < 3; ++i)
    {
        window->setVisible (false);
        // Lets the hidden state be noticed before the window returns.
        pumpFor (50);
        window->setVisible (true);
        ASSERT_TRUE (waitUntilSettled());
    }
    const auto refreshes = std::count_if (states.states.begin(), states.states.end(), [] (const BrowserViewState& s)
    { return s.authState == AuthState::refreshing && s.statusMessage == "Refreshing your TONE3000 sign-in..."; });
    // The refreshing state may be published more than once during a single refresh, so this count
    // has a lower bound only.
    EXPECT_GE (refreshes, 1);
    int starts = 0;
    auto previous = AuthState::signedOut;
    for (const auto& s : states.states)
    {
        // Adds 1 only on entering the refreshing state. The sequence signed out, refreshing,
        // refreshing, signed out counts as one start, not two.
        starts += s.authState == AuthState::refreshing && previous != AuthState::refreshing;
        previous = s.authState;
    }
    EXPECT_EQ (starts, 1);
    controller->removeListener (&states);
}

// Recent sets a status of its own, so the sign-out message has to be the one left once everything
// has settled.
TEST_F (ToneBrowserPanelTest, signingOutFromRecentEndsWithTheSignOutMessage)
{
    signIn();
    makePanel();
    controller->setBrowserSource (BrowserSource::recent);
    ASSERT_TRUE (pumpUntil ([&] { return panel->getState().source == BrowserSource::recent; }));
    EXPECT_EQ (panel->accountButton.getButtonText(), "Log Out");
    // Copied before the click, because the store's counter may already have gone up earlier in the
    // test.
    const int removals = secrets->removals;

    panel->accountButton.onClick();
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (controller->getViewState().authState, AuthState::signedOut);
    EXPECT_EQ (controller->getViewState().statusMessage, "Signed out of TONE3000. Showing saved tones.");
    // The stored session must be removed as well; otherwise a later start could find it and sign
    // in again.
    EXPECT_GT (secrets->removals, removals);
    EXPECT_EQ (panel->accountButton.getButtonText(), "Log In");
}

// A message without the retry flag leaves the button as a plain login, so the click has to begin a
// new sign-in.
TEST_F (ToneBrowserPanelTest, theLoginCardButtonRetriesOnlyWithTheRetryFlag)
{
    makePanel();
    controller->setAuthState (AuthState::signedOut, "Try again.", false);
    panel->loginCardButton.onClick();
    // The fixture's opener reports success without opening a browser, so the controller stays
    // waiting in signingIn.
    EXPECT_TRUE (pumpUntil ([&] { return controller->getViewState().authState == AuthState::signingIn; }));
}

// Sets the same value twice and expects one publication. It arrives inside the call, so no
// messages are pumped.
TEST_F (ToneBrowserPanelTest, setBrowserExpandedPublishesOnlyOnAChange)
{
    makePanel();
    StateLog states;
    controller->addListener (&states);
    // Read and not assumed, so the first call is a real change whatever the default is.
    const bool current = controller->getViewState().browserExpanded;
    controller->setBrowserExpanded (! current);
    controller->setBrowserExpanded (! current);
    EXPECT_EQ (states.states.size(), 1u);
    // The new value must also reach the session state, which is kept apart from the controller.
    EXPECT_EQ ((bool) sessionState.copyTree().getProperty ("browserExpanded"), ! current);
    controller->removeListener (&states);
}

} // namespace
} // namespace uitest
