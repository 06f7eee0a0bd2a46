// The browser sign-in against the stand-in broker and service, on a clock the test drives.

#include "support/ControllerTestBase.h"

#include "service/ServiceEndpoints.h"
#include "service/ServiceTrace.h"

#include <atomic>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

// Runs the browser sign-in through its whole chain: start call, polls for the browser's outcome,
// code exchange, user request and the final report to the broker. Time stands still until a test
// moves the clock, so a test fires a poll by advancing to its due time, then pumps until the reply
// has been handled. What happened is read from the view state, the requests the server recorded
// and the secret store. Replies have to be scripted before the step that asks for them. Tests that
// run a table reset the server and build a new controller for each row, so request counts start
// again from zero.
const juce::String startPath = "/broker/api/v1/tone3000/oauth/start";
const juce::String pollPath = "/broker/api/v1/tone3000/oauth/poll";
const juce::String completePath = "/broker/api/v1/tone3000/oauth/complete";
const juce::String tokenPath = "/api/v1/oauth/token";
const juce::String userPath = "/api/v1/user";

// Both conditions are needed: the character test alone would accept a shortened value such as
// "ab". Upper-case digits fail too.
bool isLowerHex (const juce::String& text, int length)
{
    return text.length() == length && text.containsOnly ("0123456789abcdef");
}

class ControllerSignInTest : public servicetest::ControllerTestBase
{
protected:
    // Starts an attempt and waits for the start call's reply.
    void begin()
    {
        controller->beginLogin();
        // A fatal assertion inside a helper leaves only the helper. The calling test carries on
        // with its next line, so one failed start can show up as several failures.
        ASSERT_TRUE (waitForMessage ("Complete TONE3000 sign-in in your browser."));
    }

    // Fires the next pending poll and waits until its reply has been handled: a new
    // delayed call was armed or the status line changed.
    void pollOnce()
    {
        // These three values are taken before the clock moves. Read afterwards, they could already
        // include the effect of a quick reply, and the waits below would look for a second change
        // that never comes.
        const auto polls = server().requests (pollPath).size();
        const auto armed = clock->armedCount();
        const auto message = state().statusMessage;
        clock->advanceTo (clock->nextDue());
        ASSERT_TRUE (waitForRequests (pollPath, polls + 1));
        // A pending outcome arms another call and an ending changes the message, so either one
        // shows that the reply was handled. A reply that does neither would time out here; a test
        // that expects such a reply has to advance the clock itself.
        ASSERT_TRUE (pumpUntil ([&] { return clock->armedCount() > armed || state().statusMessage != message; }));
    }

    // Fires the next pending poll once it is armed (the start call's reply may still be on
    // its way), without waiting for its reply.
    void pollOnceWhenDue()
    {
        // A negative due time is taken to mean that nothing is armed yet.
        ASSERT_TRUE (pumpUntil ([&] { return clock->nextDue() >= 0; }));
        clock->advanceTo (clock->nextDue());
    }
};

