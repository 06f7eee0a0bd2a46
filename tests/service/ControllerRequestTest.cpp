// The authenticated request layer, token refresh, the rate-limit window, the session's
// restore, and a destroyed Controller's requests.

#include "support/ControllerTestBase.h"
#include "support/ReplyBox.h"

#include "service/LivenessToken.h"
#include "service/ResponseMessages.h"
#include "service/ServiceEndpoints.h"

#include <atomic>
#include <thread>

namespace
{
using namespace Karvo::Pelorin::Tone3000;
using servicetest::ReplyBox;

// Both are full paths on the test server. send() puts server().origin() in front, while
// tone3000ApiUrl() used further down takes only the part after /api/v1.
const juce::String tokenPath = "/api/v1/oauth/token";
const juce::String thingPath = "/api/v1/thing";

// The tests share one pattern: tell the server which tokens it accepts or script its replies, give
// the controller a session, act, then compare the requests the server recorded with the state the
// controller shows.
class ControllerRequestTest : public servicetest::ControllerTestBase
{
protected:
    // Turns the asynchronous request into a blocking call by pumping messages until the reply box
    // fills. A missing or doubled reply is recorded as a failure here, so callers need to check
    // only the reply itself.
    HttpResponse send (const juce::String& path, bool retryAuthOnce = true)
    {
        ReplyBox box;
        controller->submitAuthenticated (controller->makeAuthorizedGetRequest (juce::URL (server().origin() + path)), box.completion(), retryAuthOnce);
        EXPECT_TRUE (pumpUntil ([&] { return box.size() > 0; }));
        // The extra wait comes before the count so that a second completion for the same request
        // has time to arrive and be caught. It also keeps late work out of a caller's next table
        // row.
        EXPECT_TRUE (waitUntilRepliesHandled());
        EXPECT_EQ (box.size(), 1u);
        // The checks above do not stop the test, so a timeout reaches this line with an empty box.
        // A default response is returned then, instead of reading an element that does not exist.
        return box.size() > 0 ? box.at (0) : HttpResponse();
    }

