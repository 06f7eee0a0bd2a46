#pragma once

// A millisecond clock of the test's for a rig's delay-compensation quiet time. Every read
// of it is an offset change or a tick of the rig's timer, so a test counts reads to wait
// for ticks, and a loaded machine delays nothing the test checks. The state is shared
// with the rigs, so a rig that outlives the test's locals still reads a live clock.

#include "rig/Processor.h"

#include <atomic>
#include <memory>

namespace rigtest
{

class QuietTimeClock
{
public:
    void attach (Karvo::Pelorin::Processor& rig)
    {
        rig.setQuietTimeClockForTesting ([state = state] {
            ++state->reads;
            return state->now.load();
        });
    }

    void advance (juce::uint32 milliseconds) { state->now += milliseconds; }

    int reads() const { return state->reads.load(); }

private:
    struct State
    {
        std::atomic<juce::uint32> now { 1000 };
        std::atomic<int> reads { 0 };
    };

    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace rigtest