TEST_F (ControllerSignInTest, completesAgainstTheBrokerAndTheService)
{
    juce::StringArray trace;
    setServiceTraceSinkForTesting ([&trace] (const juce::String& line) { trace.add (line); });

    begin();
    EXPECT_TRUE (state().browserSignInPending);
    const auto& attempt = controller->getLoginAttemptForTesting();
    EXPECT_TRUE (isLowerHex (attempt.codeVerifier, 64));
    EXPECT_TRUE (isLowerHex (attempt.state, 32));
    // The challenge is found by position, as the fourth parameter of the authorize address, so a
    // parameter added before it shifts the index. A SHA-256 digest has 32 bytes, which base64url
    // without padding writes as 43 characters (256 bits at 6 per character, rounded up).
    EXPECT_EQ (attempt.authorizeUrl.getParameterValues()[3].length(), 43); // the S256 challenge
    EXPECT_EQ (attempt.redirectUri, brokerBaseUrl() + "/api/v1/tone3000/oauth/callback");

    const auto start = server().requests (startPath);
    ASSERT_EQ (start.size(), 1);
    // The broker must learn the same state value that the attempt holds, because the polls later
    // ask for the outcome by that value.
    EXPECT_EQ (juce::JSON::parse (start[0]["body"].toString())["state"].toString(), attempt.state);

    pollOnce();
    ASSERT_TRUE (waitForMessage ("Signed in to TONE3000."));
    const auto view = state();
    EXPECT_EQ (view.authState, AuthState::signedIn);
    EXPECT_EQ (view.userId, 77);
    EXPECT_EQ (view.userName, "kim");
    EXPECT_FALSE (view.browserSignInPending);

    const auto token = server().requests (tokenPath);
    ASSERT_EQ (token.size(), 1);
    // The verifier consists of hex digits only, so form encoding leaves it unchanged and a plain
    // text search of the body finds it.
    EXPECT_TRUE (token[0]["body"].toString().contains ("code_verifier=" + attempt.codeVerifier));
    EXPECT_EQ (server().requests (userPath)[0]["headers"]["authorization"].toString(), "Bearer access-1");

    // The session went to the secret store as JSON.
    const auto stored = juce::JSON::parse (secrets->onlyText());
    EXPECT_EQ (stored["accessToken"].toString(), "access-1");
    EXPECT_EQ (stored["refreshToken"].toString(), "refresh-1");
    EXPECT_EQ (secrets->items.begin()->second.label, "Pelorin TONE3000 Login");

    // The broker hears of the success once, however often it is reported.
    ASSERT_TRUE (waitForRequests (completePath, 1));
    // The first report has arrived before this call, so the two cannot swap places. The repeat
    // deliberately says failure: had it been sent, the count would be 2, and had it replaced the
    // first, the status below would not be "success".
    controller->publishOAuthBrowserCompletion (false, "again", std::nullopt);
    ASSERT_TRUE (waitUntilRepliesHandled());
    const auto complete = server().requests (completePath);
    ASSERT_EQ (complete.size(), 1);
    const auto report = juce::JSON::parse (complete[0]["body"].toString());
    EXPECT_EQ (report["state"].toString(), attempt.state);
    EXPECT_EQ (report["status"].toString(), "success");
    EXPECT_FALSE (report.hasProperty ("httpStatus"));

    // The sink is removed before the loop reads the lines, so nothing is added to the array while
    // it is being walked. It also holds a reference to the local array and must not outlive it.
    setServiceTraceSinkForTesting ({});
    for (const auto& line : trace)
        for (const auto& secret : { juce::String ("access-1"), juce::String ("refresh-1"), attempt.codeVerifier, attempt.state })
            EXPECT_FALSE (line.contains (secret)) << line;
}

