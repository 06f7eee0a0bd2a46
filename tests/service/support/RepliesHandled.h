#pragma once

// Waiting until the replies to a client's requests have had their effect, the positive
// event an absence check waits for before it asserts that a reply set nothing off.

#include "MessagePump.h"

#include "service/HttpClient.h"

#include <chrono>

namespace servicetest
{

// Dispatches until the client has no request queued or running and what the replies'
// completions posted to the message thread has run (three rounds of posted messages, for
// handlers that post again), and again while a handler submitted a new request: whatever
// the replies set off has then happened, short of the clock's delayed calls. False after a
// generous hang guard.
inline bool waitUntilRepliesHandled (const Karvo::Pelorin::Tone3000::HttpClient& client, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    const auto remaining = [&deadline]
    {
        return (int) std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
    };
    const auto idle = [&client] { return client.getPendingRequestCount() == 0; };

    do
    {
        if (! messagepump::pumpUntil (idle, remaining()))
            return false;

        for (int round = 0; round < 3; ++round)
            if (! messagepump::pumpUntilPostedMessagesDelivered (remaining()))
                return false;
    } while (! idle());

    return true;
}

// The same for the requests of a controller's client (of any owner with getHttpClient(), so
// that this header needs no controller: the tests of a part without one include it too).
template <typename Owner>
auto waitUntilRepliesHandled (const Owner& owner, int timeoutMs = 20000) -> decltype (owner.getHttpClient(), bool())
{
    return waitUntilRepliesHandled (owner.getHttpClient(), timeoutMs);
}

} // namespace servicetest