    // A request without the header gives an empty string, because a missing property of a
    // juce::var is void and converts to empty text.
    juce::String bearerOf (const juce::var& request) { return request["headers"]["authorization"].toString(); }
};

TEST_F (ControllerRequestTest, aTokenIsRefreshedFirstWithinAMinuteOfItsExpiry)
{
    struct Case
    {
        std::int64_t expiresInMs;
        int refreshes;
        const char* bearer;
    };

    // The rows sit one second on either side of the 60000 ms margin. With 61000 ms left the old
    // token is sent as it is; with 59000 ms left a refresh comes first and the request carries the
    // token that refresh returned.
    const Case cases[] = { { 61000, 0, "Bearer old" }, { 59000, 1, "Bearer access-1" } };

    for (const auto& c : cases)
    {
        server().reset();
        // "old" is accepted in both rows, so a successful reply alone does not tell whether a
        // refresh took place. The request count and the bearer text do.
        server().acceptTokens ({ "old" }, { "r" });
        storeSession ("old", "r", c.expiresInMs);
        EXPECT_EQ (send (thingPath).statusClass, HttpStatusClass::success);
        EXPECT_EQ (server().requests (tokenPath).size(), c.refreshes);
        EXPECT_EQ (bearerOf (server().requests (thingPath)[0]), c.bearer);
    }
}

TEST_F (ControllerRequestTest, aRejectionGetsOneRefreshAndExactlyOneResend)
{
    struct Case
    {
        // A JSON list that the server works through, one reply for each request to the path.
        const char* replies;
        bool retryAuthOnce;
        int expectedStatus;
        int sends;
        int refreshes;
    };

    // In the third row the resend is rejected too, and the 401 goes to the caller. The 200 behind
    // it must stay unused: a third send would fetch it and change both the status and the count.
    // In the last row retryAuthOnce is false, so the 403 comes back without a refresh or a resend.
    const Case cases[] = {
        { R"([{"status": 401}, {"status": 200, "body": "{}"}])", true, 200, 2, 1 },
        { R"([{"status": 403}, {"status": 200, "body": "{}"}])", true, 200, 2, 1 },
        { R"([{"status": 401}, {"status": 401}, {"status": 200}])", true, 401, 2, 1 },
        { R"([{"status": 403}, {"status": 200}])", false, 403, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.replies);
        server().reset();
        server().acceptTokens ({ "a" }, { "r" });
        // An hour of lifetime is far outside the one-minute margin, so a refresh counted below can
        // only come from the rejection.
        storeSession ("a", "r", 3600000);
        server().script (thingPath, c.replies);
        EXPECT_EQ (send (thingPath, c.retryAuthOnce).statusCode, c.expectedStatus);
        EXPECT_EQ (server().requests (thingPath).size(), c.sends);
        EXPECT_EQ (server().requests (tokenPath).size(), c.refreshes);
    }
}

TEST_F (ControllerRequestTest, refreshOutcomesDecideSessionStoreAndState)
{
    struct Case
    {
        const char* tokenReply;
        bool sessionKept;
        bool itemKept;
        AuthState state;
    };

    // 400, 401 and 403 mean the refresh token itself was refused, so session and stored item both
    // go. The other statuses say nothing about the token: both are kept and the user may retry. Of
    // these, 504 and 429 show the service as unavailable, while 404 and 418 show an error.
    const Case cases[] = {
        { R"({"status": 400})", false, false, AuthState::authExpired },
        { R"({"status": 401})", false, false, AuthState::authExpired },
        { R"({"status": 403})", false, false, AuthState::authExpired },
        { R"({"status": 404})", true, true, AuthState::error },
        { R"({"status": 418})", true, true, AuthState::error },
        { R"({"status": 504})", true, true, AuthState::serviceUnavailable },
        { R"({"status": 429, "headers": {"Retry-After": "120"}})", true, true, AuthState::serviceUnavailable },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tokenReply);
        server().reset();
        // Neighbouring rows expect the same state, so each starts with a new controller. Otherwise
        // the state left by the row before could satisfy the check.
        makeController();
        secrets->items.clear();
        // The session exists twice, as an item in the store and inside the controller. Both are
        // set up here because the checks below look at each of them.
        SessionKeychain::save ({ "a", "r", 0 });
        storeSession ("a", "r", 0);
        server().script (tokenPath, juce::String ("[") + c.tokenReply + "]");

        // Starts as the opposite of the expected result, so the check passes only if the callback
        // really delivered false.
        bool outcome = true;
        bool called = false;
        controller->refreshSession ([&] (bool ok) { outcome = ok; called = true; }, false);
        ASSERT_TRUE (pumpUntil ([&] { return called; }));
        EXPECT_FALSE (outcome);
        EXPECT_EQ (controller->getSessionForTesting().exists(), c.sessionKept);
        EXPECT_EQ (! secrets->items.empty(), c.itemKept);
        EXPECT_EQ (state().authState, c.state);
        // Once the session is dropped there is no refresh token left to retry with, so expired is
        // the one state here that offers no retry.
        EXPECT_EQ (state().canRetry, c.state != AuthState::authExpired);

        if (juce::String (c.tokenReply).contains ("429"))
        {
            // 120 seconds become 120000 ms, counted from the moment the limit was noted. The value
            // is waited for, so the test does not depend on whether the window opens before or
            // after the refresh callback.
            EXPECT_TRUE (pumpUntil ([&] { return state().rateLimitedUntil == state().rateLimitNotedAt + 120000; }));
        }
    }
}