TEST_F (ControllerSignInTest, pollsEverySecondThenEveryFiveAndGivesUpAtTwoMinutes)
{
    approveInBrowser = false;
    // The start time is read before the attempt begins. Waiting for the start call's reply costs
    // no time on this clock, so the due times below are exact offsets from the opening.
    const auto opened = clock->nowMilliseconds();
    begin();

    std::vector<std::int64_t> pollTimes;

    while (state().statusMessage != "TONE3000 login took too long, aborted. You can retry anytime.")
    {
        const auto polls = server().requests (pollPath).size();
        const auto due = clock->nextDue();
        ASSERT_GE (due, 0);
        const auto armed = clock->armedCount();
        clock->advanceTo (due);

        // A due call need not be a poll: the guard and the two-minute limit are delayed calls as
        // well. The short wait tells them apart, and a due time that brings no new request is
        // simply not recorded.
        if (pumpUntil ([&] { return server().requests (pollPath).size() > polls; }, 300))
        {
            pollTimes.push_back (due - opened);
            // The next poll is armed only once this reply has been handled. Without the wait, the
            // next round could read a due time that belongs to a later call and jump over a poll.
            ASSERT_TRUE (pumpUntil ([&] { return clock->armedCount() > armed; }));
        }

        // Stops a loop that would otherwise run on if the final message never came. The expected
        // schedule has 31 polls, so 40 leaves some room.
        ASSERT_LT (pollTimes.size(), 40u);
    }

    std::vector<std::int64_t> expected;
    for (std::int64_t t = 1000; t <= 10000; t += 1000)
        expected.push_back (t);
    // The first loop gives 10 times, 1000 to 10000, and this one gives 21, 15000 to 115000. The
    // value 120000 is left out because at that moment the attempt is given up instead of polled.
    for (std::int64_t t = 15000; t < 120000; t += 5000)
        expected.push_back (t);

    EXPECT_EQ (pollTimes, expected);
    EXPECT_EQ (clock->nowMilliseconds() - opened, 120000);
    EXPECT_TRUE (state().canRetry);
    EXPECT_FALSE (state().browserSignInPending);
    ASSERT_TRUE (waitForRequests (completePath, 1));
    EXPECT_EQ (juce::JSON::parse (server().requests (completePath)[0]["body"].toString())["status"].toString(), "error");
}

TEST_F (ControllerSignInTest, theGuardTurnsToErrorButALateCodeStillSignsIn)
{
    approveInBrowser = false;
    begin();

    // Ten polls one second apart bring the clock to 10 s, which is also the guard's moment. The
    // guard's new message can satisfy the last pollOnce before that poll's reply is handled, so
    // the test waits for an armed call before it goes on.
    for (int i = 0; i < 10; ++i)
        pollOnce();

    EXPECT_EQ (state().authState, AuthState::error);
    EXPECT_EQ (state().statusMessage, "TONE3000 login taking longer than expected. If something went wrong you can retry.");

    // The user finishes in the browser now; the next poll brings the code.
    ASSERT_TRUE (pumpUntil ([&] { return clock->nextDue() >= 0; }));
    // Requesting the authorize address plays the part of the user approving in the browser. Only
    // the request counts, so the returned stream is dropped; the parameters have to stay in the
    // address for the server to recognise the attempt.
    juce::URL (controller->getLoginAttemptForTesting().authorizeUrl)
        .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));
    pollOnce();
    EXPECT_TRUE (waitForMessage ("Signed in to TONE3000."));
}

TEST_F (ControllerSignInTest, aVisitToAnotherListLeavesAWaitingSignInAlone)
{
    // The user looks at Recent or Favorites while the sign-in waits for the web browser,
    // before and after the guard has turned the state to Error: the polls go on, and the
    // sign-in finished later still arrives.
    for (const auto source : { BrowserSource::recent, BrowserSource::favorites })
        for (const bool overdue : { false, true })
        {
            SCOPED_TRACE (juce::String ((int) source) + (overdue ? " overdue" : " in time"));
            server().reset();
            makeController();
            approveInBrowser = false;
            begin();

            // One poll leaves the clock at 1 s, well before the guard, while ten take it to 10 s,
            // where the guard has turned the state to error.
            for (int i = 0; i < (overdue ? 10 : 1); ++i)
                pollOnce();

            ASSERT_EQ (state().authState, overdue ? AuthState::error : AuthState::signingIn);
            controller->setBrowserSource (source);
            ASSERT_TRUE (waitUntilRepliesHandled());
            EXPECT_EQ (state().source, source);
            EXPECT_TRUE (state().browserSignInPending);
            // Having shown another list, the controller must still know whether the sign-in itself
            // can be retried: yes after the guard, no before it.
            EXPECT_EQ (state().authCanRetry, overdue);

            // Two polls without an approval show that the change of list did not stop the chain.
            // Only then does the user approve, so the code arrives with the third poll after the
            // visit.
            pollOnce();
            pollOnce();
            juce::URL (controller->getLoginAttemptForTesting().authorizeUrl)
                .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));
            pollOnce();
            EXPECT_TRUE (waitForMessage ("Signed in to TONE3000."));
            EXPECT_EQ (state().authState, AuthState::signedIn);
            EXPECT_FALSE (state().browserSignInPending);
        }
}

