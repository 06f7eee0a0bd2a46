// The request gate alone, without a controller: its renewal and resend through the
// owner's hooks, the rate-limit report, the rate-limit window and the owner's end.

#include "support/ManualClock.h"
#include "support/RepliesHandled.h"
#include "support/ReplyBox.h"
#include "support/ServiceTestBase.h"

#include "service/RequestGate.h"
#include "service/ServiceEndpoints.h"

#include <atomic>
#include <mutex>

namespace
{
using namespace Karvo::Pelorin::Tone3000;
using servicetest::ReplyBox;

const juce::String thingPath = "/api/v1/thing";

class RequestGateTest : public servicetest::ServiceTestBase
{
protected:
    void SetUp() override
    {
        ServiceTestBase::SetUp();
        session.accessToken = "old";
        session.refreshToken = "r";
        session.expiresAtMilliseconds = clock->nowMilliseconds() + 3600000;
    }

    // As the owner goes: its token ends before the gate, then the jobs.
    void TearDown() override
    {
        liveness.end();
        client.removeAllJobs (3000);
    }

    // A renewal as the owner would do it: the next token into the session, then the answer.
    void renewWith (const juce::String& token, const std::function<void (bool)>& completion)
    {
        {
            const juce::ScopedLock guard (lock);
            session.accessToken = token;
            session.expiresAtMilliseconds = clock->nowMilliseconds() + 3600000;
        }
        completion (token.isNotEmpty());
    }

    RequestGate::Hooks hooks()
    {
        RequestGate::Hooks h;
        h.renewToken = [this] (std::function<void (bool)> completion)
        {
            ++renewals;
            if (holdRenewals)
            {
                const std::scoped_lock guard (heldLock);
                held = std::move (completion);
                return;
            }
            renewWith (renewedToken, completion);
        };
        h.rateLimited = [this] (const HttpResponse&) { ++rateLimitReports; };
        return h;
    }

    HttpResponse send (bool retryAuthOnce = true)
    {
        ReplyBox box;
        gate.submitAuthenticated (gate.makeAuthorizedGetRequest (juce::URL (server().origin() + thingPath)), box.completion(), retryAuthOnce);
        EXPECT_TRUE (box.waitFor (1));
        return box.size() > 0 ? box.at (0) : HttpResponse();
    }

    juce::StringArray bearersSent()
    {
        juce::StringArray bearers;
        for (const auto& request : server().requests (thingPath))
            bearers.add (request["headers"]["authorization"].toString());
        return bearers;
    }

    std::function<void (bool)> takeHeldRenewal()
    {
        const std::scoped_lock guard (heldLock);
        return std::exchange (held, {});
    }