TEST_F (ControllerRequestTest, refreshRepliesInEitherFormGiveTheSameSession)
{
    // The fields may sit inside "data" or at the top level. In the third body "data" is plain
    // text, so the top level must be used, and the lifetime arrives as a string instead of a
    // number.
    for (const auto* body : { R"({"data": {"access_token": "A", "refresh_token": "R", "expires_in": 3600}})",
                              R"({"access_token": "A", "refresh_token": "R", "expires_in": 3600})",
                              R"({"data": "text", "access_token": "A", "refresh_token": "R", "expires_in": "3600"})" })
    {
        SCOPED_TRACE (body);
        server().reset();
        storeSession ("", "r", 0);
        // The script carries a reply body as a JSON string, so the JSON text is quoted once more
        // before it is put in.
        server().script (tokenPath, "[{\"body\": " + juce::JSON::toString (juce::String (body)) + "}]");
        bool called = false;
        // The flag takes the result itself, so a refresh that reports failure runs into the
        // timeout below.
        controller->refreshSession ([&] (bool ok) { called = ok; }, false);
        ASSERT_TRUE (pumpUntil ([&] { return called; }));
        const auto session = controller->getSessionForTesting();
        EXPECT_EQ (session.accessToken, "A");
        EXPECT_EQ (session.refreshToken, "R");
        // 3600 seconds become 3600000 ms on top of the test clock. The comparison can be exact
        // because the clock stands still until a test advances it.
        EXPECT_EQ (session.expiresAtMilliseconds, clock->nowMilliseconds() + 3600000);
    }

    // Without a new refresh token the old one stays; without a lifetime it expires now. A
    // refresh token holding a line break is none.
    server().script (tokenPath, R"([{"body": "{\"access_token\": \"B\"}"}, {"body": "{\"access_token\": \"C\", \"refresh_token\": \"R2\\nX: y\"}"}])");
    // Both rounds go on from the session the loop above left, with refresh token R. There is no
    // reset in between, so the second scripted reply is left for the second round.
    for (const auto* access : { "B", "C" })
    {
        bool called = false;
        controller->refreshSession ([&] (bool ok) { called = ok; }, false);
        ASSERT_TRUE (pumpUntil ([&] { return called; }));
        EXPECT_EQ (controller->getSessionForTesting().accessToken, access);
        EXPECT_EQ (controller->getSessionForTesting().refreshToken, "R");
        EXPECT_EQ (controller->getSessionForTesting().expiresAtMilliseconds, clock->nowMilliseconds());
    }
    // The stored item must keep R as well, or the next restore would find no usable refresh token.
    EXPECT_EQ (juce::JSON::parse (secrets->onlyText())["refreshToken"].toString(), "R");
}

TEST_F (ControllerRequestTest, aRefreshRedirectedToAnotherOriginSendsItsTokenNowhereAndKeepsTheSession)
{
    for (const auto& elsewhere : { server().otherPortOrigin(), server().otherHostOrigin() })
    {
        // 307 and 308 ask the client to repeat the POST with its body, which would hand the
        // refresh token to the other origin. 302 is commonly followed with a GET instead.
        for (const auto* status : { "307", "308", "302" })
        {
            SCOPED_TRACE (elsewhere + " " + status);
            server().reset();
            makeController();
            server().acceptTokens ({}, { "r" });
            storeSession ("", "r", 0);
            // The other origin is this same server: it would accept the token and sign in.
            server().script (tokenPath, juce::String ("[{\"status\": ") + status + ", \"headers\": {\"Location\": "
                                            + juce::JSON::toString (elsewhere + tokenPath) + "}}]");

            bool outcome = true;
            bool called = false;
            controller->refreshSession ([&] (bool ok) { outcome = ok; called = true; }, false);
            ASSERT_TRUE (pumpUntil ([&] { return called; }));
            EXPECT_FALSE (outcome);
            // A followed redirect would show up here as a second request, since both origins lead
            // to this server.
            EXPECT_EQ (server().requests (tokenPath).size(), 1);
            // A redirect is no verdict on the refresh token, so it counts as an outage: the
            // session stays and the user is not told to log in again.
            EXPECT_EQ (state().authState, AuthState::serviceUnavailable);
            EXPECT_EQ (state().statusMessage, "TONE3000 is unavailable. Check your internet connection.");
            EXPECT_EQ (controller->getSessionForTesting().refreshToken, "r");
            EXPECT_TRUE (controller->getSessionForTesting().accessToken.isEmpty());
        }
    }
}

TEST_F (ControllerRequestTest, withoutAUsableTokenTheCallerGetsAuthenticationExpired)
{
    // No refresh token: nothing is sent.
    auto reply = send (thingPath);
    EXPECT_EQ (reply.statusCode, 401);
    EXPECT_EQ (reply.errorMessage, "Authentication expired.");
    // Without a path this lists the requests to every path, so it rules out a refresh attempt as
    // well as the request itself.
    EXPECT_TRUE (server().requests().isEmpty());
    EXPECT_EQ (state().authState, AuthState::authExpired);

    // A refresh that fails: still the made-up reply, and the request is not sent.
    storeSession ("", "unknown", 0);
    // The server was not told to accept "unknown", so the refresh fails and there is no access
    // token to send with the request.
    reply = send (thingPath);
    EXPECT_EQ (reply.errorMessage, "Authentication expired.");
    EXPECT_TRUE (server().requests (thingPath).isEmpty());

}

