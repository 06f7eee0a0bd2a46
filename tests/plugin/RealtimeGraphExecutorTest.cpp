// The executor's hand-over of a block's jobs, its worker count and cap, its workgroup
// joins, its real-time options and what the audio thread may do inside `run`.

#include "ExecutorTestSupport.h"
#include "ThreadWaitCounter.h"
#include "plugin/AudioWorkgroup.h"
#include "realtime/RealtimeGuard.h"
#include "FullMachine.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace
{
using plugintest::Job;
using plugintest::ordinaryThreads;
using plugintest::RecordingJob;
using plugintest::refusedThreads;
using Karvo::Pelorin::Trellis::AudioWorkgroup;
using Karvo::Pelorin::Trellis::RealtimeGraphExecutor;
using namespace std::chrono_literals;

// At the 48000 Hz used with it below, 64 samples last about 1.33 ms, so the 2 ms and 3 ms worker
// delays in later tests are longer than the whole block.
constexpr int blockSamples = 64;

// The thread that calls `run` takes one core itself, so the expected count is the physical cores
// minus one: 8 physical and 16 logical give 7. Logical cores count only when the physical figure
// is zero or negative, as in 0 and 4 giving 3, and the result does not drop below zero, even for 0
// and 0.
TEST (RealtimeGraphExecutorConfiguration, ConfiguresOneWorkerPerPhysicalCoreBeyondTheFirst)
{
    struct Case
    {
        int physical, logical, expected;
    };
    const Case cases[] = {
        { 1, 1, 0 },  { 1, 2, 0 }, { 8, 16, 7 }, { 2, 4, 1 },
        { 0, 4, 3 },  // no physical count: the logical one stands in
        { -1, 2, 1 }, { 0, 0, 0 }, { 0, 1, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (RealtimeGraphExecutor::configuredWorkerCountFor (c.physical, c.logical), c.expected)
            << c.physical << " physical, " << c.logical << " logical";

    // A default-constructed executor takes its counts from the machine. Before `prepare` no thread
    // exists, and without a workgroup the cap is simply the configured count.
    const RealtimeGraphExecutor fromThisMachine;
    EXPECT_EQ (fromThisMachine.getConfiguredWorkerCount(),
               RealtimeGraphExecutor::configuredWorkerCountFor (juce::SystemStats::getNumPhysicalCpus(),
                                                                juce::SystemStats::getNumCpus()));
    EXPECT_EQ (fromThisMachine.getStartedWorkerCount(), 0);
    EXPECT_EQ (fromThisMachine.getWorkerCap(), fromThisMachine.getConfiguredWorkerCount());
}

// The budget is 1000 * blockSize / sampleRate, held at 40 ms: 4096 samples at 44100 Hz would be
// about 92.9 ms and become 40, while 1764 samples reach exactly 40. The thread options take whole
// milliseconds rounded up, so 1.33 becomes 2 and 0.33 becomes 1 rather than a zero budget, and an
// exact 10 stays 10.
TEST (RealtimeGraphExecutorConfiguration, WorkerBudgetIsOneBlockCappedAtFortyMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        double expectedMs;
        std::uint32_t expectedWholeMs;
    };
    const Case cases[] = {
        { 48000.0, 64, 4.0 / 3.0, 2 },
        { 44100.0, 4096, 40.0, 40 },
        { 44100.0, 1764, 40.0, 40 },
        { 96000.0, 32, 1.0 / 3.0, 1 },
        { 48000.0, 480, 10.0, 10 },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (RealtimeGraphExecutor::maximumProcessingTimeMs (c.sampleRate, c.blockSize), c.expectedMs, 1e-9)
            << c.blockSize << " at " << c.sampleRate;

        const auto options = RealtimeGraphExecutor::workerRealtimeOptions (c.sampleRate, c.blockSize);
        EXPECT_EQ (options.priority, 9);
        EXPECT_EQ (options.workDurationMs, c.expectedWholeMs) << c.blockSize << " at " << c.sampleRate;
    }
}

// The configuration's second member stands in for the real-time start. It records what the
// executor asked for and then starts an ordinary thread, so the options can be checked on a
// machine that refuses real-time threads.
TEST (RealtimeGraphExecutorConfiguration, PrepareStartsOneNamedWorkerWithTheBlocksOptions)
{
    std::optional<juce::Thread::RealtimeOptions> given;
    juce::String name;
    int starts = 0;

    RealtimeGraphExecutor executor ({ 7, [&] (juce::Thread& thread, const juce::Thread::RealtimeOptions& options) {
                                         given = options;
                                         name = thread.getThreadName();
                                         ++starts;
                                         return thread.startThread();
                                     } });
    executor.prepare (48000.0, 64);

    // Seven workers are configured, yet a single start is expected: the configured count is an
    // upper bound, and `prepare` brings up one thread at most.
    EXPECT_EQ (starts, 1) << "at most one worker, however many cores";
    EXPECT_EQ (executor.getStartedWorkerCount(), 1);
    EXPECT_EQ (name, "Pelorin real-time worker 1");
    ASSERT_TRUE (given.has_value());
    EXPECT_EQ (given->priority, 9);
    EXPECT_EQ (given->workDurationMs, 2u);
}

TEST (RealtimeGraphExecutorConfiguration, PrepareWithoutAPlayableRateOrBlockStopsTheWorkerAndStartsNone)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
    };
    // NaN needs its own case because each ordered comparison with it is false, so a plain "rate <=
    // 0" test would let it through. Infinity is positive but would give a block of zero length.
    const Case cases[] = {
        { 0.0, 64 },
        { -48000.0, 64 },
        { std::numeric_limits<double>::quiet_NaN(), 64 },
        { std::numeric_limits<double>::infinity(), 64 },
        { 48000.0, 0 },
        { 48000.0, -1 },
    };

    RealtimeGraphExecutor executor (ordinaryThreads (3));

    for (const auto& c : cases)
    {
        // Each pass first brings a worker up, so the zero counts afterwards show that the bad call
        // stopped a running thread. It also shows that a valid `prepare` works again after a bad
        // one.
        executor.prepare (48000.0, 64);
        ASSERT_EQ (executor.getStartedWorkerCount(), 1);

        executor.prepare (c.sampleRate, c.blockSize);
        EXPECT_EQ (executor.getStartedWorkerCount(), 0) << c.sampleRate << " Hz, " << c.blockSize;
        EXPECT_EQ (executor.getUsableWorkerCount(), 0);
    }
}