    std::shared_ptr<ControllerClock> clock = std::make_shared<servicetest::ManualClock>();
    juce::CriticalSection lock;
    OAuthSession session;
    LivenessToken liveness;
    std::atomic<int> renewals { 0 };
    std::atomic<int> rateLimitReports { 0 };
    juce::String renewedToken = "new";
    bool holdRenewals = false;
    std::mutex heldLock;
    std::function<void (bool)> held;
    HttpClient client;
    RequestGate gate { client, lock, session, clock, liveness, hooks() };
};

TEST_F (RequestGateTest, theOwnersRenewalDecidesWhatIsSent)
{
    struct Case
    {
        const char* name;
        std::int64_t expiresInMs;
        const char* renewedTo;
        const char* replies;
        bool retryAuthOnce;
        int expectedStatus;
        int renewals;
        const char* bearers;
    };

    const Case cases[] = {
        { "fresh token", 3600000, "new", R"([{"body": "{}"}])", true, 200, 0, "Bearer old" },
        { "stale token renewed first", 30000, "new", R"([{"body": "{}"}])", true, 200, 1, "Bearer new" },
        { "stale token, renewal failed", 30000, "", R"([{"body": "{}"}])", true, 401, 1, "" },
        { "rejected, renewed, resent once", 3600000, "new", R"([{"status": 401}, {"status": 200, "body": "{}"}])", true, 200, 1,
          "Bearer old,Bearer new" },
        { "rejected twice, still one resend", 3600000, "new", R"([{"status": 403}, {"status": 403}, {"status": 200}])", true, 403, 1,
          "Bearer old,Bearer new" },
        { "rejected, renewal failed", 3600000, "", R"([{"status": 401}])", true, 401, 1, "Bearer old" },
        { "rejected without retry", 3600000, "new", R"([{"status": 401}])", false, 401, 0, "Bearer old" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server().reset();
        server().script (thingPath, c.replies);
        renewals = 0;
        renewedToken = c.renewedTo;
        {
            const juce::ScopedLock guard (lock);
            session.accessToken = "old";
            session.expiresAtMilliseconds = clock->nowMilliseconds() + c.expiresInMs;
        }

        const auto reply = send (c.retryAuthOnce);
        EXPECT_EQ (reply.statusCode, c.expectedStatus);
        EXPECT_EQ (renewals.load(), c.renewals);
        EXPECT_EQ (bearersSent().joinIntoString (","), c.bearers);

        if (juce::String (c.name) == "stale token, renewal failed")
        {
            EXPECT_EQ (reply.errorMessage, "Authentication expired.");
        }
    }
}

TEST_F (RequestGateTest, rateLimitedRepliesAreReportedAndStillDelivered)
{
    server().script (thingPath, R"([{"status": 429, "headers": {"Retry-After": "7"}}])");
    const auto reply = send (false);
    EXPECT_EQ (reply.statusCode, 429);
    EXPECT_EQ (rateLimitReports.load(), 1);

    const auto window = RequestGate::rateLimitWindowOf (reply, 1000);
    EXPECT_TRUE (window.announced);
    EXPECT_EQ (window.notedAt, 1000);
    EXPECT_EQ (window.until, 8000);

    // Without a usable date the window lasts 30 s, and it always lasts at least one.
    EXPECT_EQ (RequestGate::rateLimitWindowOf (HttpResponse(), 1000).until, 31000);
    EXPECT_FALSE (RequestGate::rateLimitWindowOf (HttpResponse(), 1000).announced);
    HttpResponse now;
    now.headers.set ("Retry-After", "0");
    EXPECT_EQ (RequestGate::rateLimitWindowOf (now, 1000).until, 2000);
}

TEST_F (RequestGateTest, aRenewalAnsweredAfterTheOwnerEndedSendsAndDeliversNothing)
{
    struct Case
    {
        const char* name;
        std::int64_t expiresInMs;
        const char* replies;
        int sendsBeforeTheEnd;
    };

    const Case cases[] = {
        { "renewal before the send", 30000, R"([{"body": "{}"}])", 0 },
        { "renewal after a rejection", 3600000, R"([{"status": 401}, {"body": "{}"}])", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server().reset();
        server().script (thingPath, c.replies);
        holdRenewals = true;
        LivenessToken owner;
        RequestGate ownedGate { client, lock, session, clock, owner, hooks() };
        {
            const juce::ScopedLock guard (lock);
            session.expiresAtMilliseconds = clock->nowMilliseconds() + c.expiresInMs;
        }

        ReplyBox box;
        ownedGate.submitAuthenticated (ownedGate.makeAuthorizedGetRequest (juce::URL (server().origin() + thingPath)),
                                       box.completion(), true);
        ASSERT_TRUE (pumpUntil ([&] { const std::scoped_lock guard (heldLock); return held != nullptr; }));

        owner.end();
        takeHeldRenewal() (true);

        ASSERT_TRUE (servicetest::waitUntilRepliesHandled (client));
        EXPECT_EQ (box.size(), 0u);
        EXPECT_EQ (server().requests (thingPath).size(), c.sendsBeforeTheEnd);
    }
}

} // namespace