TEST_F (ControllerSignInTest, aRetryAfterAVisitToAnotherListChecksTheSessionWhenTheServiceWasUnavailable)
{
    // The broker was unreachable: Service unavailable, with a retry. After a look at
    // Recent the retry still checks the session again rather than opening a web sign-in.
    approveInBrowser = false;
    server().script (pollPath, R"([{"status": 503, "body": "{}"}])");
    begin();
    pollOnce();
    ASSERT_TRUE (waitForMessage ("TONE3000 is not available right now. Try again later."));
    ASSERT_EQ (state().authState, AuthState::serviceUnavailable);

    controller->setBrowserSource (BrowserSource::recent);
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (state().statusMessage, "Showing recent models.");
    EXPECT_TRUE (state().authCanRetry);

    // The state chooses what login does: after an unavailable service it refreshes the session.
    // The result is read without a wait, so the state has to change before login returns. The one
    // browser opening counted is that of begin.
    controller->login();
    EXPECT_EQ (state().authState, AuthState::refreshing);
    EXPECT_EQ (browserOpenings, 1);
}

TEST_F (ControllerSignInTest, pollRepliesEndPendOrAreIgnoredAsTheBrokerSays)
{
    struct Case
    {
        const char* reply;
        AuthState state;
        const char* message; // empty: still pending, another poll armed
        // Tells whether the reply's code was passed on to the token endpoint.
        bool exchanged;
    };

    // The rows fix how replies are read. A 404, unreadable text or an unknown outcome counts as
    // still pending. The flag cancels as the text "true" but not as a JSON boolean, and a
    // "canceled" status cancels even beside a false flag. An error beats a code, so nothing is
    // exchanged, but a code beats a cancel: that row goes to the token endpoint and fails there.
    // The fields are accepted both inside "data" and at the top level.
    const Case cases[] = {
        { R"({"status": 404, "body": "{}"})", AuthState::signingIn, "", false },
        { R"({"body": "{\"data\": {\"status\": \"pending\"}}"})", AuthState::signingIn, "", false },
        { R"({"body": "not json"})", AuthState::signingIn, "", false },
        { R"({"body": "{\"data\": {\"canceled\": true}}"})", AuthState::signingIn, "", false },
        { R"({"body": "{\"data\": {\"canceled\": \"true\"}}"})", AuthState::signedOut, "TONE3000 sign-in was canceled.", false },
        { R"({"body": "{\"status\": \"canceled\", \"canceled\": false}"})", AuthState::signedOut, "TONE3000 sign-in was canceled.", false },
        { R"({"body": "{\"data\": {\"code\": \"c\", \"error\": \"denied\"}}"})", AuthState::error, "TONE3000 sign-in failed. Please try again.", false },
        { R"({"body": "{\"data\": {\"canceled\": \"true\", \"code\": \"unknown-code\"}}"})", AuthState::error, "Something went wrong while contacting TONE3000.", true },
        { R"({"status": 429, "body": "{}"})", AuthState::serviceUnavailable, "Too many TONE3000 requests. Try again in a moment.", false },
        { R"({"status": 503, "body": "{}"})", AuthState::serviceUnavailable, "TONE3000 is not available right now. Try again later.", false },
        { R"({"status": 403, "body": "{}"})", AuthState::error, "Please log in to TONE3000 again.", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        server().reset();
        makeController();
        approveInBrowser = false;
        server().script (pollPath, juce::String ("[") + c.reply + "]");
        begin();
        pollOnce();

        if (juce::String (c.message).isEmpty())
        {
            // No wait is needed in this branch, because pollOnce has already seen either a newly
            // armed call or a changed message.
            EXPECT_EQ (state().authState, c.state);
            EXPECT_TRUE (clock->nextDue() >= 0);
        }
        else
        {
            EXPECT_TRUE (waitForMessage (c.message));
            EXPECT_EQ (state().authState, c.state);
        }

        EXPECT_EQ (server().requests (tokenPath).size() == 1, c.exchanged);
    }
}

TEST_F (ControllerSignInTest, anOutcomeOfAnotherAttemptChangesNothing)
{
    approveInBrowser = false;
    server().script (pollPath, R"([{"body": "{\"data\": {\"code\": \"c\", \"state\": \"someone-else\"}}"}])");
    begin();
    const auto armed = clock->armedCount();
    // The clock is advanced by hand because pollOnce would wait for a new call or a new message,
    // and this reply must cause neither.
    clock->advanceTo (clock->nextDue());
    ASSERT_TRUE (waitForRequests (pollPath, 1));
    ASSERT_TRUE (waitUntilRepliesHandled());

    EXPECT_EQ (state().statusMessage, "Complete TONE3000 sign-in in your browser.");
    EXPECT_TRUE (state().browserSignInPending);
    // Unlike a pending reply, an outcome with a foreign state arms nothing more, and its code is
    // not exchanged. The attempt still shows as waiting.
    EXPECT_EQ (clock->armedCount(), armed); // no further poll
    EXPECT_TRUE (server().requests (tokenPath).isEmpty());
}