// With two jobs the split is fixed: job 0 goes to the worker and job 1 stays on the calling
// thread. Both must be finished when `run` returns, because the caller reads their results
// straight away.
TEST (RealtimeGraphExecutorRun, OutgoingJobRunsOnTheWorkerAndBothFinishWithinTheBlock)
{
    RealtimeGraphExecutor executor (ordinaryThreads (1));
    executor.prepare (48000.0, blockSamples);
    ASSERT_EQ (executor.getUsableWorkerCount(), 1);

    // The second pass makes the worker take 3 ms, more than twice the block's length. `run` must
    // still wait, since the records are locals of this loop body and a job finishing later would
    // write to dead objects.
    for (const auto workerDelay : { 0us, 3000us })
    {
        RecordingJob outgoing, incoming;
        outgoing.delay = workerDelay; // a late worker is waited for, not overtaken
        const std::array<Job, 2> jobs { outgoing.job(), incoming.job() };

        executor.run (jobs.data(), 2, blockSamples);

        EXPECT_EQ (outgoing.runs, 1);
        EXPECT_EQ (incoming.runs, 1);
        EXPECT_NE (outgoing.ranOn, std::this_thread::get_id());
        EXPECT_EQ (incoming.ranOn, std::this_thread::get_id());
        EXPECT_EQ (outgoing.numSamples, blockSamples);
        EXPECT_EQ (incoming.numSamples, blockSamples);
    }
}

