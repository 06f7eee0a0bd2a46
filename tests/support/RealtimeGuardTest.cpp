// The guard must see what it is meant to catch, or every real-time test passes vacuously.

#include "realtime/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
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

TEST (RealtimeGuard, whatAnotherThreadDoesMeanwhileIsNotCounted)
{
    // The other thread is started before the guard (starting it allocates here) and is
    // released and awaited through atomics alone, so this thread does nothing counted.
    std::atomic<bool> go { false }, done { false };
    std::mutex mutex;
    realtime::Violations seenThere;
    std::thread other ([&] {
        while (! go.load())
            std::this_thread::yield();
        // Its own guard shows that what it does would be counted on a guarded thread.
        realtime::RealtimeGuard guardThere;
        auto owned = std::make_unique<int> (3);
        std::vector<float> grown (100);
        {
            std::lock_guard<std::mutex> lock (mutex);
        }
        if (FILE* file = std::fopen ("/proc/self/stat", "r"))
            std::fclose (file);
        seenThere = guardThere.violations();
        done.store (true);
    });

    realtime::Violations seen;
    {
        realtime::RealtimeGuard guard;
        go.store (true);
        while (! done.load())
            std::this_thread::yield();
        seen = guard.violations();
    }
    other.join();

    EXPECT_GE (seenThere.allocations, 1u);
    EXPECT_EQ (seenThere.locks, 1u);
    EXPECT_EQ (seenThere.fileOpens, 1u);
    EXPECT_TRUE (seen.none()) << seen.allocations << " allocations, " << seen.locks << " locks, " << seen.fileOpens
                              << " file opens";
}
