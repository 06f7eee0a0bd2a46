// The artwork fetcher alone, on a gate without a controller: redirects checked hop by hop,
// one fetch per address until its delivery was handled, and the owner's end.

#include "support/ManualClock.h"
#include "support/RepliesHandled.h"
#include "support/ServiceTestBase.h"
#include "support/ShortDeadlines.h"

#include "service/ArtworkFetcher.h"
#include "service/RequestGate.h"

#include <mutex>
#include <vector>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

class ArtworkFetcherTest : public servicetest::ServiceTestBase
{
protected:
    struct Delivered
    {
        std::int64_t toneId;
        HttpResponse reply;
    };

    Tone toneAt (std::int64_t id, const juce::String& url)
    {
        Tone tone;
        tone.id = id;
        tone.imageUrl = url;
        return tone;
    }

    size_t deliveredCount()
    {
        const std::scoped_lock guard (deliveredLock);
        return delivered.size();
    }

    // Returns a copy made under the lock, so a later push_back that moves the vector's storage
    // cannot pull the entry from under the test. An index not yet delivered makes at() throw,
    // which fails the test instead of reading past the end.
    Delivered deliveredAt (size_t index)
    {
        const std::scoped_lock guard (deliveredLock);
        return delivered.at (index);
    }

    // The owner is a parameter so that a test can end one gate's token while the fixture's own
    // stays alive; client, lock, session and clock are shared by all gates made here.
    std::unique_ptr<RequestGate> makeGate (const LivenessToken& owner)
    {
        return std::make_unique<RequestGate> (client, lock, session, clock, owner, RequestGate::Hooks());
    }

    // The callback captures the fixture and writes under deliveredLock, the same lock the two
    // readers above take, so counting is sound whichever thread delivers.
    ArtworkFetcher::Delivery collect()
    {
        return [this] (const Tone& tone, const HttpResponse& reply)
        {
            const std::scoped_lock guard (deliveredLock);
            delivered.push_back ({ tone.id, reply });
        };
    }

    // As the owner goes: its token ends before the gate and the fetcher, then the jobs.
    void TearDown() override
    {
        liveness.end();
        client.removeAllJobs (3000);
        // Deleted after the jobs were removed, because a download still running could write into
        // the folder again.
        folder.deleteRecursively();
    }

    // The process's own temporary folder (every test process gets one).
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("artwork-fetcher");
    std::shared_ptr<ControllerClock> clock = std::make_shared<servicetest::ManualClock>();
    juce::CriticalSection lock;
    OAuthSession session;
    LivenessToken liveness;
    std::mutex deliveredLock;
    std::vector<Delivered> delivered;
    HttpClient client;
    // Members are initialised in declaration order: makeGate reads client, lock, session and
    // clock, so the gate must come after them, and the fetcher after the gate it binds to.
    // Destruction runs backwards, fetcher first.
    std::unique_ptr<RequestGate> gate = makeGate (liveness);
    ArtworkFetcher fetcher { lock, *gate, liveness, collect() };
};

TEST_F (ArtworkFetcherTest, redirectsAreFollowedOnlyOverHttps)
{
    struct Case
    {
        const char* name;
        juce::String location;
        // A refused hop is delivered as the redirect's own 302, not as an error of another kind.
        int expectedStatus;
        // Requests that must reach the second picture. Zero shows that the hop was refused before
        // any contact, not that its reply was dropped afterwards.
        int pictureRequests;
    };

    const auto& s = server();
    const Case cases[] = {
        { "relative https hop", "/pictures/b.png", 200, 1 },
        { "plain http hop", s.plainOrigin() + "/pictures/b.png", 302, 0 },
        { "hop hiding its host", "https://user@127.0.0.1/pictures/b.png", 302, 0 },
    };

    std::int64_t id = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts the request counts afresh; otherwise the one request for b.png in the first case
        // would still be counted in the second, which expects none.
        server().reset();
        server().script ("/pictures/a.png", juce::String (R"([{"status": 302, "headers": {"Location": ")") + c.location + R"("}}])");
        server().script ("/pictures/b.png", R"([{"body": "png bytes"}])");
        // Deliveries add up over the cases, so the count before a fetch is also the index of the
        // delivery it will bring: 0, 1, then 2.
        const auto before = deliveredCount();

        fetcher.fetch (toneAt (id++, server().origin() + "/pictures/a.png"), folder);
        ASSERT_TRUE (pumpUntil ([&] { return deliveredCount() > before; }));

        const auto result = deliveredAt (before);
        EXPECT_EQ (result.reply.statusCode, c.expectedStatus);
        EXPECT_EQ (server().requests ("/pictures/b.png").size(), c.pictureRequests);
        EXPECT_TRUE (server().plainHttpPaths().isEmpty());
        if (c.expectedStatus == 200)
        {
            EXPECT_EQ (result.reply.downloadedFile.loadFileAsString(), "png bytes");
        }
        // Every case fetches the same a.png address. Without this call the next fetch would count
        // as a repeat of one still being handled, and its wait for a delivery would time out.
        fetcher.finished (toneAt (result.toneId, server().origin() + "/pictures/a.png"));
    }
}

