#include "PolledAsyncTrigger.h"

namespace Karvo::Pelorin
{

// Built off the message thread, the stored id is null and every request takes the flag and timer
// route.
PolledAsyncTrigger::PolledAsyncTrigger (juce::AsyncUpdater& updater)
    : target (updater),
      messageThread (juce::MessageManager::existsAndIsCurrentThread() ? juce::Thread::getCurrentThreadId() : nullptr)
{
    startTimer (pollIntervalMs);
}

PolledAsyncTrigger::~PolledAsyncTrigger()
{
    stop();
}

void PolledAsyncTrigger::request() noexcept
{
    if (messageThread != nullptr && juce::Thread::getCurrentThreadId() == messageThread)
        target.triggerAsyncUpdate();
    else
        requested.store (true, std::memory_order_release);
}

void PolledAsyncTrigger::stop()
{
    stopTimer();
    requested.store (false);
}

void PolledAsyncTrigger::timerCallback()
{
    // Reading and clearing in one step merges several requests into one update, yet keeps a
    // request that arrives just afterwards for the next tick.
    if (requested.exchange (false, std::memory_order_acq_rel))
        target.triggerAsyncUpdate();
}

} // namespace Karvo::Pelorin
