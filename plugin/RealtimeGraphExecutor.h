#pragma once

// Lets the host's audio thread hand part of a block's work to a real-time worker thread
// and take it back within the same block.
//
// The plug-in processor uses it while it cross-fades between its two rigs: the outgoing
// rig renders on the worker (job 0) while the incoming one renders on the audio thread
// (job 1), so a cross-fade costs about one rig's time instead of two. Outside cross-fades
// the worker sleeps on its thread event.
//
// At most one worker is started (none on a single-core machine), and the host's audio
// workgroup caps how many may be used: a workgroup that lets only the audio thread run
// caps them at 0. When no worker is usable `run` renders every job on the audio thread.
// A worker that the system refuses to start as a real-time thread is discarded, with the
// same result.
//
// The audio thread takes no lock of the executor: in `run` it only touches atomics, the
// worker's thread event (whose own mutex `notify` holds to set its flag and signal) and
// `sched_yield` while it waits for the worker to finish.

#include "plugin/AudioWorkgroup.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace Karvo::Pelorin::Trellis
{

class RealtimeGraphExecutor
{
public:
    // One unit of a block's work: `function (context, numSamples)`; a null function is skipped.
    using JobFunction = void (*) (void* context, int numSamples);

    struct Job
    {
        JobFunction function = nullptr;
        void* context = nullptr;
    };

    // Starts a worker's thread with the given options; true when it runs.
    using ThreadStarter = std::function<bool (juce::Thread&, const juce::Thread::RealtimeOptions&)>;

    struct Configuration
    {
        // Workers the executor has slots for (fixed for its lifetime).
        int configuredWorkerCount = 0;

        // How a worker's thread is started; the default asks for a real-time thread.
        ThreadStarter startThread = startRealtimeThread;
    };

    // Configured from this machine's processor count; starts nothing. [message thread]
    RealtimeGraphExecutor();

    // As above with the given configuration (tests replace the thread start). [message thread]
    explicit RealtimeGraphExecutor (Configuration configuration);

    // Stops every worker (up to 2000 ms each) and drops the stored workgroup. [message thread]
    ~RealtimeGraphExecutor();

    RealtimeGraphExecutor (const RealtimeGraphExecutor&) = delete;
    RealtimeGraphExecutor& operator= (const RealtimeGraphExecutor&) = delete;

    // Stops all workers, then starts at most one for this block size and rate; none when the
    // rate is not a positive finite number or the block size is below 1. [message thread] (audio stopped)
    void prepare (double sampleRate, int blockSize);

    // Stops every worker, waiting up to 2000 ms for each. [message thread] (audio stopped)
    void stopWorkers();

    // Stores the host's workgroup and caps the usable workers by it; the worker joins it at
    // its next job set. May release the previous workgroup. [any thread] (but the worker)
    void setWorkgroup (const AudioWorkgroup& workgroup);

    // Hands job 0 to the worker, runs job 1 here, claims any further jobs alongside the
    // worker and returns once all are done. Without a usable worker (or with one job) it
    // runs the jobs here in order. `jobs` must stay valid until it returns. [audio thread]
    void run (const Job* jobs, int jobCount, int numSamples) noexcept;

    // min(started workers, workgroup cap): 0 means cross-fades render inline. [audio thread]
    int getUsableWorkerCount() const noexcept;

    int getConfiguredWorkerCount() const noexcept;
    int getStartedWorkerCount() const noexcept;
    int getWorkerCap() const noexcept;

    // max(physical cores, 1) - 1, with the logical count standing in when the physical
    // count reads as 0 or less.
    static int configuredWorkerCountFor (int physicalCores, int logicalCores) noexcept;

    // The worker's budget per block: min(40, blockSize * 1000 / sampleRate) milliseconds.
    static double maximumProcessingTimeMs (double sampleRate, int blockSize) noexcept;

    // Priority 9 and the block's budget, rounded up to whole milliseconds (at least 1).
    static juce::Thread::RealtimeOptions workerRealtimeOptions (double sampleRate, int blockSize) noexcept;

    // The default thread start: `juce::Thread::startRealtimeThread`.
    static bool startRealtimeThread (juce::Thread& thread, const juce::Thread::RealtimeOptions& options);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Karvo::Pelorin::Trellis