TEST_F (ArtworkFetcherTest, aPictureWithoutEndOrTooLargeIsGivenUpWithoutAFile)
{
    const servicetest::ShortDeadlines deadlines (60000, 1500);

    struct Case
    {
        // The last case is one byte over maxPictureBytes, so it pins the limit itself, while the
        // endless reply without a trickle has no size to announce.
        juce::String reply;
        HttpStatusClass expected;
    };

    // A trickle of 300 bytes a second stays above the stall rule: only the deadline ends it.
    const Case cases[] = {
        { R"({"endless": true, "trickle": [150, 0.5]})", HttpStatusClass::timeout },
        { R"({"endless": true})", HttpStatusClass::networkError },
        { "{\"largeBytes\": " + juce::String (ArtworkFetcher::maxPictureBytes + 1) + "}", HttpStatusClass::networkError },
    };

    std::int64_t id = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        server().script ("/pictures/big.png", "[" + c.reply + "]");
        const auto before = deliveredCount();
        const auto tone = toneAt (id++, server().origin() + "/pictures/big.png");

        fetcher.fetch (tone, folder);
        ASSERT_TRUE (pumpUntil ([&] { return deliveredCount() > before; }));

        const auto result = deliveredAt (before);
        EXPECT_EQ (result.reply.statusClass, c.expected);
        EXPECT_EQ (result.reply.downloadedFile, juce::File());
        // Looks on disk as well as in the reply, through all subfolders, so a partial download
        // left under any name is found.
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, true).isEmpty());
        fetcher.finished (tone);
    }
}

TEST_F (ArtworkFetcherTest, anAddressIsFetchedOnceUntilItsDeliveryWasHandled)
{
    server().script ("/pictures/a.png", R"([{"body": "one"}, {"body": "two"}])");
    const auto url = server().origin() + "/pictures/a.png";

    fetcher.fetch (toneAt (1, url), folder);
    fetcher.fetch (toneAt (2, url), folder);
    ASSERT_TRUE (pumpUntil ([&] { return deliveredCount() == 1; }));
    // The wait above is over as soon as the first delivery is in. A second request would answer
    // later, so the counts mean something only once the client's replies have all been handled.
    ASSERT_TRUE (servicetest::waitUntilRepliesHandled (client));
    EXPECT_EQ (deliveredCount(), 1u);
    EXPECT_EQ (server().requests ("/pictures/a.png").size(), 1);

    // Names tone 1, yet it frees the address for tone 2 as well: the hold is on the picture's
    // address, not on the tone.
    fetcher.finished (toneAt (1, url));
    fetcher.fetch (toneAt (2, url), folder);
    ASSERT_TRUE (pumpUntil ([&] { return deliveredCount() == 2; }));
    EXPECT_EQ (deliveredAt (1).toneId, 2);
    // Zero although finished was not called for this second delivery: the count falls with the
    // delivery, while the hold on the address lasts until finished.
    EXPECT_EQ (fetcher.inFlight(), 0);
}

TEST_F (ArtworkFetcherTest, aPictureArrivingAfterTheOwnerEndedIsDeliveredToNobody)
{
    server().script ("/pictures/slow.png", R"([{"delay": 1, "body": "late"}])");
    // A token of its own, so that ending it leaves the fixture's alone. It is declared before the
    // gate and fetcher that refer to it and so outlives both.
    LivenessToken owner;
    auto ownedGate = makeGate (owner);
    ArtworkFetcher ownedFetcher { lock, *ownedGate, owner, collect() };

    ownedFetcher.fetch (toneAt (1, server().origin() + "/pictures/slow.png"), folder);
    // Ends the owner only once the request has reached the server; ended earlier, the test might
    // cover a fetch that was never sent.
    ASSERT_TRUE (pumpUntil ([&] { return server().requests ("/pictures/slow.png").size() == 1; }));
    owner.end();

    // The reply comes a second later, to a fetcher whose owner is gone: nothing reaches
    // the delivery, and the queue is left as it was.
    ASSERT_TRUE (servicetest::waitUntilRepliesHandled (client));
    EXPECT_EQ (deliveredCount(), 0u);
    EXPECT_EQ (ownedFetcher.inFlight(), 1);
}

} // namespace
