#pragma once

// A ControllerClock that only moves when the test says so: delayed calls run, in due
// order, when the test advances past their time. The time itself may be read on pool
// threads (the HttpClient's counting) while the test moves it.

#include "service/ControllerClock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace servicetest
{

class ManualClock final : public Karvo::Pelorin::Tone3000::ControllerClock
{
public:
    explicit ManualClock (std::int64_t start = 1'800'000'000'000) : time (start) {}

    std::int64_t nowMilliseconds() override { return time.load(); }

    void callAfterDelay (int delayMs, std::function<void()> function) override
    {
        due.emplace (std::make_pair (time + delayMs, serial++), std::move (function));
        ++armed;
    }

    // Runs every call due up to `target` in order, moving the time to each call's moment.
    void advanceTo (std::int64_t target)
    {
        while (! due.empty() && due.begin()->first.first <= target)
        {
            auto node = due.extract (due.begin());
            time = node.key().first;
            node.mapped()();
        }

        time = target;
    }

    void advanceBy (std::int64_t milliseconds) { advanceTo (time + milliseconds); }

    // The moment of the next pending call, or -1.
    std::int64_t nextDue() const { return due.empty() ? -1 : due.begin()->first.first; }

    size_t pending() const { return due.size(); }

    int armedCount() const { return armed; }

private:
    std::atomic<std::int64_t> time;
    long serial = 0;
    int armed = 0;
    std::map<std::pair<std::int64_t, long>, std::function<void()>> due;
};

} // namespace servicetest
