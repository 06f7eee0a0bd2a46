// The guard must see what it is meant to catch, or every real-time test passes vacuously.

#include "realtime/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

TEST (RealtimeGuard, countsAllocationsLocksAndFileOpensOnTheGuardedThreadOnly)
{
    std::mutex mutex;
    realtime::Violations seen;
    {
        realtime::RealtimeGuard guard;
        auto owned = std::make_unique<int> (3);
        std::vector<float> grown (100);
        void* raw = std::malloc (64);
        std::free (raw);
        {
            std::lock_guard<std::mutex> lock (mutex);
        }
        if (FILE* file = std::fopen ("/proc/self/stat", "r"))
            std::fclose (file);
        seen = guard.violations();
    }
#if defined(PELORIN_SANITIZED)
    EXPECT_GE (seen.allocations, 2u); // malloc belongs to the sanitizer there
#else
    EXPECT_GE (seen.allocations, 3u);
#endif
    EXPECT_EQ (seen.locks, 1u);
    EXPECT_EQ (seen.fileOpens, 1u);

    realtime::RealtimeGuard quiet;
    EXPECT_TRUE (quiet.violations().none());
}
