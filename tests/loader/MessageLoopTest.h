#pragma once

// A fixture that runs JUCE's message manager on the test's own thread, which then is the
// message thread: the hand-over's asynchronous road only runs through a message loop.

#include "MessagePump.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <functional>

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
        EXPECT_TRUE (messagepump::pumpUntilPostedMessagesDelivered (5000)) << "the message loop did not run";
    }

    // Dispatches whatever arrives during `milliseconds`.
    void pumpFor (int milliseconds) { messagepump::pumpFor (milliseconds); }

    // Lets posted notifications and the asynchronous updates run: what is posted has been
    // delivered and every timer of `milliseconds` or shorter has had its turn.
    void settle (int milliseconds = 20) { ASSERT_TRUE (messagepump::pumpUntilSettled (milliseconds)); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};

} // namespace loadertest
