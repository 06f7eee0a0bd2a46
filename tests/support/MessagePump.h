#pragma once

// Running the message loop from a test's own thread (the message thread there).

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace messagepump
{

// Dispatches messages until `condition` holds; false once `timeoutMs` have passed without it.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

// Dispatches whatever arrives during `milliseconds`. After a wait for an event, a grace
// period at most: on a loaded machine a fixed time proves nothing about what has run.
inline void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Dispatches until every message posted before the call has been delivered: the queue is
// first in, first out, so a marker posted now comes back after all of them. A message that
// one of them posts in turn comes after the marker. False after `timeoutMs`.
inline bool pumpUntilPostedMessagesDelivered (int timeoutMs = 20000)
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    return pumpUntil ([delivered] { return delivered->load(); }, timeoutMs);
}

// Dispatches until a timer of `intervalMs`, started now, has fired `times` times. JUCE
// serves its timers in the order they fall due, so by then every timer due no later has
// fired too: a timer of the same interval started earlier, that many times. False after
// `timeoutMs`.
inline bool pumpUntilTimerFired (int intervalMs, int times = 1, int timeoutMs = 20000)
{
    struct Probe final : juce::Timer
    {
        void timerCallback() override { ++fired; }
        int fired = 0;
    } probe;

    probe.startTimer (intervalMs);
    const bool ok = pumpUntil ([&] { return probe.fired >= times; }, timeoutMs);
    probe.stopTimer();
    return ok;
}

// Dispatches until what was posted has run, then until a timer of `timerMs` has fired (so
// every timer of that interval or shorter running now has had its turn), then until what
// those posted has run; three rounds of posted messages each time, for messages that post
// again. The wait before checking that nothing followed. False after `timeoutMs` for a step.
inline bool pumpUntilSettled (int timerMs = 100, int timeoutMs = 20000)
{
    const auto drain = [timeoutMs]
    {
        for (int round = 0; round < 3; ++round)
            if (! pumpUntilPostedMessagesDelivered (timeoutMs))
                return false;
        return true;
    };

    return drain() && pumpUntilTimerFired (timerMs, 1, timeoutMs) && drain();
}

} // namespace messagepump
