// Requests of an asynchronous update from a thread that must not post (the host's audio
// thread delivers automated parameter changes): no lock, no allocation there, and the
// update still arrives on the message thread.

#include "RigTestFixture.h"

#include "realtime/RealtimeGuard.h"
#include "rig/ParameterIds.h"
#include "rig/PolledAsyncTrigger.h"

#include <gtest/gtest.h>

#include <thread>

namespace rigtest
{
namespace
{

namespace ids = Karvo::Pelorin::ParameterIds;
using Karvo::Pelorin::PolledAsyncTrigger;

struct CountingUpdater : juce::AsyncUpdater
{
    ~CountingUpdater() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override { ++updates; }
    int updates = 0;
};

// Runs `work` on a thread of its own under the realtime guard.
template <typename Work>
realtime::Violations onAnotherThreadGuarded (Work&& work)
{
    realtime::Violations seen;
    std::thread other ([&] {
        realtime::RealtimeGuard guard;
        work();
        seen = guard.violations();
    });
    other.join();
    return seen;
}

using PolledAsyncTriggerTest = RigTest;

TEST_F (PolledAsyncTriggerTest, offTheMessageThreadARequestIsAFlagThatBecomesOneUpdate)
{
    CountingUpdater updater;
    PolledAsyncTrigger trigger (updater);

    const auto v = onAnotherThreadGuarded ([&] {
        for (int n = 0; n < 3; ++n)
            trigger.request();
    });
    EXPECT_EQ (v.locks, 0u);
    EXPECT_EQ (v.allocations, 0u);

    // Further polls of the trigger's timer come no later than those of a timer of its
    // interval started now; an update they set off is posted behind them.
    ASSERT_TRUE (pumpUntil ([&] { return updater.updates > 0; }, 20000));
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (PolledAsyncTrigger::pollIntervalMs, 4));
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    EXPECT_EQ (updater.updates, 1);

    // On the message thread the update is triggered at once.
    trigger.request();
    EXPECT_TRUE (updater.isUpdatePending());
    ASSERT_TRUE (pumpUntil ([&] { return updater.updates == 2; }, 20000));

    // Stopped, a request waiting or coming later is dropped.
    onAnotherThreadGuarded ([&] { trigger.request(); });
    trigger.stop();
    onAnotherThreadGuarded ([&] { trigger.request(); });
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (PolledAsyncTrigger::pollIntervalMs, 5));
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    EXPECT_EQ (updater.updates, 2);
}

// What host automation does: the rig's parameter listener called on the audio thread.
TEST_F (PolledAsyncTriggerTest, anOffsetOrLiteChangeOnTheAudioThreadTakesNoLockAndStillTakesEffect)
{
    prepare (64, 48000.0);
    rig->updateLatency();
    ASSERT_EQ (rig->getLatencySamples(), 0);

    const auto offset = onAnotherThreadGuarded ([&] { rig->parameterChanged (ids::cabPdcOffset, 40.0f); });
    EXPECT_EQ (offset.locks, 0u);
    EXPECT_EQ (offset.allocations, 0u);

    // The offset is applied after its quiet time on the message thread. (The value goes
    // through the listener only; the tree keeps its own, which the recompute reads.)
    host.set (ids::cabPdcOffset, 40.0f);
    EXPECT_TRUE (pumpUntil ([&] { return rig->getLatencySamples() == 40; }, 20000));

    bool liteChanged = false;
    rig->onLiteChanged = [&] { liteChanged = true; };
    const auto lite = onAnotherThreadGuarded ([&] { rig->parameterChanged (ids::lite, 0.0f); });
    EXPECT_EQ (lite.locks, 0u);
    EXPECT_EQ (lite.allocations, 0u);
    EXPECT_TRUE (liteChanged);
}

} // namespace
} // namespace rigtest