TEST_F (ControllerSignInTest, aBrowserThatCannotOpenEndsTheAttemptWithoutPolling)
{
    browserOpens = false;
    controller->beginLogin();
    // The state is read without pumping, so a browser that fails to open must be dealt with inside
    // beginLogin. The start call still goes out, as the wait for it below shows.
    EXPECT_EQ (state().authState, AuthState::error);
    EXPECT_EQ (state().statusMessage, "Could not open TONE3000 sign-in in your browser.");
    EXPECT_TRUE (state().canRetry);
    EXPECT_FALSE (state().browserSignInPending);

    ASSERT_TRUE (waitForRequests (startPath, 1));
    ASSERT_TRUE (waitUntilRepliesHandled());
    // 130 s lies beyond both the 10 s guard and the two-minute limit, so a leftover call of either
    // kind would have replaced the message by now.
    clock->advanceBy (130000); // the guard finds Error and does nothing
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (state().statusMessage, "Could not open TONE3000 sign-in in your browser.");
    EXPECT_TRUE (server().requests (pollPath).isEmpty());
}

TEST_F (ControllerSignInTest, withoutABrokerSignInIsNotOfferedAndLoginDoesNothing)
{
    // The controller already exists here, so the test also needs it to look the addresses up when
    // a sign-in begins and not only when it is built.
    setServiceAddressesForTesting (server().apiBase(), {}, {});
    controller->beginLogin();
    EXPECT_EQ (state().statusMessage, "TONE3000 sign-in is not available in this version.");
    EXPECT_FALSE (state().canRetry);

    controller->login();
    EXPECT_EQ (browserOpenings, 0);
    EXPECT_EQ (state().statusMessage, "TONE3000 sign-in is not available in this version.");
}

