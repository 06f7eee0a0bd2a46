// The executor under load: thousands of blocks on an audio thread while the host's
// workgroup keeps changing, and repeated prepare/release cycles. Built with
// ThreadSanitizer this is the race check of the hand-over; in every build it checks that
// each job runs exactly once per block, within the block, without allocating.

#include "ExecutorTestSupport.h"
#include "plugin/AudioWorkgroup.h"
#include "realtime/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
using plugintest::Job;
using plugintest::ordinaryThreads;
using plugintest::RecordingJob;
using Karvo::Pelorin::Trellis::AudioWorkgroup;
using Karvo::Pelorin::Trellis::RealtimeGraphExecutor;

constexpr int maxBlock = 256;

// Fills its buffer with the block's number, as a rig renders into its own buffer.
struct FillJob
{
    std::array<double, maxBlock> samples {};
    double value = 0.0;
    std::thread::id ranOn;

    static void perform (void* context, int numSamples)
    {
        auto& self = *static_cast<FillJob*> (context);
        for (int i = 0; i < numSamples; ++i)
            self.samples[(size_t) i] = self.value + i;
        self.ranOn = std::this_thread::get_id();
    }

    bool holds (int numSamples) const
    {
        for (int i = 0; i < numSamples; ++i)
            if (samples[(size_t) i] != value + i)
                return false;
        return true;
    }
};

TEST (RealtimeGraphExecutorStress, ThousandsOfBlocksWhileTheWorkgroupKeepsChanging)
{
    constexpr int blocks = 5000;

    RealtimeGraphExecutor executor (ordinaryThreads (1));
    executor.prepare (48000.0, maxBlock);

    // The host may replace the workgroup from another thread at any time; these alternate
    // between letting the worker run (4 threads, empty) and not (1 thread, unreadable).
    const std::vector<AudioWorkgroup> workgroups { AudioWorkgroup::makeSystemWorkgroup (4),
                                                   AudioWorkgroup::makeSystemWorkgroup (1),
                                                   AudioWorkgroup(),
                                                   AudioWorkgroup::makeSystemWorkgroup (0),
                                                   AudioWorkgroup::makeSystemWorkgroup (8) };
    // Changes are paced by the audio thread's progress rather than by time, so that blocks
    // on the worker (slower: a wake-up each) and inline blocks both come in thousands.
    std::atomic<bool> audioDone { false };
    std::atomic<int> blocksDone { 0 };
    std::thread host ([&] {
        int nextChangeAt = 0;
        for (size_t change = 0; ! audioDone.load(); ++change)
        {
            executor.setWorkgroup (workgroups[change % workgroups.size()]);
            nextChangeAt += 7;
            while (blocksDone.load() < nextChangeAt && ! audioDone.load())
                std::this_thread::yield();
        }
    });

    int wrongBlocks = 0, onWorker = 0, inline_ = 0;
    size_t allocations = 0, locks = 0;
    std::thread audio ([&] {
        FillJob outgoing, incoming;
        const std::array<Job, 2> jobs { Job { &FillJob::perform, &outgoing }, Job { &FillJob::perform, &incoming } };

        for (int block = 0; block < blocks; ++block)
        {
            const int numSamples = 1 + block % maxBlock;
            outgoing.value = block * 1000.0;
            incoming.value = -block * 1000.0;
            {
                const realtime::RealtimeGuard guard;
                executor.run (jobs.data(), 2, numSamples);
                const auto violations = guard.violations();
                allocations += violations.allocations;
                locks += violations.locks > 1 ? violations.locks : 0;
            }
            if (! outgoing.holds (numSamples) || ! incoming.holds (numSamples))
                ++wrongBlocks;
            (outgoing.ranOn == std::this_thread::get_id() ? inline_ : onWorker) += 1;
            blocksDone.store (block + 1);
        }
        audioDone.store (true);
    });

    audio.join();
    host.join();

    EXPECT_EQ (wrongBlocks, 0);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u) << "no block took more than the wake-up's lock";
    EXPECT_EQ (onWorker + inline_, blocks);
    EXPECT_GT (onWorker, 0) << "some workgroups let the worker run";
    EXPECT_GT (inline_, 0) << "others cap it at 0";
    RecordProperty ("blocksOnWorker", onWorker);

    executor.stopWorkers();
    for (const auto& workgroup : workgroups)
        EXPECT_EQ (workgroup.memberCount(), 0);
}

TEST (RealtimeGraphExecutorStress, PrepareAndReleaseCyclesKeepHandingOver)
{
    const auto workgroup = AudioWorkgroup::makeSystemWorkgroup (4);
    auto executor = std::make_unique<RealtimeGraphExecutor> (ordinaryThreads (2));
    executor->setWorkgroup (workgroup);

    const std::array<std::pair<double, int>, 4> settings { { { 48000.0, 64 }, { 44100.0, 4096 }, { 96000.0, 32 }, { 0.0, 64 } } };

    for (int cycle = 0; cycle < 40; ++cycle)
    {
        SCOPED_TRACE (cycle);
        const auto [sampleRate, blockSize] = settings[(size_t) cycle % settings.size()];
        executor->prepare (sampleRate, blockSize);
        if (cycle % 3 == 0)
            executor->prepare (sampleRate, blockSize); // prepared again without a release

        const int expectedWorkers = sampleRate > 0.0 ? 1 : 0;
        ASSERT_EQ (executor->getStartedWorkerCount(), expectedWorkers);

        std::thread audio ([&] {
            for (int block = 0; block < 20; ++block)
            {
                RecordingJob outgoing, incoming;
                const std::array<Job, 2> jobs { outgoing.job(), incoming.job() };
                executor->run (jobs.data(), 2, 16);
                EXPECT_EQ (outgoing.runs, 1);
                EXPECT_EQ (incoming.runs, 1);
                EXPECT_EQ (outgoing.ranOn != std::this_thread::get_id(), expectedWorkers == 1);
            }
        });
        audio.join();

        EXPECT_EQ (workgroup.memberCount(), expectedWorkers);
        executor->stopWorkers();
        EXPECT_EQ (executor->getStartedWorkerCount(), 0);
        EXPECT_EQ (workgroup.memberCount(), 0);
    }

    // Destroyed while prepared: its worker is stopped and leaves the workgroup.
    executor->prepare (48000.0, 64);
    RecordingJob outgoing, incoming;
    const std::array<Job, 2> jobs { outgoing.job(), incoming.job() };
    executor->run (jobs.data(), 2, 16);
    EXPECT_EQ (workgroup.memberCount(), 1);
    executor.reset();
    EXPECT_EQ (workgroup.memberCount(), 0);

    // And one that was never prepared has nothing to stop.
    RealtimeGraphExecutor neverPrepared (ordinaryThreads (2));
}

} // namespace
