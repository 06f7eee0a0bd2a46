#include "plugin/RealtimeGraphExecutor.h"

#include "plugin/WorkgroupToken.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

// How a block's jobs travel: the audio thread builds a job set on its stack, points the
// worker at it, bumps the worker's generation and wakes it. The worker runs its job, then
// both threads claim whatever jobs remain by a fetch-add on the set's claim counter. The
// worker counts the set's pending count down when it is done; the audio thread spins on
// that count before it returns, so the set outlives every use of it. The generation's
// release/acquire pair is what publishes the set and the job index to the worker.

namespace Karvo::Pelorin::Trellis
{
namespace
{
// Keeps the two counters that both threads hammer on different cache lines.
constexpr std::size_t cacheLineSize = 64;

constexpr int stopTimeoutMs = 2000;
constexpr int workerPriority = 9;
constexpr double processingTimeCapMs = 40.0;

// The audio thread yields on its first pass and then once every this many passes.
constexpr unsigned yieldInterval = 64;

struct JobSet
{
    const RealtimeGraphExecutor::Job* jobs = nullptr;
    int jobCount = 0;
    int numSamples = 0;
    alignas (cacheLineSize) std::atomic<int> claimCounter { 0 };
    alignas (cacheLineSize) std::atomic<int> pendingWorkers { 0 };
};

void runJob (const RealtimeGraphExecutor::Job& job, int numSamples) noexcept
{
    if (job.function != nullptr)
        job.function (job.context, numSamples);
}

void claimAndRunRemaining (JobSet& set) noexcept
{
    for (int index = set.claimCounter.fetch_add (1); index < set.jobCount; index = set.claimCounter.fetch_add (1))
        runJob (set.jobs[index], set.numSamples);
}

// The worker cap and the workgroup revision live in one word, so that a reader sees a
// cap and the revision it came with.
struct CapWord
{
    std::int32_t cap = 0;
    std::uint32_t revision = 0;
};
static_assert (std::atomic<CapWord>::is_always_lock_free);
} // namespace

struct RealtimeGraphExecutor::Impl
{
    class Worker;

    explicit Impl (Configuration configuration);
    ~Impl();

    void prepare (double newSampleRate, int newBlockSize);
    void stopWorkers();
    void setWorkgroup (const AudioWorkgroup& newWorkgroup);
    void run (const Job* jobs, int jobCount, int numSamples) noexcept;
    int usableWorkerCount() const noexcept;

    static void stopAndDelete (std::unique_ptr<Worker> worker);

    const int configuredWorkerCount;
    const ThreadStarter startThread;
    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<int> startedWorkerCount { 0 };

    juce::CriticalSection lock;
    double sampleRate = 0.0;
    int blockSize = 0;
    // Read by setWorkgroup, which may come from another thread than preparation.
    std::atomic<int> targetWorkerCount { 0 };

    juce::SpinLock workgroupLock;
    AudioWorkgroup workgroup;
    std::atomic<CapWord> capWord;
};

class RealtimeGraphExecutor::Impl::Worker final : public juce::Thread
{
public:
    Worker (Impl& ownerToUse, int slotIndex)
        : juce::Thread ("Pelorin real-time worker " + juce::String (slotIndex + 1)),
          owner (ownerToUse)
    {
    }

    ~Worker() override
    {
        if (isThreadRunning())
        {
            signalThreadShouldExit();
            notify();
            stopThread (stopTimeoutMs);
        }
    }

    // Points the worker at this block's set and wakes it. [audio thread]
    void handOver (JobSet& set, int firstJob) noexcept
    {
        jobIndex = firstJob;
        currentJobSet = &set;
        generation.fetch_add (1, std::memory_order_release);
        notify();
    }