TEST_F (ControllerRequestTest, aRefreshedTokenIsSentOnceWhateverItsLifetime)
{
    struct Case
    {
        const char* tokenReply;
        const char* bearer; // sent with the request; empty: nothing sent
        int status;
        int refreshes;
    };

    // A lifetime of 0 or 30 seconds lies inside the one-minute margin. If the margin were applied
    // again to a token just received, these rows would refresh over and over; one refresh and one
    // send show that it is not.
    const Case cases[] = {
        // Already stale, undated or about to expire: the request goes with it, once.
        { R"({"access_token": "short", "refresh_token": "r", "expires_in": 0})", "Bearer short", 200, 1 },
        { R"({"access_token": "short", "refresh_token": "r"})", "Bearer short", 200, 1 },
        { R"({"access_token": "short", "refresh_token": "r", "expires_in": 30})", "Bearer short", 200, 1 },
        // A success that brought no access token: the made-up 401, and nothing is sent. A
        // token holding a line break or another control character is none either.
        { R"({"refresh_token": "r"})", "", 401, 1 },
        { R"({"access_token": "short\r\nX-Injected: yes", "refresh_token": "r"})", "", 401, 1 },
        { R"({"access_token": "short\nX-Injected: yes", "refresh_token": "r"})", "", 401, 1 },
        { R"({"access_token": "short\u0001", "refresh_token": "r"})", "", 401, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tokenReply);
        server().reset();
        server().acceptTokens ({ "short" }, { "r" });
        server().script (tokenPath, "[{\"body\": " + juce::JSON::toString (juce::String (c.tokenReply)) + "}]");
        // The empty access token forces a refresh before the request can go out.
        storeSession ("", "r", 0);

        const auto reply = send (thingPath);
        EXPECT_EQ (reply.statusCode, c.status);
        EXPECT_EQ (server().requests (tokenPath).size(), c.refreshes);

        const auto sent = server().requests (thingPath);

        if (juce::String (c.bearer).isEmpty())
        {
            EXPECT_EQ (reply.errorMessage, "Authentication expired.");
            EXPECT_TRUE (sent.isEmpty());
        }
        else
        {
            ASSERT_EQ (sent.size(), 1);
            EXPECT_EQ (bearerOf (sent[0]), c.bearer);
        }
    }

    // A service that rejects every token it hands out: one refresh before the request,
    // one after its rejection, two sends, and the chain ends with the service's own 401.
    server().reset();
    server().acceptTokens ({}, { "r" });
    // The chain runs: refresh gives x, x is sent although its lifetime is 0, 401, refresh gives y,
    // y is sent, 401, stop. The reply with z is there to be left over; a third refresh would use
    // it and raise both counts.
    server().script (tokenPath, R"([{"body": "{\"access_token\": \"x\", \"refresh_token\": \"r\", \"expires_in\": 0}"},
                                    {"body": "{\"access_token\": \"y\", \"refresh_token\": \"r\", \"expires_in\": 3600}"},
                                    {"body": "{\"access_token\": \"z\", \"refresh_token\": \"r\", \"expires_in\": 3600}"}])");
    storeSession ("", "r", 0);
    const auto reply = send (thingPath);
    EXPECT_EQ (reply.statusCode, 401);
    // The made-up 401 carries the text "Authentication expired.", so an empty message shows that
    // this one came from the server.
    EXPECT_TRUE (reply.errorMessage.isEmpty());
    EXPECT_EQ (server().requests (tokenPath).size(), 2);
    const auto sent = server().requests (thingPath);
    ASSERT_EQ (sent.size(), 2);
    EXPECT_EQ (bearerOf (sent[0]), "Bearer x");
    EXPECT_EQ (bearerOf (sent[1]), "Bearer y");
}

