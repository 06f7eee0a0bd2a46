#pragma once

// Counts the heap blocks that the current thread frees while a counter is alive: freeing
// on the audio thread is as much a real-time fault as allocating (RealtimeGuard counts
// allocations, locks and file opens). Catches operator delete too, which frees through free.
//
// Sanitizer builds own the allocator; there the counter is unavailable and counts nothing.

#include <cstddef>

namespace loadertest
{

class FreeCounter
{
public:
    FreeCounter();
    ~FreeCounter();

    FreeCounter (const FreeCounter&) = delete;
    FreeCounter& operator= (const FreeCounter&) = delete;

    size_t releases() const;

private:
    size_t start;
};

} // namespace loadertest
