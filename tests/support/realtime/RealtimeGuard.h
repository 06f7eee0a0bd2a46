#pragma once

// Counts what the audio thread must never do: heap allocations, mutex locks and file
// opens, made by the current thread while a guard is alive.
//
// Link the pelorin_realtime_guard object library into the test executable: it replaces
// the global operator new/delete and interposes pthread_mutex_lock, open and fopen.

#include <cstddef>

namespace realtime
{

struct Violations
{
    size_t allocations = 0;
    size_t locks = 0;
    size_t fileOpens = 0;

    bool none() const { return allocations == 0 && locks == 0 && fileOpens == 0; }
};

class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    // What this thread did since the guard was made.
    Violations violations() const;

private:
    Violations start;
};

} // namespace realtime
