#pragma once

// A controller clock for tests that open the browser or the plug-in window and must leave
// no timers behind.

#include "service/ControllerClock.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace testclock
{

// The system's time, with the controller's delayed calls (a 20 s sign-in guard among them)
// on timers this clock owns, so that calls still pending when a test ends are freed with it.
class OwnedTimerClock final : public Karvo::Pelorin::Tone3000::ControllerClock
{
public:
    std::int64_t nowMilliseconds() override { return juce::Time::currentTimeMillis(); }

    void callAfterDelay (int delayMs, std::function<void()> function) override
    {
        calls.erase (std::remove_if (calls.begin(), calls.end(), [] (const auto& c) { return c->done; }), calls.end());
        calls.push_back (std::make_unique<Call> (std::move (function)));
        calls.back()->startTimer (juce::jmax (1, delayMs));
    }

private:
    struct Call : juce::Timer
    {
        explicit Call (std::function<void()> f) : function (std::move (f)) {}

        void timerCallback() override
        {
            stopTimer();
            done = true;

            if (auto f = std::exchange (function, {}))
                f();
        }

        std::function<void()> function;
        bool done = false;
    };

    std::vector<std::unique_ptr<Call>> calls;
};

} // namespace testclock
