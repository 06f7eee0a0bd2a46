// The sign-in flow alone, with recording hooks in place of a controller, against the
// stand-in broker and service on a clock the test drives.

#include "support/ManualClock.h"
#include "support/MemorySecretStore.h"
#include "support/RepliesHandled.h"
#include "support/ServiceTestBase.h"

#include "service/RequestGate.h"
#include "service/SessionKeychain.h"
#include "service/SignInFlow.h"

namespace
{
using namespace Karvo::Pelorin::Tone3000;

const juce::String pollPath = "/broker/api/v1/tone3000/oauth/poll";
const juce::String tokenPath = "/api/v1/oauth/token";

class SignInFlowTest : public servicetest::ServiceTestBase
{
protected:
    void SetUp() override
    {
        ServiceTestBase::SetUp();
        SessionKeychain::setStoreForTesting (std::make_unique<servicetest::MemorySecretStore> (secrets));
        flow.setWebBrowserOpenerForTesting ([] (const juce::URL& url)
        {
            // The "browser": approves the sign-in at once, as a user would.
            url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs (10000));
            return true;
        });
    }

    // As the owner goes: its token ends before the gate and the flow, then the jobs.
    void TearDown() override
    {
        liveness.end();
        client.removeAllJobs (3000);
        SessionKeychain::setStoreForTesting (nullptr);
    }

    SignInFlow::Hooks hooks()
    {
        SignInFlow::Hooks h;
        h.setAuthState = [this] (AuthState state, juce::String message, bool canRetry)
        {
            const juce::ScopedLock guard (lock);
            viewState.authState = state;
            viewState.statusMessage = message;
            viewState.canRetry = canRetry;
            viewState.authCanRetry = canRetry;
            messages.add (message);
        };
        h.publishStateChange = [this] { ++publications; };
        h.fetchUser = [this] { ++userFetches; };
        h.post = [this] (std::function<void()> fn)
        {
            juce::MessageManager::callAsync ([alive = liveness.handle(), fn = std::move (fn)] { if (alive.isAlive()) fn(); });
        };
        return h;
    }

    // Fires the next armed delay (a poll or a guard) once one is armed.
    void fireNextDelay()
    {
        ASSERT_TRUE (pumpUntil ([&] { return manualClock->nextDue() >= 0; }));
        manualClock->advanceTo (manualClock->nextDue());
    }

    std::shared_ptr<servicetest::MemorySecretItems> secrets = std::make_shared<servicetest::MemorySecretItems>();
    std::shared_ptr<servicetest::ManualClock> manualClock = std::make_shared<servicetest::ManualClock>();
    std::shared_ptr<ControllerClock> clock = manualClock;
    juce::CriticalSection lock;
    BrowserViewState viewState;
    OAuthSession session;
    OAuthLoginAttempt attempt;
    int attemptNumber = 0;
    std::int64_t pollStart = 0;
    juce::String notice;
    LocalCallbackServer callbackServer;
    LivenessToken liveness;
    juce::StringArray messages;
    int publications = 0;
    int userFetches = 0;
    HttpClient client;
    RequestGate gate { client, lock, session, clock, liveness, {} };
    SignInFlow flow { { lock, viewState, session, attempt, attemptNumber, pollStart, notice, callbackServer, clock }, gate, liveness, hooks() };
};

TEST_F (SignInFlowTest, anApprovedAttemptMakesTheSessionAndAsksForTheUser)
{
    flow.begin();
    EXPECT_EQ (attemptNumber, 1);
    EXPECT_TRUE (viewState.browserSignInPending);
    EXPECT_GT (pollStart, 0);
    ASSERT_TRUE (pumpUntil ([&] { return messages.contains ("Complete TONE3000 sign-in in your browser."); }));

    fireNextDelay(); // the first poll, a second later: it brings the code
    ASSERT_TRUE (pumpUntil ([&] { return userFetches == 1; }));

    EXPECT_EQ (server().requests (tokenPath).size(), 1);
    const juce::ScopedLock guard (lock);
    EXPECT_TRUE (session.accessToken.isNotEmpty());
    EXPECT_FALSE (viewState.browserSignInPending);
    EXPECT_EQ (publications, 1);
    EXPECT_TRUE (notice.isEmpty());
    EXPECT_EQ (pollStart, 0);
}

TEST_F (SignInFlowTest, abandoningEndsTheBrowserPhaseAndItsPolls)
{
    flow.begin();
    ASSERT_TRUE (pumpUntil ([&] { return messages.contains ("Complete TONE3000 sign-in in your browser."); }));

    flow.abandon();
    EXPECT_FALSE (viewState.browserSignInPending);
    fireNextDelay();
    ASSERT_TRUE (servicetest::waitUntilRepliesHandled (client));
    EXPECT_EQ (server().requests (pollPath).size(), 0);

    // Nothing is open any more, so the broker hears nothing either.
    flow.reportWebBrowserCompletion (false, "gone", std::nullopt);
    ASSERT_TRUE (servicetest::waitUntilRepliesHandled (client));
    EXPECT_EQ (server().requests ("/broker/api/v1/tone3000/oauth/complete").size(), 0);
}

TEST_F (SignInFlowTest, afterTheOwnersEndNoDelayOrReplyRuns)
{
    flow.begin();
    liveness.end();

    fireNextDelay(); // the poll's delay: the owner is gone, so nothing is polled
    ASSERT_TRUE (servicetest::waitUntilRepliesHandled (client)); // the start call's reply too
    EXPECT_EQ (server().requests (pollPath).size(), 0);
    EXPECT_FALSE (messages.contains ("Complete TONE3000 sign-in in your browser."));
    EXPECT_EQ (userFetches, 0);
}

} // namespace
