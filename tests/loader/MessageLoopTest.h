#pragma once

// A fixture that runs JUCE's message manager on the test's own thread, which then is the
// message thread: the hand-over's asynchronous road only runs through a message loop.

#include "MessagePump.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace loadertest
{

class MessageLoopTest : public ::testing::Test
{
protected:
    // Dispatches messages until `condition` holds; false after `timeoutMs`.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return messagepump::pumpUntil (condition, timeoutMs);
    }

    // Dispatches every message posted before this call: a marker posted now runs after
    // them. The evidence that a posted call has done whatever it was going to do.
    void drainMessages()
    {
        auto markerRan = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([markerRan] { markerRan->store (true); });
        EXPECT_TRUE (pumpUntil ([&] { return markerRan->load(); })) << "the message loop did not run";
    }

    // Dispatches whatever arrives during `milliseconds`.
    void pumpFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};

} // namespace loadertest