// Only the first two jobs have a fixed thread: job 0 the worker, job 1 the caller. Which thread
// takes any of the others depends on timing, so for those the test checks just that each ran once
// with the right sample count.
TEST (RealtimeGraphExecutorRun, FurtherJobsAreClaimedByBothThreadsAndEachRunsOnce)
{
    RealtimeGraphExecutor executor (ordinaryThreads (1));
    executor.prepare (48000.0, blockSamples);

    std::array<RecordingJob, 16> records;
    std::array<Job, 16> jobs;
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        // The delay keeps both threads busy long enough to overlap. Fifteen runnable jobs of 200
        // us come to about 3 ms of work, so neither thread is likely to finish the list before the
        // other has begun.
        records[i].delay = 200us;
        jobs[i] = records[i].job();
    }
    jobs[5].function = nullptr; // skipped, like an empty job

    // 32 samples are fewer than the 64 given to `prepare`, so the jobs must receive the count
    // passed to `run` and not the prepared one.
    executor.run (jobs.data(), static_cast<int> (jobs.size()), 32);

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        EXPECT_EQ (records[i].runs, i == 5 ? 0 : 1) << "job " << i;
        if (i != 5)
        {
            EXPECT_EQ (records[i].numSamples, 32);
        }
    }
    EXPECT_NE (records[0].ranOn, std::this_thread::get_id());
    EXPECT_EQ (records[1].ranOn, std::this_thread::get_id());
}