TEST_F (ControllerRequestTest, theBearerTokenGoesOnlyToTheServiceHost)
{
    server().acceptTokens ({ "a" }, {});
    storeSession ("a", "", 3600000);

    // Both names reach the same server, but as host names they differ. The request therefore
    // arrives, and the echo reply can show which authorization header came with it.
    const auto otherHost = server().origin().replace ("127.0.0.1", "localhost");
    ReplyBox box;
    // The request is built and submitted by the same calls as one to the service, so the choice to
    // leave out the token must depend on the address.
    controller->submitAuthenticated (controller->makeAuthorizedGetRequest (juce::URL (otherHost + "/api/v1/echo")), box.completion(), true);
    ASSERT_TRUE (box.waitFor (1));
    EXPECT_EQ (juce::JSON::parse (box.at (0).body)["authorization"].toString(), "");

    server().script ("/api/v1/away", R"([{"redirect": "other"}])");
    server().script ("/api/v1/near", R"([{"redirect": "same"}])");
    // The token must be dropped when a redirect leaves the service's host and kept when it stays
    // there. The second half matters as much: without it, a redirect inside the service would
    // arrive signed out.
    EXPECT_EQ (juce::JSON::parse (send ("/api/v1/away").body)["authorization"].toString(), "");
    EXPECT_EQ (juce::JSON::parse (send ("/api/v1/near").body)["authorization"].toString(), "Bearer a");
}

TEST_F (ControllerRequestTest, aServiceReplyRedirectedToPlainHttpFailsAsANetworkErrorAndCarriesNothingThere)
{
    server().acceptTokens ({ "a" }, {});
    storeSession ("a", "", 3600000);
    server().script ("/api/v1/downgrade", R"([{"redirect": "plain"}])");

    const auto reply = send ("/api/v1/downgrade");
    // The caller gets neither the redirect status nor a body, so the failure takes the same path
    // as a lost connection and shows the same message.
    EXPECT_EQ (reply.statusClass, HttpStatusClass::networkError);
    EXPECT_TRUE (reply.body.isEmpty());
    EXPECT_EQ (userMessageForResponse (reply), "TONE3000 is unavailable. Check your internet connection.");

    // The failure alone could also come after a request to the plain address. The empty list shows
    // that none was made.
    EXPECT_TRUE (server().plainHttpPaths().isEmpty());
}

TEST_F (ControllerRequestTest, rateLimitWindowFollowsRetryAfter)
{
    struct Case
    {
        const char* header;
        const char* value;
        // Expected length in milliseconds. 0 marks the row whose length is checked only against a
        // lower bound.
        std::int64_t window;
        // Whether the wait came from the service. False goes with the 30000 ms fallback and ends
        // up in rateLimitAnnounced.
        bool known;
    };

    const auto now = clock->nowMilliseconds();
    // Formats a moment relative to the test clock. HTTP dates carry whole seconds, hence the
    // division by 1000, and they are in UTC, hence gmtime_r.
    const auto date = [now] (const char* format, std::int64_t offsetMs)
    {
        const auto seconds = static_cast<time_t> ((now + offsetMs) / 1000);
        std::tm fields {};
        gmtime_r (&seconds, &fields);
        char text[64];
        strftime (text, sizeof (text), format, &fields);
        return std::string (text);
    };
    // These are the three date forms HTTP allows; the second has a two-digit year. They are named
    // variables because the cases below store only c_str() pointers, which need the strings to
    // stay alive.
    const auto imf = date ("%a, %d %b %Y %H:%M:%S GMT", 90000);
    const auto rfc850 = date ("%A, %d-%b-%y %H:%M:%S GMT", 90000);
    const auto asctime = date ("%a %b %d %H:%M:%S %Y", 90000);
    const auto past = date ("%a, %d %b %Y %H:%M:%S GMT", -600000);

    // Header names match in any case and spaces around the number are ignored. A wait of zero or a
    // date already past still gives 1000 ms. A value that is neither a whole number nor a date, or
    // a missing header, gives the 30000 ms fallback.
    const Case cases[] = {
        { "Retry-After", "120", 120000, true },
        { "retry-after", " 120 ", 120000, true },
        { "Retry-After", "0", 1000, true },
        { "Retry-After", "1.5", 30000, false },
        { "Retry-After", "soon", 30000, false },
        { "Other", "5", 30000, false },
        { "Retry-After", "99999999999999999999999", 0, true }, // capped, never overflowing
        { "Retry-After", imf.c_str(), 90000, true },
        { "Retry-After", rfc850.c_str(), 90000, true },
        { "Retry-After", asctime.c_str(), 90000, true },
        { "Retry-After", past.c_str(), 1000, true },
    };

    // One controller serves all rows, so each notice must replace the window before it, even with
    // a shorter one: the 120000 ms of the second row is followed by 1000 ms in the third.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        HttpResponse reply;
        reply.statusCode = 429;
        reply.statusClass = HttpStatusClass::rateLimited;
        reply.headers.set (c.header, c.value);
        controller->noteRateLimited (reply);
        const auto view = state();
        EXPECT_EQ (view.rateLimitNotedAt, now);
        EXPECT_EQ (view.rateLimitAnnounced, c.known);

        // The capped row is checked for more than 2^40 ms, about 35 years. An overflow would show
        // up as a small or negative length.
        if (c.window > 0)
            EXPECT_EQ (view.rateLimitedUntil - now, c.window);
        else
            EXPECT_GT (view.rateLimitedUntil - now, std::int64_t (1) << 40);
    }

    // Through the request layer: the reply reaches the caller and opens the window.
    server().acceptTokens ({ "a" }, {});
    // The clock has not moved, so the 1000 ms window of the last row is still open. The request
    // goes out all the same: an open window does not hold back submitAuthenticated.
    storeSession ("a", "", 3600000);
    server().script (thingPath, R"([{"status": 429, "headers": {"Retry-After": "7"}}])");
    EXPECT_EQ (send (thingPath).statusClass, HttpStatusClass::rateLimited);
    EXPECT_TRUE (pumpUntil ([&] { return state().rateLimitedUntil == now + 7000; }));
}