TEST_F (ControllerSignInTest, aFailureReportCarriesTheReplyOnlyWhenThereIsOne)
{
    approveInBrowser = false;
    // The report takes its status from the reply's HTTP status and its error from the
    // X-Pelorin-Error header; the body is an empty object and adds nothing.
    server().script (pollPath, R"([{"status": 429, "headers": {"X-Pelorin-Error": "rate_limited"}, "body": "{}"}])");
    begin();
    pollOnce();
    ASSERT_TRUE (waitForRequests (completePath, 1));
    const auto report = juce::JSON::parse (server().requests (completePath)[0]["body"].toString());
    EXPECT_EQ (report["status"].toString(), "error");
    EXPECT_EQ ((int) report["httpStatus"], 429);
    EXPECT_EQ (report["error"].toString(), "rate_limited");

    // A cancelled sign-in has no reply to report.
    server().reset();
    makeController();
    approveInBrowser = false;
    server().script (pollPath, R"([{"body": "{\"status\": \"canceled\"}"}])");
    begin();
    pollOnce();
    ASSERT_TRUE (waitForRequests (completePath, 1));
    const auto cancelled = juce::JSON::parse (server().requests (completePath)[0]["body"].toString());
    EXPECT_EQ (cancelled["message"].toString(), "TONE3000 sign-in was canceled.");
    // The properties must be absent, not merely null or zero, so that a cancel cannot be read as a
    // failed request.
    EXPECT_FALSE (cancelled.hasProperty ("httpStatus"));
    EXPECT_FALSE (cancelled.hasProperty ("error"));
}

TEST_F (ControllerSignInTest, aNewAttemptSilencesTheOldOnesGuardAndPolls)
{
    approveInBrowser = false;
    begin();
    // A copy is needed, since the retry gives the controller a new attempt with another state.
    const auto firstState = controller->getLoginAttemptForTesting().state;
    clock->advanceBy (500);
    begin(); // the retry: a new attempt
    EXPECT_NE (controller->getLoginAttemptForTesting().state, firstState);

    // The first attempt's poll (due now) and guard (due at 10 s) do nothing; the second's run.
    clock->advanceBy (500);
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_TRUE (server().requests (pollPath).isEmpty());
    pollOnce();
    const auto polls = server().requests (pollPath);
    ASSERT_EQ (polls.size(), 1);
    EXPECT_EQ (polls[0]["query"]["state"].toString(), controller->getLoginAttemptForTesting().state);

    // The first attempt began at 0 and the second at 500, and the second's poll ran at 1500.
    // Adding 8600 gives 10100: past the first guard at 10000 but before the second at 10500. A
    // larger step would let the second guard turn the state to error and spoil the check.
    clock->advanceTo (clock->nowMilliseconds() + 8600); // the first guard's moment
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (state().authState, AuthState::signingIn);
}

TEST_F (ControllerSignInTest, aNewAttemptDropsTheLateRepliesOfTheOlderOne)
{
    // Each late reply is one the older attempt would have acted on: a failed start, a
    // failed poll, a code exchange that brings a session.
    struct Case
    {
        const char* path;
        const char* lateReply;
        const char* status; // of the late reply, to tell it from the newer attempt's
    };

    // The delay holds each reply back so that the retry can begin first. The token row is a
    // complete, usable session, so accepting it by mistake would sign the user in with the token
    // "older".
    const Case cases[] = {
        { "/broker/api/v1/tone3000/oauth/start", R"({"status": 503, "delay": 1})", "503" },
        { "/broker/api/v1/tone3000/oauth/poll", R"({"status": 503, "delay": 1})", "503" },
        { "/api/v1/oauth/token", R"({"delay": 1, "body": "{\"access_token\": \"older\", \"refresh_token\": \"r-older\", \"expires_in\": 3600}"})", "200" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        server().reset();
        makeController();
        // Atomic, so that the sink may set it from another thread while the test thread watches
        // it.
        std::atomic<bool> lateReplyDelivered { false };
        setServiceTraceSinkForTesting ([&lateReplyDelivered, path = juce::String (c.path), status = " status=" + juce::String (c.status)] (const juce::String& line)
        {
            // Path and status together single out the late reply. For the start call, the newer
            // attempt's own reply has the same path but not status 503. For the other two paths
            // the newer attempt has sent no request yet.
            if (line.startsWith ("response: ") && line.contains (path) && line.contains (status))
                lateReplyDelivered = true;
        });

        // The first attempt, up to the moment its request is on its way.
        server().script (c.path, juce::String ("[") + c.lateReply + "]");
        // Only the token row needs an approval in the first attempt, since without a code the
        // exchange would never be sent.
        approveInBrowser = juce::String (c.path) == tokenPath;
        // This calls beginLogin directly because begin would wait for the message of a successful
        // start, which the first row does not get.
        controller->beginLogin();
        // beginLogin sends the start request itself; the poll row and the token row need a poll to
        // fire first.
        if (juce::String (c.path) != startPath)
            pollOnceWhenDue();
        ASSERT_TRUE (waitForRequests (c.path, 1));

        // The retry, and then the first attempt's late reply.
        approveInBrowser = true;
        begin();
        // The trace line shows that the reply came in, not that the controller has dealt with it,
        // so the second wait is needed before the state is checked.
        ASSERT_TRUE (pumpUntil ([&] { return lateReplyDelivered.load(); }));
        ASSERT_TRUE (waitUntilRepliesHandled());
        setServiceTraceSinkForTesting ({});

        EXPECT_EQ (state().authState, AuthState::signingIn);
        EXPECT_EQ (state().statusMessage, "Complete TONE3000 sign-in in your browser.");
        EXPECT_TRUE (state().browserSignInPending);
        EXPECT_FALSE (controller->getSessionForTesting().exists());
        EXPECT_TRUE (server().requests (completePath).isEmpty());

        // The second attempt goes on to the end.
        pollOnce();
        ASSERT_TRUE (waitForMessage ("Signed in to TONE3000."));
        EXPECT_EQ (controller->getSessionForTesting().accessToken, "access-1");
    }
}

