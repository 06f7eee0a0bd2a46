#pragma once

// Waiting for another thread without a message loop.

#include <chrono>
#include <functional>
#include <thread>

namespace loadertest
{

// Polls `condition` every millisecond for up to `timeoutMs`; true once it holds.
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

} // namespace loadertest