    void run() override
    {
        std::uint64_t seenGeneration = 0;
        std::optional<std::uint32_t> joinedRevision;
        WorkgroupToken token;

        while (! threadShouldExit())
        {
            const auto latest = generation.load (std::memory_order_acquire);

            if (latest == seenGeneration)
            {
                wait (-1);
                continue;
            }

            seenGeneration = latest;
            auto* set = currentJobSet;

            if (set == nullptr)
                continue;

            joinWorkgroupIfChanged (token, joinedRevision);

            const juce::ScopedNoDenormals noDenormals;
            runJob (set->jobs[jobIndex], set->numSamples);
            claimAndRunRemaining (*set);
            // The set may be gone once the audio thread sees this.
            set->pendingWorkers.fetch_sub (1, std::memory_order_acq_rel);
        }
        // The token leaves the workgroup as it goes.
    }

private:
    void joinWorkgroupIfChanged (WorkgroupToken& token, std::optional<std::uint32_t>& joinedRevision) noexcept
    {
        if (joinedRevision == owner.capWord.load (std::memory_order_acquire).revision)
            return;

        AudioWorkgroup latest;
        std::uint32_t revision = 0;
        {
            const juce::SpinLock::ScopedLockType hold (owner.workgroupLock);
            latest = owner.workgroup;
            revision = owner.capWord.load (std::memory_order_relaxed).revision;
        }

        latest.join (token);
        joinedRevision = revision;
    }

    Impl& owner;
    // Written by the audio thread before the generation is raised, read after it.
    JobSet* currentJobSet = nullptr;
    int jobIndex = 0;
    std::atomic<std::uint64_t> generation { 0 };
};

RealtimeGraphExecutor::Impl::Impl (Configuration configuration)
    : configuredWorkerCount (std::max (configuration.configuredWorkerCount, 0)),
      startThread (configuration.startThread ? std::move (configuration.startThread) : ThreadStarter (startRealtimeThread)),
      workers (static_cast<std::size_t> (configuredWorkerCount)),
      capWord (CapWord { configuredWorkerCount, 0 })
{
}

RealtimeGraphExecutor::Impl::~Impl()
{
    stopWorkers();

    AudioWorkgroup released;
    {
        const juce::SpinLock::ScopedLockType hold (workgroupLock);
        std::swap (released, workgroup);
    }
}

void RealtimeGraphExecutor::Impl::stopAndDelete (std::unique_ptr<Worker> worker)
{
    if (worker != nullptr && worker->isThreadRunning())
    {
        worker->signalThreadShouldExit();
        worker->notify();
        worker->stopThread (stopTimeoutMs);
    }
}

void RealtimeGraphExecutor::Impl::prepare (double newSampleRate, int newBlockSize)
{
    stopWorkers();

    const juce::ScopedLock hold (lock);
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    const int target = std::min (configuredWorkerCount, 1);
    targetWorkerCount.store (target);

    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0) || newBlockSize < 1)
        return;

    const auto options = workerRealtimeOptions (newSampleRate, newBlockSize);

    for (int slot = startedWorkerCount.load(); slot < target; ++slot)
    {
        auto worker = std::make_unique<Worker> (*this, slot);

        if (! startThread (*worker, options))
        {
            // The system refused a real-time thread: no worker, cross-fades render inline.
            worker->signalThreadShouldExit();
            worker->notify();
            worker->stopThread (stopTimeoutMs);
            break;
        }

        stopAndDelete (std::exchange (workers[static_cast<std::size_t> (slot)], std::move (worker)));
        startedWorkerCount.store (slot + 1, std::memory_order_release);
    }
}

void RealtimeGraphExecutor::Impl::stopWorkers()
{
    const juce::ScopedLock hold (lock);
    startedWorkerCount.store (0, std::memory_order_release);

    for (auto& slot : workers)
        stopAndDelete (std::move (slot));

    sampleRate = 0.0;
    blockSize = 0;
    targetWorkerCount.store (0);
}

void RealtimeGraphExecutor::Impl::setWorkgroup (const AudioWorkgroup& newWorkgroup)
{
    const int target = targetWorkerCount.load();
    int allowed = target > 0 ? target : configuredWorkerCount;

    // The host's audio thread is one of the workgroup's threads.
    if (newWorkgroup.holdsSystemWorkgroup())
        allowed = std::min (allowed, std::max (newWorkgroup.maxParallelThreadCount() - 1, 0));

    AudioWorkgroup previous = newWorkgroup;
    {
        const juce::SpinLock::ScopedLockType hold (workgroupLock);
        std::swap (previous, workgroup);
        const auto word = capWord.load (std::memory_order_relaxed);
        capWord.store (CapWord { std::max (allowed, 0), word.revision + 1 }, std::memory_order_release);
    }
    // `previous` is released here, outside the spin lock.
}

