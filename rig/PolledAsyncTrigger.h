#pragma once

// Asks for an AsyncUpdater's callback from any thread, the host's audio thread included,
// without posting from that thread: a post locks JUCE's message queue and may grow it.
//
// On the message thread a request triggers the update at once. Elsewhere it only raises a
// flag, which a timer on the message thread turns into the update within one poll
// interval. Host automation delivers parameter changes on the audio thread, so the rig's
// parameter listener asks through this.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace Karvo::Pelorin
{

class PolledAsyncTrigger : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 10;

    // Starts polling for `target`, which must outlive this object. [message thread]
    explicit PolledAsyncTrigger (juce::AsyncUpdater& target);

    ~PolledAsyncTrigger() override;

    // Triggers the target's update; takes no lock and allocates nothing off the message
    // thread. [any thread]
    void request() noexcept;

    // Stops polling; a request that is still waiting is dropped. [message thread]
    void stop();

private:
    void timerCallback() override;

    juce::AsyncUpdater& target;
    // Taken at construction: JUCE's own message-thread test locks a mutex.
    const juce::Thread::ThreadID messageThread;
    std::atomic<bool> requested { false };
};

} // namespace Karvo::Pelorin