// Each row is a different reason to render inline: no spare core, a refused start, no preparation,
// a workgroup without room for a second thread, an unreadable workgroup, or nothing to share out.
// In all of them `run` must still do the whole work, on the calling thread and in array order.
TEST (RealtimeGraphExecutorRun, WithoutAUsableWorkerEveryJobRunsHereInOrder)
{
    struct Case
    {
        const char* name;
        // The row holds a function and not a finished configuration, so each executor gets a
        // freshly made one.
        std::function<RealtimeGraphExecutor::Configuration()> configuration;
        std::function<void (RealtimeGraphExecutor&)> setUp;
        int jobCount;
    };
    const auto prepare = [] (RealtimeGraphExecutor& executor) { executor.prepare (48000.0, blockSamples); };
    const Case cases[] = {
        { "one core", [] { return ordinaryThreads (0); }, prepare, 2 },
        { "real-time start refused", [] { return refusedThreads (3); }, prepare, 2 },
        { "never prepared", [] { return ordinaryThreads (1); }, [] (RealtimeGraphExecutor&) {}, 2 },
        { "workgroup of one thread", [] { return ordinaryThreads (1); },
          [&] (RealtimeGraphExecutor& executor) {
              // Here the workgroup arrives after the worker has started, while the next row sets
              // it before `prepare`. Both orders must end with no usable worker.
              prepare (executor);
              executor.setWorkgroup (AudioWorkgroup::makeSystemWorkgroup (1));
          },
          2 },
        { "unreadable workgroup", [] { return ordinaryThreads (1); },
          [&] (RealtimeGraphExecutor& executor) {
              executor.setWorkgroup (AudioWorkgroup::makeSystemWorkgroup (0));
              prepare (executor);
          },
          2 },
        { "a single job", [] { return ordinaryThreads (1); }, prepare, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RealtimeGraphExecutor executor (c.configuration());
        c.setUp (executor);
        // The single-job row is left out because its worker is usable; there the job stays on this
        // thread only because there is nothing to run beside it.
        if (c.jobCount > 1)
        {
            EXPECT_EQ (executor.getUsableWorkerCount(), 0);
        }

        // Both records draw from this one counter, which makes their `order` values comparable: 0
        // for job 0 and 1 for job 1 mean they ran in array order.
        std::atomic<int> sequence { 0 };
        std::array<RecordingJob, 2> records;
        std::array<Job, 2> jobs;
        for (size_t i = 0; i < 2; ++i)
        {
            records[i].sequence = &sequence;
            jobs[i] = records[i].job();
        }

        // Two jobs are always built, but in the last row `jobCount` is 1, so the second must be
        // neither run nor checked.
        executor.run (jobs.data(), c.jobCount, blockSamples);

        for (int i = 0; i < c.jobCount; ++i)
        {
            EXPECT_EQ (records[(size_t) i].runs, 1);
            EXPECT_EQ (records[(size_t) i].order, i);
            EXPECT_EQ (records[(size_t) i].ranOn, std::this_thread::get_id());
        }
    }
}

// The cap is the smallest of the configured count, the one worker that can exist once prepared,
// and the workgroup's thread count minus one for the audio thread. Seven configured with four
// threads gives 3 before preparation, and eight threads give 1 after it. A count that reads as 0
// gives a cap of 0, not a negative one.
TEST (RealtimeGraphExecutorWorkgroup, WorkgroupCapsTheUsableWorkers)
{
    struct Case
    {
        const char* name;
        int configured;
        bool prepared;
        std::optional<int> parallelThreads; // none: an empty workgroup
        int expectedCap;
    };
    const Case cases[] = {
        { "before preparation, empty", 7, false, std::nullopt, 7 },
        { "before preparation, four threads", 7, false, 4, 3 },
        { "before preparation, one thread", 7, false, 1, 0 },
        { "prepared, empty", 7, true, std::nullopt, 1 },
        { "prepared, eight threads", 7, true, 8, 1 },
        { "prepared, two threads", 1, true, 2, 1 },
        { "prepared, one thread", 7, true, 1, 0 },
        { "prepared, unreadable count", 7, true, 0, 0 },
        { "one core, eight threads", 0, true, 8, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RealtimeGraphExecutor executor (ordinaryThreads (c.configured));
        if (c.prepared)
            executor.prepare (48000.0, blockSamples);

        // The test is whether the optional holds a value, not whether that value is zero. So
        // `nullopt` yields an empty workgroup, which sets no limit, while 0 yields a real one with
        // an unreadable count, which blocks the worker.
        executor.setWorkgroup (c.parallelThreads ? AudioWorkgroup::makeSystemWorkgroup (*c.parallelThreads)
                                                 : AudioWorkgroup());

        EXPECT_EQ (executor.getWorkerCap(), c.expectedCap);
        // The cap alone does not make a worker usable: before preparation it may be 7 or 3, but
        // with nothing started the usable count is 0.
        EXPECT_EQ (executor.getUsableWorkerCount(), std::min (executor.getStartedWorkerCount(), c.expectedCap));
    }
}

// Changing the workgroup moves the cap only; the thread is neither stopped nor restarted. Jobs can
// therefore return to the worker without another `prepare`, which would be needed if a zero cap
// ended the thread.
TEST (RealtimeGraphExecutorWorkgroup, CapZeroKeepsJobsOffTheRunningWorkerUntilTheWorkgroupAllowsIt)
{
    RealtimeGraphExecutor executor (ordinaryThreads (1));
    executor.prepare (48000.0, blockSamples);

    // Runs a fresh pair of jobs and returns the thread that took job 0, the one handed over
    // whenever a worker is usable.
    const auto outgoingThreadFor = [&] {
        RecordingJob outgoing, incoming;
        const std::array<Job, 2> jobs { outgoing.job(), incoming.job() };
        executor.run (jobs.data(), 2, blockSamples);
        return outgoing.ranOn;
    };

    executor.setWorkgroup (AudioWorkgroup::makeSystemWorkgroup (1));
    EXPECT_EQ (executor.getStartedWorkerCount(), 1) << "the worker still runs";
    EXPECT_EQ (outgoingThreadFor(), std::this_thread::get_id());

    executor.setWorkgroup (AudioWorkgroup::makeSystemWorkgroup (2));
    EXPECT_NE (outgoingThreadFor(), std::this_thread::get_id());
}

// Job 0 looks at which of two workgroups its thread is a member of while it runs.
struct MembershipProbe
{
    const AudioWorkgroup* first = nullptr;
    const AudioWorkgroup* second = nullptr;
    // No member count can be -1, so a probe that was never run cannot pass for one that saw an
    // empty workgroup.
    int membersOfFirst = -1;
    int membersOfSecond = -1;

    // A job is a plain function pointer with a context, hence the static function; the context is
    // the probe itself. The sample count is not needed.
    static void perform (void* context, int)
    {
        auto& self = *static_cast<MembershipProbe*> (context);
        self.membersOfFirst = self.first->memberCount();
        self.membersOfSecond = self.second->memberCount();
    }
};

// Memberships are read from inside job 0, on the worker, because the join has to be complete
// before the job starts and not merely by the end of the block. The count of 1 also shows that the
// calling thread is not added by the executor.
TEST (RealtimeGraphExecutorWorkgroup, WorkerJoinsANewWorkgroupBeforeItsNextJob)
{
    const auto first = AudioWorkgroup::makeSystemWorkgroup (4);
    const auto second = AudioWorkgroup::makeSystemWorkgroup (4);

    RealtimeGraphExecutor executor (ordinaryThreads (1));
    executor.prepare (48000.0, blockSamples);

    MembershipProbe probe { &first, &second };
    RecordingJob incoming;
    const std::array<Job, 2> jobs { Job { &MembershipProbe::perform, &probe }, incoming.job() };

    executor.setWorkgroup (first);
    EXPECT_EQ (first.memberCount(), 0) << "joined at the next job set, not at once";
    executor.run (jobs.data(), 2, blockSamples);
    EXPECT_EQ (probe.membersOfFirst, 1);
    EXPECT_EQ (probe.membersOfSecond, 0);

    // Setting the workgroup only leaves word for the worker. Until the next `run` it stays in the
    // first one, which is why the old count is still 1 and the new one 0.
    executor.setWorkgroup (second);
    EXPECT_EQ (first.memberCount(), 1);
    EXPECT_EQ (second.memberCount(), 0);
    executor.run (jobs.data(), 2, blockSamples);
    EXPECT_EQ (probe.membersOfFirst, 0) << "the earlier membership ends with the join";
    EXPECT_EQ (probe.membersOfSecond, 1);

    // An empty workgroup is a change like any other: the worker leaves the old one and joins
    // nothing, but still runs job 0.
    executor.setWorkgroup (AudioWorkgroup());
    executor.run (jobs.data(), 2, blockSamples);
    EXPECT_EQ (probe.membersOfFirst, 0);
    EXPECT_EQ (probe.membersOfSecond, 0);

    // The second workgroup was left in the step before, so this checks that the same one can be
    // joined again.
    executor.setWorkgroup (second);
    executor.run (jobs.data(), 2, blockSamples);
    EXPECT_EQ (probe.membersOfSecond, 1);

    // The count is read directly after the call, so the worker must have left by the time
    // `stopWorkers` returns.
    executor.stopWorkers();
    EXPECT_EQ (second.memberCount(), 0) << "a stopped worker leaves its workgroup";
}

// Whether this user may create real-time threads decides which rule applies: the worker
// runs with real-time priority, or it is discarded and the jobs render here.
struct SchedulingProbe
{
    int policy = -1;
    int priority = -1;
    bool juceRealtime = false;

    static void perform (void* context, int)
    {
        auto& self = *static_cast<SchedulingProbe*> (context);
        sched_param parameters {};
        pthread_getschedparam (pthread_self(), &self.policy, &parameters);
        self.priority = parameters.sched_priority;
        // `getCurrentThread` returns null on a thread that JUCE did not start. That happens when
        // the job is rendered inline on the test's own thread, and the flag then stays false.
        if (auto* thread = juce::Thread::getCurrentThread())
            self.juceRealtime = thread->isRealtime();
    }
};

TEST (RealtimeGraphExecutorRealtimeStart, WorkerRunsRealtimeOrIsDiscarded)
{
    // Only the worker count is given, so unlike the other tests this one uses the executor's own
    // way of starting a thread, and the result depends on the user's rights.
    RealtimeGraphExecutor executor ({ 1 });
    executor.prepare (48000.0, blockSamples);

    SchedulingProbe probe;
    RecordingJob incoming;
    const std::array<Job, 2> jobs { Job { &SchedulingProbe::perform, &probe }, incoming.job() };
    executor.run (jobs.data(), 2, blockSamples);
    EXPECT_EQ (incoming.runs, 1);

    if (executor.getStartedWorkerCount() == 1)
    {
        // The policy and priority come from the system and the last flag from JUCE, so a thread
        // that JUCE merely believes to be real-time would fail here.
        EXPECT_EQ (probe.policy, SCHED_RR);
        EXPECT_GT (probe.priority, sched_get_priority_min (SCHED_RR));
        EXPECT_TRUE (probe.juceRealtime);
    }
    else
    {
        EXPECT_EQ (executor.getUsableWorkerCount(), 0);
        EXPECT_EQ (probe.policy, SCHED_OTHER) << "rendered on this thread";
        PELORIN_SKIP_UNLESS_REQUIRED ("real-time threads are not allowed here; the inline rule was checked");
    }
}

// A refusal must not leave a half-started worker behind. Several preparations in a row show that
// each new attempt ends at zero as well.
TEST (RealtimeGraphExecutorRealtimeStart, RefusedStartLeavesNoWorkerAcrossPreparations)
{
    RealtimeGraphExecutor executor (refusedThreads (7));

    for (const int blockSize : { 64, 512, 4096 })
    {
        executor.prepare (44100.0, blockSize);
        EXPECT_EQ (executor.getStartedWorkerCount(), 0);
        EXPECT_EQ (executor.getUsableWorkerCount(), 0);
    }
}

// The audio thread's side of `run`: nothing allocated or opened, the wake-up's mutex as
// its only lock, and sched_yield (never a sleep) while it waits for the worker.
TEST (RealtimeGraphExecutorRealtimeRules, AudioThreadOnlyWakesTheWorkerAndYieldsWhileItWaits)
{
    RealtimeGraphExecutor executor (ordinaryThreads (1));
    executor.prepare (48000.0, blockSamples);

    RecordingJob outgoing, incoming;
    const std::array<Job, 2> jobs { outgoing.job(), incoming.job() };

    for (const auto workerDelay : { 2000us, 0us })
    {
        outgoing.delay = workerDelay;
        size_t blocksThatYielded = 0;

        for (int block = 0; block < 200; ++block)
        {
            // Both objects live for one block only, so the limits below hold per call of `run` and
            // not as an average over the 200 blocks. They watch the calling thread, on which job 1
            // runs too.
            const realtime::RealtimeGuard guard;
            const plugintest::ThreadWaitCounter waitCounter;
            executor.run (jobs.data(), 2, blockSamples);
            // Both readings are taken before the assertions, so whatever the test framework itself
            // allocates or locks is not charged to `run`.
            const auto violations = guard.violations();
            const auto waits = waitCounter.waits();

            ASSERT_EQ (violations.allocations, 0u);
            ASSERT_EQ (violations.fileOpens, 0u);
            // Exactly one lock is expected in the late blocks too, which shows that waiting for
            // the worker takes no further lock.
            ASSERT_EQ (violations.locks, 1u) << "only the worker's wake-up";
            ASSERT_EQ (waits.sleeps, 0u);
            blocksThatYielded += waits.yields > 0 ? 1 : 0;
        }

        // Per block the audio thread may be preempted until the worker is done, so only the
        // late blocks taken together must show the yielding wait.
        if (workerDelay > 0us)
        {
            EXPECT_GT (blocksThatYielded, 0u) << "a late worker is waited for with sched_yield";
        }
    }

    // The workgroup is changed before the guard exists, so only `run` is measured. A limit of one
    // thread leaves the worker alive but unusable, and the single lock allowed above must now
    // disappear as well.
    executor.setWorkgroup (AudioWorkgroup::makeSystemWorkgroup (1));
    outgoing.delay = 0us;
    {
        const realtime::RealtimeGuard guard;
        const plugintest::ThreadWaitCounter waitCounter;
        executor.run (jobs.data(), 2, blockSamples);
        EXPECT_TRUE (guard.violations().none()) << "inline: no wake-up at all";
        EXPECT_EQ (waitCounter.waits().yields, 0u);
    }
}

} // namespace