TEST_F (ControllerSignInTest, aFailingRandomSourceEndsTheAttemptInAnError)
{
    // A source that returns false stands for a system that cannot supply random bytes. The attempt
    // must end before anything leaves the machine: no browser opens and the server sees no request
    // at all.
    controller->setSecureRandomSourceForTesting ([] (std::uint8_t*, std::size_t) { return false; });
    controller->beginLogin();

    EXPECT_EQ (state().authState, AuthState::error);
    EXPECT_EQ (state().statusMessage, "TONE3000 sign-in could not be completed. Please try again.");
    EXPECT_TRUE (state().canRetry);
    EXPECT_FALSE (state().browserSignInPending);
    EXPECT_EQ (browserOpenings, 0);
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_TRUE (server().requests().isEmpty());
}

TEST_F (ControllerSignInTest, aTokenReplyWithoutALifetimeStillSignsIn)
{
    // Neither the code exchange nor the refresh names a lifetime, so each token counts as
    // expiring at once: the user request refreshes first and then goes with the new token.
    server().script (tokenPath, R"([{"body": "{\"data\": {\"access_token\": \"undated\", \"refresh_token\": \"r-undated\"}}"},
                                    {"body": "{\"access_token\": \"undated-2\", \"refresh_token\": \"r-undated\"}"},
                                    {"body": "{\"access_token\": \"undated-3\", \"refresh_token\": \"r-undated\"}"}])");
    // The server has to accept the scripted tokens, or the user request and the refresh would be
    // refused whatever the controller did.
    server().acceptTokens ({ "undated", "undated-2", "undated-3" }, { "r-undated" });
    begin();
    pollOnce();
    ASSERT_TRUE (waitForMessage ("Signed in to TONE3000."));
    EXPECT_EQ (state().userId, 77);

    const auto token = server().requests (tokenPath);
    // At least two, not exactly two: the exchange and the refresh are certain, and the third
    // scripted reply allows for one more refresh.
    ASSERT_GE (token.size(), 2);
    EXPECT_TRUE (token[1]["body"].toString().contains ("grant_type=refresh_token"));
    const auto user = server().requests (userPath);
    // A single user request, sent with the second token, shows that the refresh came first and was
    // not the answer to a refused request.
    ASSERT_EQ (user.size(), 1);
    EXPECT_EQ (user[0]["headers"]["authorization"].toString(), "Bearer undated-2");
}

