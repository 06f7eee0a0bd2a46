/*
 * Defines `sched_yield` and the sleeping functions in the program itself, so its calls arrive
 * here, are counted and then go on to the system's versions. The totals are kept per thread and
 * grow only while that thread has a live counter. They are not reset: a counter copies them when
 * it is made and `waits` reports the difference.
 */
#include "ThreadWaitCounter.h"

#include <dlfcn.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace plugintest
{
namespace
{
// A depth and not a flag, so that an inner counter going out of scope leaves an outer one on the
// same thread counting.
thread_local int armed = 0;
thread_local Waits counted;

template <typename Function>
Function next (const char* name)
{
    // `RTLD_NEXT` looks past this executable's own definition; a default lookup could find the
    // wrapper again and recurse without end.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

using Yield = int (*)();
using Nanosleep = int (*) (const timespec*, timespec*);
using ClockNanosleep = int (*) (clockid_t, int, const timespec*, timespec*);
using Usleep = int (*) (useconds_t);

// Resolved while the program starts, so that no first call on an armed thread looks
// up a symbol (which may allocate or lock).
Yield realYield = next<Yield> ("sched_yield");
Nanosleep realNanosleep = next<Nanosleep> ("nanosleep");
ClockNanosleep realClockNanosleep = next<ClockNanosleep> ("clock_nanosleep");
Usleep realUsleep = next<Usleep> ("usleep");

// Covers a call that comes before the pointers above are set, for example from another file's
// static initialiser.
template <typename Function>
Function resolved (Function& function, const char* name)
{
    if (function == nullptr)
        function = next<Function> (name);
    return function;
}

void countSleep()
{
    if (armed > 0)
        ++counted.sleeps;
}
} // namespace

ThreadWaitCounter::ThreadWaitCounter() : start (counted)
{
    ++armed;
}

ThreadWaitCounter::~ThreadWaitCounter()
{
    --armed;
}

Waits ThreadWaitCounter::waits() const
{
    Waits now = counted;
    now.yields -= start.yields;
    now.sleeps -= start.sleeps;
    return now;
}

} // namespace plugintest

extern "C" int sched_yield() noexcept
{
    if (plugintest::armed > 0)
        ++plugintest::counted.yields;
    return plugintest::resolved (plugintest::realYield, "sched_yield") ();
}

extern "C" int nanosleep (const timespec* requested, timespec* remaining)
{
    plugintest::countSleep();
    return plugintest::resolved (plugintest::realNanosleep, "nanosleep") (requested, remaining);
}

extern "C" int clock_nanosleep (clockid_t clock, int flags, const timespec* requested, timespec* remaining)
{
    plugintest::countSleep();
    return plugintest::resolved (plugintest::realClockNanosleep, "clock_nanosleep") (clock, flags, requested, remaining);
}

extern "C" int usleep (useconds_t microseconds)
{
    plugintest::countSleep();
    return plugintest::resolved (plugintest::realUsleep, "usleep") (microseconds);
}
