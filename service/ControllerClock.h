#pragma once

// The wall clock and the one-shot delayed calls of the sign-in: its polls (1 s, then
// 5 s), its guards (10 s, 20 s) and its 120 s limit, and the clock minutes in which the
// HttpClient counts its requests. The Controller and its client read time and arm delays
// only through this, so tests can drive the sign-in and the counting without waiting.

#include <cstdint>
#include <functional>
#include <memory>

namespace Karvo::Pelorin::Tone3000
{

class ControllerClock
{
public:
    virtual ~ControllerClock() = default;

    // [any thread] Milliseconds since the Unix epoch.
    virtual std::int64_t nowMilliseconds() = 0;

    // [message thread] Calls `function` once on the message thread after `delayMs`.
    virtual void callAfterDelay (int delayMs, std::function<void()> function) = 0;

    // The system's clock and JUCE's message-thread timers.
    static std::shared_ptr<ControllerClock> system();
};

} // namespace Karvo::Pelorin::Tone3000