TEST_F (ControllerSignInTest, loginDoesNothingWhileSigningInOrRefreshing)
{
    approveInBrowser = false;
    begin();
    controller->login();
    EXPECT_EQ (browserOpenings, 1);

    controller->restoreSessionFromKeychain();
    // No wait separates the restore from this call, so login meets it while it is still running.
    // The count stays at the one opening made by begin.
    controller->login();
    EXPECT_EQ (browserOpenings, 1);
}

TEST_F (ControllerSignInTest, codeExchangeAndUserRepliesOfEveryShape)
{
    struct Case
    {
        const char* tokenReplies;
        const char* userReplies;
        AuthState state;
        const char* message;
        std::int64_t userId;
    };

    // A user reply that cannot be read, or that has an id but no name, does not undo the sign-in;
    // the id stays 0, even where the reply says 5. A failed token exchange ends in error, while a
    // failing user request ends in serviceUnavailable. That last row scripts two failures, so a
    // second try fails as well.
    const Case cases[] = {
        { "[]", R"([{"body": "not json"}])", AuthState::signedIn, "Signed in to TONE3000.", 0 },
        { "[]", R"([{"body": "{\"data\": {\"id\": 5}}"}])", AuthState::signedIn, "Signed in to TONE3000.", 0 },
        { R"([{"body": "{\"data\": {\"refresh_token\": \"r\"}}"}])", "[]", AuthState::error, "TONE3000 sign-in did not return a usable session.", 0 },
        { R"([{"status": 400, "body": "{\"error\": \"invalid_grant\"}"}])", "[]", AuthState::error, "Something went wrong while contacting TONE3000.", 0 },
        { R"([{"status": 502, "body": "<html>bad gateway</html>"}])", "[]", AuthState::error, "TONE3000 is not available right now. Try again later.", 0 },
        { "[]", R"([{"status": 500}, {"status": 500}])", AuthState::serviceUnavailable, "TONE3000 is not available right now. Try again later.", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tokenReplies + juce::String (" / ") + c.userReplies);
        server().reset();
        makeController();
        server().script (tokenPath, c.tokenReplies);
        server().script (userPath, c.userReplies);
        begin();
        pollOnce();
        EXPECT_TRUE (waitForMessage (c.message));
        EXPECT_EQ (state().authState, c.state);
        EXPECT_EQ (state().userId, c.userId);
        // In these rows the error state comes only from the token exchange, which leaves no
        // session. The serviceUnavailable row keeps its session, because the tokens had arrived
        // before the user request failed.
        EXPECT_EQ (controller->getSessionForTesting().exists(), c.state != AuthState::error || juce::String (c.tokenReplies) == "[]");
    }
}

TEST_F (ControllerSignInTest, aFailedSaveStillSignsInAndSaysSo)
{
    // Set before the attempt, because the save happens during sign-in. The failure changes only
    // the message: the session in use stays valid and the store stays empty.
    secrets->failing = true;
    begin();
    pollOnce();
    EXPECT_TRUE (waitForMessage ("Signed in, but your sign-in could not be saved for next time."));
    EXPECT_EQ (state().authState, AuthState::signedIn);
    EXPECT_TRUE (secrets->items.empty());
}

TEST_F (ControllerSignInTest, signOutRemovesTheStoredSession)
{
    begin();
    pollOnce();
    ASSERT_TRUE (waitForMessage ("Signed in to TONE3000."));
    // Makes sure that something was stored, since the empty store checked below would otherwise
    // prove nothing.
    ASSERT_EQ (secrets->items.size(), 1u);

    controller->signOut();
    EXPECT_TRUE (secrets->items.empty());
    EXPECT_EQ (state().authState, AuthState::signedOut);
    EXPECT_EQ (state().statusMessage, "Signed out of TONE3000. Showing saved tones.");
    EXPECT_FALSE (controller->getSessionForTesting().exists());
}

} // namespace
