// Replies holding far more records than the page asked for (a hundred thousand tones or
// models): each road keeps the page size it asked for, and the message thread is never
// held for long while the reply is handled. A reply the cut cannot follow, or whose few
// records are too large to parse at once, is an empty page.

#include "BrowsingFixture.h"

#include <chrono>

namespace servicetest
{
namespace
{

constexpr int floodSize = 100000;

// Far above what handling a page of at most 100 records costs, far below what walking
// the whole reply tone by tone costs.
constexpr double longestAllowedDispatchMs = 200.0;

// A stand-in page of a hundred thousand records of `kind` ("floodTones", "floodModels"),
// each with the JSON members of `extra`.
juce::String floodReply (const char* kind, const juce::String& extra = {}, int page = 1, int totalPages = 1, int firstId = 1)
{
    return "{\"" + juce::String (kind) + "\": " + juce::String (floodSize) + ", \"extra\": " + juce::JSON::toString (extra)
         + ", \"page\": " + juce::String (page) + ", \"totalPages\": " + juce::String (totalPages) + ", \"firstId\": " + juce::String (firstId) + "}";
}

juce::String floodTones (const juce::String& extra = {}, int page = 1, int totalPages = 1, int firstId = 1)
{
    return floodReply ("floodTones", extra, page, totalPages, firstId);
}

const juce::String favorite = ",\"favorited\":true";

class OversizedPageTest : public BrowsingFixture
{
protected:
    // Dispatches messages until `condition` holds, timing every dispatch; the longest one
    // is the longest time the message thread was held by one message.
    bool pumpTimingDispatches (const std::function<bool()>& condition, int timeoutMs = 60000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;

            const auto start = std::chrono::steady_clock::now();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            longestDispatchMs = std::max (longestDispatchMs, took.count());
        }

        return true;
    }

    bool waitTimingFor (const juce::String& status)
    {
        return pumpTimingDispatches ([&] { return state().statusMessage == status; });
    }

    double longestDispatchMs = 0.0;
};

TEST_F (OversizedPageTest, aSearchPageAndItsNextPageKeepTwentyFiveTonesEach)
{
    signIn();
    script ("/api/v1/tones/search", floodTones ({}, 1, 2) + ", " + floodTones ({}, 2, 2, 1000001));

    controller->submitCurrentSourceRequest (false);
    ASSERT_TRUE (waitTimingFor ("More results available."));
    ASSERT_EQ (state().tones.size(), 25);
    EXPECT_EQ (state().tones.getFirst().id, 1);
    EXPECT_EQ (state().tones.getLast().id, 25);

    controller->submitCurrentSourceRequest (true);
    ASSERT_TRUE (waitTimingFor ("No more results found."));
    const auto tones = state().tones;
    ASSERT_EQ (tones.size(), 50);
    EXPECT_EQ (tones[25].id, 1000001);
    EXPECT_EQ (tones.getLast().id, 1000025);
    EXPECT_LT (longestDispatchMs, longestAllowedDispatchMs);
}

TEST_F (OversizedPageTest, aFavoritesPageKeepsThirtyTones)
{
    signIn();
    script ("/api/v1/tones/favorited", floodTones (favorite));

    controller->setBrowserSource (BrowserSource::favorites);
    ASSERT_TRUE (waitTimingFor ("No more results found."));
    EXPECT_EQ (state().tones.size(), 30);
    EXPECT_LT (longestDispatchMs, longestAllowedDispatchMs);
}

TEST_F (OversizedPageTest, theRecentSourceKeepsAHundredDownloadedTonesAndAHundredFavorites)
{
    signIn();
    script ("/api/v1/tones/downloaded", floodTones (",\"a2_models_count\":1"));
    script ("/api/v1/tones/favorited", floodTones (favorite));

    controller->setBrowserSource (BrowserSource::recent);
    ASSERT_TRUE (waitTimingFor ("Showing recent downloads."));
    const auto tones = state().tones;
    ASSERT_EQ (tones.size(), 100);
    EXPECT_EQ (tones.getLast().id, 100);
    EXPECT_TRUE (tones.getLast().favorited);
    EXPECT_EQ (requestsTo ("/api/v1/tones/favorited"), 1);
    EXPECT_EQ (indexEntries (ModelCollection::favorites).size(), 100);
    EXPECT_LT (longestDispatchMs, longestAllowedDispatchMs);
}

TEST_F (OversizedPageTest, aToneKeepsAHundredModelsOfEachModelsReply)
{
    signIn();
    script ("/api/v1/tones/search", pageReply ({ toneJson (7) }, 1, 1));
    controller->submitCurrentSourceRequest (false);
    ASSERT_TRUE (waitForStatus ("No more results found."));

    script ("/api/v1/models", floodReply ("floodModels") + ", " + floodReply ("floodModels", {}, 1, 1, 1000001));
    controller->toggleToneModels (7);
    ASSERT_TRUE (pumpTimingDispatches ([&]
    {
        const auto models = state().modelsByTone;
        return models.count (7) != 0 && ! models.at (7).isEmpty();
    }));

    // The default list and the architecture-2 list, a hundred models each.
    EXPECT_EQ (state().modelsByTone[7].size(), 200);
    EXPECT_LT (longestDispatchMs, longestAllowedDispatchMs);
}

TEST_F (OversizedPageTest, aReplyTheCutCannotFollowOrWithHugeRecordsIsAnEmptyPage)
{
    struct Case
    {
        const char* what;
        juce::String reply;
    };

    // The parser would read the first whole and ignore what follows its root; one record
    // of 4.1 million numbers is 8.2 MB, under the bound of a reply held in memory.
    const Case cases[] = {
        { "a bracket after the page", "{\"floodTones\": 130000, \"after\": \"]\"}" },
        { "a second page after the page", "{\"floodTones\": 1000, \"after\": \"{}\"}" },
        { "one record of millions of numbers", "{\"floodTones\": 1, \"numbers\": 4100000}" },
        { "three records of a million numbers each", "{\"floodTones\": 3, \"numbers\": 1000000}" },
    };

    signIn();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        script ("/api/v1/tones/search", pageReply ({ toneJson (7) }, 1, 2) + ", " + c.reply);
        controller->submitCurrentSourceRequest (false);
        ASSERT_TRUE (waitForStatus ("More results available."));
        ASSERT_EQ (state().tones.size(), 1);

        // A next page that is no page keeps the list; a first one empties it.
        controller->submitCurrentSourceRequest (true);
        ASSERT_TRUE (waitForStatus ("No more results found."));
        EXPECT_EQ (state().tones.size(), 1);

        script ("/api/v1/tones/search", c.reply);
        controller->submitCurrentSourceRequest (false);
        ASSERT_TRUE (waitForStatus ("No results found."));
        EXPECT_TRUE (state().tones.isEmpty());
        EXPECT_FALSE (state().canRetry);
    }
}

} // namespace
} // namespace servicetest