TEST_F (ControllerRequestTest, aDestroyedControllerStopsItsRequestsAtOnceAndDeliversNothing)
{
    server().acceptTokens ({ "a" }, {});
    storeSession ("a", "", 3600000);
    // Replies that would come long after the controller's 3000 ms wait for its jobs.
    server().script ("/api/v1/slow", R"([{"delay": 30, "body": "{}"}, {"delay": 30, "body": "{}"}])");
    // The boxes are declared outside the controller's lifetime, so they can still be read after it
    // is gone.
    ReplyBox authenticated;
    ReplyBox direct;
    std::atomic<bool> postedRan { false };

    controller->submitAuthenticated (controller->makeAuthorizedGetRequest (tone3000ApiUrl ("/slow")), authenticated.completion(), true);
    HttpRequest download;
    download.url = tone3000ApiUrl ("/slow");
    controller->submitDownload (download, direct.completion());
    // Both requests must have reached the server first, so that the destructor meets transfers
    // under way and not just queued jobs.
    ASSERT_TRUE (waitForRequests ("/api/v1/slow", 2));
    // Posted without pumping afterwards, so the task is still waiting when the controller goes
    // away and must then be dropped.
    controller->post ([&postedRan] { postedRan = true; });

    const auto started = juce::Time::getMillisecondCounterHiRes();
    controller.reset();
    // Staying below 3000 ms shows that the running transfers were cancelled and the destructor did
    // not sit out its wait for them.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);

    // The client went with the controller: what its replies could still do was posted.
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    EXPECT_EQ (authenticated.size(), 0u);
    EXPECT_EQ (direct.size(), 0u);
    EXPECT_FALSE (postedRan);
}

TEST_F (ControllerRequestTest, anEmptyDownloadAddressIsAnsweredAtOnce)
{
    ReplyBox box;
    controller->submitDownload ({}, box.completion());
    // Nothing is pumped before this check, so the completion must have run inside submitDownload
    // itself.
    ASSERT_EQ (box.size(), 1u);
    EXPECT_EQ (box.at (0).statusClass, HttpStatusClass::badRequest);
    EXPECT_EQ (box.at (0).errorMessage, "TONE3000 did not return a usable download URL.");
}

