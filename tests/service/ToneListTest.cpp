// The tone lists against the stand-in: paging of the search and the user lists, the
// signed-out fallbacks, failure texts and the retry flag, stale replies, 401 handling
// through the request layer, and the coalesced publication.

#include "BrowsingFixture.h"

namespace servicetest
{
namespace
{

// Runs the tone lists through submitCurrentSourceRequest and setBrowserSource and checks which
// requests reach the test server and which view state is published. In most tests replies are
// scripted per path and used up in order, then a status text, a list size or a request count marks
// the point at which the state can be read. A StateLog listener is added where the sequence of
// published states matters, and it must be removed before it goes out of scope. Passing true asks
// for the next page of the current list, while false starts the list afresh.
const juce::String searchPath = "/api/v1/tones/search";
const juce::String favoritedPath = "/api/v1/tones/favorited";

class ToneListTest : public BrowsingFixture
{
};

TEST_F (ToneListTest, aSearchPagePublishesLoadingFirstThenAppendsTheNextPageWithoutDuplicates)
{
    signIn();
    StateLog log;
    controller->addListener (&log);
    // The first page is delayed so that the loading state and the refused call can be seen. Tone 2
    // is on both pages, which gives the merge a duplicate to drop.
    script (searchPath, pageReply ({ toneJson (1), toneJson (2) }, 1, 2, 200, 0.3) + ", " + pageReply ({ toneJson (2), toneJson (3, "pedal") }, 2, 2));

    controller->submitCurrentSourceRequest (false);
    // The loading state is published within the call itself, so no pumping is needed before
    // looking at it.
    ASSERT_FALSE (log.states.empty());
    EXPECT_TRUE (log.states.back().loading);
    EXPECT_EQ (log.states.back().statusMessage, "Searching TONE3000...");
    EXPECT_TRUE (log.states.back().tones.isEmpty());

    const auto published = log.states.size();
    controller->submitCurrentSourceRequest (true); // refused while the first page loads
    // A refused request must not publish either, so the number of logged states stays as it was.
    EXPECT_EQ (log.states.size(), published);

    ASSERT_TRUE (waitForStatus ("More results available."));
    const auto query = server().requests (searchPath)[0]["query"];
    EXPECT_EQ (query["query"].toString(), "");
    EXPECT_EQ (query["page"].toString(), "1");
    EXPECT_EQ (query["page_size"].toString(), "25");
    EXPECT_EQ (query["gears"].toString(), "amp-cab_amp_cab_pedal");
    EXPECT_EQ (query["architecture"].toString(), "2");
    EXPECT_TRUE (state().hasMorePages);

    controller->submitCurrentSourceRequest (true);
    EXPECT_TRUE (state().loadingMore);
    // The first page stays on show while the next one loads, whereas a fresh search starts with an
    // empty list.
    EXPECT_EQ (state().tones.size(), 2);
    ASSERT_TRUE (waitForStatus ("No more results found."));
    EXPECT_EQ (server().requests (searchPath)[1]["query"]["page"].toString(), "2");

    const auto tones = state().tones;
    // Four tones were served, 1 and 2 and then 2 and 3, and three remain in the order of their
    // first appearance.
    ASSERT_EQ (tones.size(), 3);
    EXPECT_EQ (tones[0].id, 1);
    EXPECT_EQ (tones[1].id, 2);
    EXPECT_EQ (tones[2].id, 3);
    EXPECT_FALSE (state().hasMorePages);

    // No page is left: nothing is sent.
    controller->submitCurrentSourceRequest (true);
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (requestsTo (searchPath), 2);
    // The log is a local object and the controller belongs to the fixture, so it would keep a
    // pointer to a dead listener.
    controller->removeListener (&log);
}

TEST_F (ToneListTest, theUserListsPageByThirtyAndAFavoritesNextPageAsksForTheFavoritesPage)
{
    signIn();
    script (favoritedPath, pageReply ({ toneJson (5, "amp", "nam", "\"favorited\": true") }, 1, 3) + ", "
                               + pageReply ({ toneJson (6, "amp", "nam", "\"favorited\": true") }, 2, 3));
    controller->setBrowserSource (BrowserSource::favorites);
    ASSERT_TRUE (waitForStatus ("More results available."));
    controller->submitCurrentSourceRequest (true);
    // Waits for the size and not for the status text: page 2 of 3 gives the same text as page 1,
    // so waiting for that would end at once.
    ASSERT_TRUE (pumpUntil ([&] { return state().tones.size() == 2; }));

    const auto requests = server().requests (favoritedPath);
    ASSERT_EQ (requests.size(), 2);
    // The user lists ask for 30 per page, where the search asks for 25.
    EXPECT_EQ (requests[0]["query"]["page_size"].toString(), "30");
    EXPECT_EQ (requests[1]["query"]["page"].toString(), "2");
}

TEST_F (ToneListTest, signedOutNoRequestIsSentAndTheSourcesFallBack)
{
    controller->setBrowserSource (BrowserSource::browse);
    EXPECT_FALSE (state().sourceAvailable);
    EXPECT_TRUE (state().tones.isEmpty());

    controller->setBrowserSource (BrowserSource::favorites);
    EXPECT_EQ (state().statusMessage, "Showing saved tones.");
    controller->setBrowserSource (BrowserSource::recent);
    EXPECT_EQ (state().statusMessage, "Showing recent models.");
    controller->setBrowserSource (BrowserSource::local);
    EXPECT_FALSE (state().sourceAvailable);

    // Runs after the four switches, so a request sent by any of them would have shown up in the
    // count.
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (server().requests().size(), 0);
}

TEST_F (ToneListTest, aFailedPageKeepsTheListAndPagingAndOffersARetry)
{
    struct Case
    {
        int status;
        const char* text;
    };
    const Case cases[] = {
        { 400, "Something went wrong while contacting TONE3000." },
        { 404, "That TONE3000 item is no longer available." },
        { 500, "TONE3000 is not available right now. Try again later." },
        { 429, "Too many TONE3000 requests. Try again in a moment." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        server().reset();
        signIn();
        // Page 1 of 3 succeeds, so there is a list to keep and a next page to fail on.
        script (searchPath, pageReply ({ toneJson (1) }, 1, 3) + ", " + statusReply (c.status));
        controller->submitCurrentSourceRequest (false);
        ASSERT_TRUE (waitForStatus ("More results available."));
        controller->submitCurrentSourceRequest (true);
        ASSERT_TRUE (waitForStatus (c.text));
        EXPECT_TRUE (state().canRetry);
        EXPECT_FALSE (state().loadingMore);
        EXPECT_EQ (state().tones.size(), 1);
        // None of these statuses says anything about the sign-in, so it must survive them.
        EXPECT_EQ (state().authState, AuthState::signedIn);

        // The same page is asked for again.
        script (searchPath, pageReply ({ toneJson (2) }, 2, 3));
        controller->submitCurrentSourceRequest (true);
        // The status text alone would not tell this page from the first, so the list size is
        // awaited.
        ASSERT_TRUE (pumpUntil ([&] { return state().tones.size() == 2; }));
        // Index 2 is the third request: page 1, the failed page 2 and its repeat. Had the failure
        // moved the paging on, this would ask for page 3.
        EXPECT_EQ (server().requests (searchPath)[2]["query"]["page"].toString(), "2");
        EXPECT_FALSE (state().canRetry);
    }
}

TEST_F (ToneListTest, a401IsRefreshedAndResentOnceAndARejectedRefreshEndsAsAuthExpired)
{
    signIn();
    // The 401 is met with a token refresh and the same request is sent again, which then gets the
    // page. That makes two requests to the search and one to the token address.
    script (searchPath, statusReply (401) + ", " + pageReply ({ toneJson (1) }, 1, 1));
    controller->submitCurrentSourceRequest (false);
    ASSERT_TRUE (waitForStatus ("No more results found."));
    EXPECT_EQ (requestsTo (searchPath), 2);
    EXPECT_EQ (requestsTo ("/api/v1/oauth/token"), 1);
    EXPECT_EQ (state().authState, AuthState::signedIn);

    script (searchPath, statusReply (401));
    // Now the refresh itself is refused, so there is no new token to resend with. The search count
    // grows by one, to 3, and the session ends as expired.
    script ("/api/v1/oauth/token", statusReply (400));
    controller->submitCurrentSourceRequest (false);
    ASSERT_TRUE (pumpUntil ([&] { return state().authState == AuthState::authExpired; }));
    EXPECT_EQ (requestsTo (searchPath), 3);
}

TEST_F (ToneListTest, pageNumbersBeyondTheIntegerRangeAreHeldAtItsEnd)
{
    signIn();
    // Takes the page numbers as text so that a value such as 1e30 goes into the reply exactly as
    // written, which an integer argument could not carry.
    const auto rawPage = [] (const char* page, const char* totalPages, std::int64_t id)
    {
        const auto body = "{\"page\": " + juce::String (page) + ", \"total_pages\": " + juce::String (totalPages) + ", \"data\": ["
                        + toneJson (id) + "]}";
        return "{\"status\": 200, \"body\": " + juce::JSON::toString (body) + "}";
    };
    // The total of 1e30 has to be held at 2147483647, the largest 32-bit int, so page 1 still has
    // pages after it. The second reply claims that same number as its page; adding one to it to
    // find the next page would overflow.
    script (searchPath, rawPage ("1", "1e30", 1) + ", " + rawPage ("2147483647", "2147483647", 2));

    controller->submitCurrentSourceRequest (false);
    ASSERT_TRUE (waitForStatus ("More results available."));
    EXPECT_TRUE (state().hasMorePages);

    // The last page there can be: nothing lies beyond it.
    controller->submitCurrentSourceRequest (true);
    ASSERT_TRUE (waitForStatus ("No more results found."));
    EXPECT_EQ (state().tones.size(), 2);
    EXPECT_FALSE (state().hasMorePages);
}

TEST_F (ToneListTest, aReplyOfAnOlderRequestChangesNothing)
{
    signIn();
    // The older request gets the slower reply, so the two answers arrive in the opposite order to
    // the requests.
    script (searchPath, pageReply ({ toneJson (1) }, 1, 1, 200, 0.5) + ", " + pageReply ({ toneJson (2) }, 1, 1));
    controller->submitCurrentSourceRequest (false);
    // The first request must have reached the server before the second is sent, or the scripted
    // replies could go to the wrong ones.
    ASSERT_TRUE (pumpUntil ([&] { return requestsTo (searchPath) == 1; }));
    controller->submitCurrentSourceRequest (false);
    ASSERT_TRUE (pumpUntil ([&] { return requestsTo (searchPath) == 2; }));
    ASSERT_TRUE (waitForStatus ("No more results found."));
    ASSERT_TRUE (waitUntilRepliesHandled()); // the slow first reply arrives and is dropped
    ASSERT_EQ (state().tones.size(), 1);
    EXPECT_EQ (state().tones[0].id, 2);
}

TEST_F (ToneListTest, aCategorySearchKeepsOnlyTonesOfThatCategory)
{
    signIn();
    // The blanks around the search text must be trimmed before it is sent, as the check of the
    // query shows.
    controller->updateViewStateForTesting ([] (BrowserViewState& v) { v.category = BrowserCategory::pedal; v.searchText = "  fuzz "; });
    // The server returns an amp tone and an impulse response although just pedals were asked for,
    // so the controller has to filter the reply itself.
    script (searchPath, pageReply ({ toneJson (1, "pedal"), toneJson (2, "amp"), toneJson (3, "amp", "ir") }, 1, 1));
    controller->submitCurrentSourceRequest (false);
    ASSERT_TRUE (waitForStatus ("No more results found."));
    ASSERT_EQ (state().tones.size(), 1);
    EXPECT_EQ (state().tones[0].id, 1);
    EXPECT_EQ (server().requests (searchPath)[0]["query"]["query"].toString(), "fuzz");
    EXPECT_EQ (server().requests (searchPath)[0]["query"]["gears"].toString(), "pedal");
}

TEST_F (ToneListTest, publicationIsCoalescedToOnePer50MsAndAnImmediateOneCancelsIt)
{
    StateLog log;
    controller->addListener (&log);

    // A second publication would be due with the first, before a timer twice as long.
    for (int i = 0; i < 10; ++i)
        controller->notifyListenersSoon();
    ASSERT_TRUE (pumpUntil ([&] { return ! log.states.empty(); }));
    // The timer of 100 ms is twice the publication interval, so a second publication would have
    // happened by the time it fires.
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (100));
    EXPECT_EQ (log.states.size(), 1u);

    controller->notifyListenersSoon();
    // Publishes at once, which brings the count to 2, and must cancel the pending publication.
    // Without that, a third state would follow when the timer runs out.
    controller->publishStateChange();
    EXPECT_EQ (log.states.size(), 2u);
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (100));
    EXPECT_EQ (log.states.size(), 2u);
    controller->removeListener (&log);
}

TEST_F (ToneListTest, theVisibleListKeepsItsOrderAndTakesTheLowestCategorysCopy)
{
    controller->updateViewStateForTesting ([] (BrowserViewState& v)
    {
        Tone a, b, c;
        a.id = 1; a.title = "visible";
        b.id = 2; b.title = "pedal copy";
        c.id = 2; c.title = "amp copy";
        v.tones = { b, a };
        // Tone 2 is in two category lists with different titles. Category 0 is looked at before
        // category 2, so its copy wins and the title is "pedal copy". The order 2, 1 comes from
        // the visible list and not from the category lists.
        v.toneListsByCategory[0] = { b };
        v.toneListsByCategory[2] = { c, a };
        v.category = BrowserCategory::all;
    });
    controller->updateViewStateForTesting ([] (BrowserViewState&) {});
    // refreshVisibleToneList expects the lock; take it the way the controller does.
    controller->updateViewStateForTesting ([this] (BrowserViewState&) { controller->refreshVisibleToneList(); });
    const auto tones = state().tones;
    ASSERT_EQ (tones.size(), 2);
    EXPECT_EQ (tones[0].title, "pedal copy");
    EXPECT_EQ (tones[1].title, "visible");
}

TEST_F (ToneListTest, theRecentSourceShowsLocalPacksFirstAndAnUnfinishedFavoriteWalkClearsNoFlag)
{
    signIn();
    const juce::String downloadedPath = "/api/v1/tones/downloaded";
    // Tone 2 is marked as a favourite here but is missing from the favourites pages served below,
    // while tone 1 is the other way round. This sets a flag to be gained against one that must not
    // be lost.
    const auto downloaded = pageReply ({ toneJson (1, "amp", "nam", "\"a2_models_count\": 1"),
                                         toneJson (2, "amp", "nam", "\"favorited\": true, \"a2_models_count\": 1") }, 1, 1);

    struct Case
    {
        const char* name;
        int pagesServed;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        std::pair<int, int> (*reply) (int served); // the page and total pages the n-th reply (from 1) claims
        int expectedRequests;
    };
    // Each case ends the walk through the favourites early for a different reason. Page 1 returned
    // for page 2 stops it after 2 requests. With 1000 pages claimed and 60 served, it stops at 50,
    // so the cap ends it and not a lack of replies.
    const Case cases[] = {
        { "a page that does not advance", 2, [] (int) { return std::pair { 1, 1000 }; }, 2 },
        { "the page cap", 60, [] (int served) { return std::pair { served, 1000 }; }, 50 },
        // Asked for page 2, the service shows its last page, page 1 of 1: the second
        // page was never read.
        { "a list that shrank during the walk", 2, [] (int served) { return served == 1 ? std::pair { 1, 2 } : std::pair { 1, 1 }; }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server().reset();
        signIn();
        script (downloadedPath, downloaded);
        juce::StringArray walk;
        for (int served = 1; served <= c.pagesServed; ++served)
        {
            const auto [page, totalPages] = c.reply (served);
            // Each page holds just tone 1, so tone 2 is never confirmed as a favourite during the
            // walk.
            walk.add (pageReply ({ toneJson (1, "amp", "nam", "\"favorited\": true") }, page, totalPages));
        }
        script (favoritedPath, walk.joinIntoString (", "));

        StateLog log;
        controller->addListener (&log);
        controller->setBrowserSource (BrowserSource::recent);
        ASSERT_FALSE (log.states.empty());
        EXPECT_EQ (log.states.back().statusMessage, "Updating recent downloads...");
        EXPECT_TRUE (log.states.back().loading);

        ASSERT_TRUE (waitForStatus ("Showing recent downloads."));
        EXPECT_EQ (requestsTo (favoritedPath), c.expectedRequests);
        EXPECT_EQ (server().requests (favoritedPath)[0]["query"]["page_size"].toString(), "100");
        const auto tones = state().tones;
        ASSERT_EQ (tones.size(), 2);
        // Tone 1 came without the flag in the downloads and gains it from the favourites pages.
        EXPECT_TRUE (tones[0].favorited);
        EXPECT_TRUE (tones[1].favorited); // not among the pages read, and the walk did not finish
        // The log lives for one round of the loop, so it has to be taken off before the round
        // ends.
        controller->removeListener (&log);
        // Leaves the recent source, so that the next round switches to it again and starts a new
        // update.
        controller->setBrowserSource (BrowserSource::browse);
    }
}

} // namespace
} // namespace servicetest