int RealtimeGraphExecutor::Impl::usableWorkerCount() const noexcept
{
    return std::min (startedWorkerCount.load (std::memory_order_acquire),
                     static_cast<int> (capWord.load (std::memory_order_acquire).cap));
}

void RealtimeGraphExecutor::Impl::run (const Job* jobs, int jobCount, int numSamples) noexcept
{
    // Every worker needs a job of its own and the audio thread one more.
    const int handedOut = std::min (usableWorkerCount(), jobCount - 1);

    if (handedOut <= 0)
    {
        for (int index = 0; index < jobCount; ++index)
            runJob (jobs[index], numSamples);

        return;
    }

    JobSet set;
    set.jobs = jobs;
    set.jobCount = jobCount;
    set.numSamples = numSamples;
    set.claimCounter.store (handedOut + 1, std::memory_order_relaxed);
    set.pendingWorkers.store (handedOut, std::memory_order_relaxed);

    for (int slot = 0; slot < handedOut; ++slot)
        workers[static_cast<std::size_t> (slot)]->handOver (set, slot);

    runJob (jobs[handedOut], numSamples);
    claimAndRunRemaining (set);

    // A late worker is waited for, never overtaken: its job may only run on it.
    for (unsigned pass = 0; set.pendingWorkers.load (std::memory_order_acquire) != 0; ++pass)
        if (pass % yieldInterval == 0)
            sched_yield();
}

//==============================================================================
RealtimeGraphExecutor::RealtimeGraphExecutor()
    : RealtimeGraphExecutor (Configuration {
        configuredWorkerCountFor (juce::SystemStats::getNumPhysicalCpus(), juce::SystemStats::getNumCpus()),
        startRealtimeThread })
{
}

RealtimeGraphExecutor::RealtimeGraphExecutor (Configuration configuration)
    : impl (std::make_unique<Impl> (std::move (configuration)))
{
}

RealtimeGraphExecutor::~RealtimeGraphExecutor() = default;

void RealtimeGraphExecutor::prepare (double sampleRate, int blockSize)
{
    impl->prepare (sampleRate, blockSize);
}

void RealtimeGraphExecutor::stopWorkers()
{
    impl->stopWorkers();
}

void RealtimeGraphExecutor::setWorkgroup (const AudioWorkgroup& workgroup)
{
    impl->setWorkgroup (workgroup);
}

void RealtimeGraphExecutor::run (const Job* jobs, int jobCount, int numSamples) noexcept
{
    impl->run (jobs, jobCount, numSamples);
}

int RealtimeGraphExecutor::getUsableWorkerCount() const noexcept
{
    return impl->usableWorkerCount();
}

int RealtimeGraphExecutor::getConfiguredWorkerCount() const noexcept
{
    return impl->configuredWorkerCount;
}

int RealtimeGraphExecutor::getStartedWorkerCount() const noexcept
{
    return impl->startedWorkerCount.load (std::memory_order_acquire);
}

int RealtimeGraphExecutor::getWorkerCap() const noexcept
{
    return impl->capWord.load (std::memory_order_acquire).cap;
}

int RealtimeGraphExecutor::configuredWorkerCountFor (int physicalCores, int logicalCores) noexcept
{
    const int cores = physicalCores > 0 ? physicalCores : logicalCores;
    return std::max (cores, 1) - 1;
}

double RealtimeGraphExecutor::maximumProcessingTimeMs (double sampleRate, int blockSize) noexcept
{
    return std::min (processingTimeCapMs, blockSize * 1000.0 / sampleRate);
}

juce::Thread::RealtimeOptions RealtimeGraphExecutor::workerRealtimeOptions (double sampleRate, int blockSize) noexcept
{
    // This JUCE takes the budget in whole milliseconds; rounding down would promise the
    // system less time than a block takes.
    juce::Thread::RealtimeOptions options;
    options.priority = workerPriority;
    options.workDurationMs = static_cast<std::uint32_t> (std::max (1.0, std::ceil (maximumProcessingTimeMs (sampleRate, blockSize))));
    return options;
}

bool RealtimeGraphExecutor::startRealtimeThread (juce::Thread& thread, const juce::Thread::RealtimeOptions& options)
{
    return thread.startRealtimeThread (options);
}

} // namespace Karvo::Pelorin::Trellis