TEST_F (ControllerRequestTest, restoreFollowsWhatTheStoreHolds)
{
    struct Case
    {
        const char* stored; // item text; empty: no item
        std::int64_t expiresInMs;
        const char* message;
        int refreshes;
    };

    // With 59000 ms left a refresh token decides the outcome: with one the session is refreshed,
    // without one the user must log in again. An unusable access token is replaced by a refresh
    // even with 61000 ms left. Text that is not JSON counts as a bare refresh token unless it
    // holds a control character.
    const Case cases[] = {
        { "", 0, "Showing saved tones. Log in to browse TONE3000.", 0 },
        { "{\"accessToken\": \"\", \"refreshToken\": \"\"}", 0, "Showing saved tones. Log in to browse TONE3000.", 0 },
        { "{\"accessToken\": \"a\", \"refreshToken\": \"r\", \"expiresAtMilliseconds\": EXP}", 61000, "Signed in to TONE3000.", 0 },
        { "{\"accessToken\": \"a\", \"refreshToken\": \"r\", \"expiresAtMilliseconds\": EXP}", 59000, "Signed in to TONE3000.", 1 },
        { "{\"accessToken\": \"a\", \"expiresAtMilliseconds\": EXP}", 59000, "Please log in to TONE3000 again.", 0 },
        { "r", 0, "Signed in to TONE3000.", 1 }, // a bare refresh token of an older version
        // A token holding a line break or another control character is read as none.
        { "{\"accessToken\": \"a\\r\\nX-Injected: yes\", \"refreshToken\": \"r\", \"expiresAtMilliseconds\": EXP}", 61000, "Signed in to TONE3000.", 1 },
        { "{\"accessToken\": \"a\", \"refreshToken\": \"r\\u001b\", \"expiresAtMilliseconds\": EXP}", 59000, "Please log in to TONE3000 again.", 0 },
        { "r\nX-Injected: yes", 0, "Showing saved tones. Log in to browse TONE3000.", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        server().reset();
        server().acceptTokens ({ "a" }, { "r" });
        makeController();
        secrets->items.clear();

        if (juce::String (c.stored).isNotEmpty())
        {
            // The placeholder becomes an absolute time, because the stored expiry is a point on
            // the clock and not a remaining lifetime.
            const auto text = juce::String (c.stored).replace ("EXP", juce::String (clock->nowMilliseconds() + c.expiresInMs));
            // Written straight into the store, past SessionKeychain::save, so that old and
            // malformed items can be set up too. The byte count leaves out the terminating zero.
            secrets->items[{ SessionKeychain::serviceName(), SessionKeychain::accountName() }].data = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        controller->restoreSessionFromKeychain();
        // Checked before any pumping: the call returns with the restore still open, and the
        // outcome arrives later as a message.
        EXPECT_EQ (state().authState, AuthState::refreshing);
        EXPECT_TRUE (waitForMessage (c.message));
        EXPECT_EQ (server().requests (tokenPath).size(), c.refreshes);

        if (c.refreshes > 0)
        {
            // This also covers the bare-token row: after its first refresh, the old plain text has
            // been replaced by the JSON form.
            EXPECT_EQ (juce::JSON::parse (secrets->onlyText())["accessToken"].toString(), "access-1"); // saved back as JSON
        }
    }
}

TEST_F (ControllerRequestTest, twoStaleRequestsEachRefresh)
{
    server().acceptTokens ({}, { "r" });
    storeSession ("", "r", 0);
    ReplyBox box;
    controller->submitAuthenticated (controller->makeAuthorizedGetRequest (tone3000ApiUrl ("/thing")), box.completion(), true);
    // Submitted before any message is pumped, so the first request's refresh cannot have been
    // applied yet. Refreshes are not shared between waiting requests; sharing would bring the
    // count below to 1.
    controller->submitAuthenticated (controller->makeAuthorizedGetRequest (tone3000ApiUrl ("/thing")), box.completion(), true);
    ASSERT_TRUE (pumpUntil ([&] { return box.size() == 2; }));
    EXPECT_EQ (server().requests (tokenPath).size(), 2);
}

TEST_F (ControllerRequestTest, aUserRejectionThatOutlivesTheRefreshEndsInErrorWithRetry)
{
    // With an hour left the token looks valid, so the user request goes out and is rejected. The
    // refresh that follows fails as well, which leaves nothing to resend, hence the single user
    // request below.
    storeSession ("rejected", "unknown", 3600000);
    controller->fetchUser();
    ASSERT_TRUE (pumpUntil ([&] { return state().authState == AuthState::error; }));
    EXPECT_EQ (state().statusMessage, "Please log in to TONE3000 again.");
    EXPECT_TRUE (state().canRetry);
    EXPECT_EQ (server().requests ("/api/v1/user").size(), 1);
}

TEST_F (ControllerRequestTest, aSlowRefreshShowsUnavailableAndStillAppliesLater)
{
    server().acceptTokens ({}, { "r" });
    // The delay is real time, whereas the 20 seconds below pass on the test clock, so the guard
    // fires while the reply is still on its way.
    server().script (tokenPath, R"([{"delay": 1, "body": "{\"access_token\": \"access-9\", \"expires_in\": 3600}"}])");
    server().acceptTokens ({ "access-9" }, {});
    storeSession ("", "r", 0);
    // With true the refresh is visible: the state changes at once and a guard of 20 seconds
    // starts. The callback may be empty.
    controller->refreshSession ({}, true);
    EXPECT_EQ (state().authState, AuthState::refreshing);

    clock->advanceBy (20000);
    EXPECT_EQ (state().authState, AuthState::serviceUnavailable);
    EXPECT_EQ (state().statusMessage, "Refreshing your TONE3000 sign-in took too long. Please try again.");
    EXPECT_TRUE (state().canRetry);
    // The guard changes what is shown but does not cancel the request, so the late reply still
    // signs the user in.
    EXPECT_TRUE (waitForMessage ("Signed in to TONE3000."));
}

TEST_F (ControllerRequestTest, onlyTheLatestVisibleRefreshGuardFires)
{
    storeSession ("", "r", 0);
    // The delays keep both replies away while the clock is advanced, so that only a guard can
    // change the state.
    server().script (tokenPath, R"([{"delay": 3, "body": "{}"}, {"delay": 3, "body": "{}"}])");
    controller->refreshSession ({}, true);
    // The first guard is due at 20000 ms. The second refresh starts at 10000 ms, so its guard is
    // due at 30000 ms. At 20000 ms the state must still be refreshing, and at 30000 ms it turns to
    // unavailable.
    clock->advanceBy (10000);
    controller->refreshSession ({}, true);
    clock->advanceBy (10000); // the first guard is due, but stale
    EXPECT_EQ (state().authState, AuthState::refreshing);
    clock->advanceBy (10000);
    EXPECT_EQ (state().authState, AuthState::serviceUnavailable);
}

TEST (LivenessToken, noUseStartsAfterTheEndAndTheEndWaitsForUses)
{
    auto token = std::make_unique<LivenessToken>();
    const auto handle = token->handle();
    std::atomic<bool> ended { false };
    std::atomic<int> usesAfterEnd { 0 };
    std::atomic<int> inUse { 0 };
    std::atomic<int> uses { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&]
        {
            for (int i = 0; i < 20000; ++i)
                if (const auto use = handle.tryUse())
                {
                    // The use is held until the end of this block, so the counting below all
                    // happens inside it. inUse goes back down before the use is released, which is
                    // why it must read 0 once end() has returned.
                    ++uses;
                    ++inUse;
                    if (ended)
                        ++usesAfterEnd;
                    --inUse;
                }
        });

    // The end comes while the threads use the handle.
    for (int i = 0; i < 30000 && uses == 0; ++i)
        juce::Thread::sleep (1);
    // Without a use before the end, the checks below would prove nothing. The loop above allows
    // about 30 seconds for the first one.
    EXPECT_GT (uses, 0);
    token->end();
    // Set after end() returns and not before: while end() is still waiting, uses already granted
    // may rightly go on, and they would be counted as late.
    ended = true;
    EXPECT_EQ (inUse, 0);
    EXPECT_FALSE (handle.isAlive());

    for (auto& thread : threads)
        thread.join();

    // Read after the joins, when no thread can raise the count any more.
    EXPECT_EQ (usesAfterEnd, 0);
    token.reset();
    // A handle may outlive its token; asking it for a use then just gives none.
    EXPECT_FALSE (handle.tryUse());
}

} // namespace
