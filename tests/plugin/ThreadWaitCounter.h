#pragma once

// Counts how the current thread waits while a counter is alive: calls of sched_yield and
// of the sleeping functions (nanosleep, clock_nanosleep, usleep). Together with the
// realtime guard's lock count it shows which waits a real-time path makes.
//
// Compile ThreadWaitCounter.cpp into the test executable: it interposes those functions.

#include <cstddef>

namespace plugintest
{

struct Waits
{
    size_t yields = 0;
    size_t sleeps = 0;
};

class ThreadWaitCounter
{
public:
    ThreadWaitCounter();
    ~ThreadWaitCounter();

    ThreadWaitCounter (const ThreadWaitCounter&) = delete;
    ThreadWaitCounter& operator= (const ThreadWaitCounter&) = delete;

    // What this thread did since the counter was made.
    Waits waits() const;

private:
    Waits start;
};

} // namespace plugintest
