#pragma once

// Running the message loop from a test's own thread (the message thread there).

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>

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

// Dispatches whatever arrives during `milliseconds`.
inline void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace messagepump
