#pragma once

// Collects the replies handed to a completion on a pool thread, for the test thread.

#include "service/HttpResponse.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace servicetest
{

class ReplyBox
{
public:
    // A completion that adds its reply here.
    std::function<void (Karvo::Pelorin::Tone3000::HttpResponse)> completion()
    {
        return [this] (Karvo::Pelorin::Tone3000::HttpResponse reply)
        {
            const std::scoped_lock guard (lock);
            replies.push_back (std::move (reply));
            changed.notify_all();
        };
    }

    // Waits (hang guard of seconds) until `count` replies arrived; false on the guard.
    bool waitFor (size_t count, int timeoutMs = 30000)
    {
        std::unique_lock guard (lock);
        return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return replies.size() >= count; });
    }

    size_t size()
    {
        const std::scoped_lock guard (lock);
        return replies.size();
    }

    Karvo::Pelorin::Tone3000::HttpResponse at (size_t index)
    {
        const std::scoped_lock guard (lock);
        return replies.at (index);
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Karvo::Pelorin::Tone3000::HttpResponse> replies;
};

} // namespace servicetest
