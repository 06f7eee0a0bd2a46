#pragma once

// A fixture whose thread is JUCE's message thread, with the stand-in server reset and
// the service layer pointed at it before every test.

#include "MessagePump.h"
#include "StandInServer.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <functional>

namespace servicetest
{

class ServiceTestBase : public ::testing::Test
{
protected:
    void SetUp() override { StandInServer::get().reset(); }

    StandInServer& server() { return StandInServer::get(); }

    // Dispatches messages until `condition` holds; false after a generous hang guard.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        return messagepump::pumpUntil (condition, timeoutMs);
    }

    // Dispatches whatever arrives during `milliseconds`.
    void pumpFor (int milliseconds) { messagepump::pumpFor (milliseconds); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};

} // namespace servicetest
