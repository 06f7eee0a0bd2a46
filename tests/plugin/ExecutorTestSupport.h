#pragma once

// Jobs and thread starts shared by the executor's tests.

#include "plugin/RealtimeGraphExecutor.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plugintest
{
using Karvo::Pelorin::Trellis::RealtimeGraphExecutor;
using Job = RealtimeGraphExecutor::Job;

// Starts the worker as an ordinary thread, so that tests of the hand-over do not depend
// on whether this user may create real-time threads.
inline RealtimeGraphExecutor::Configuration ordinaryThreads (int configuredWorkerCount)
{
    return { configuredWorkerCount,
             [] (juce::Thread& thread, const juce::Thread::RealtimeOptions&) { return thread.startThread(); } };
}

// A system that refuses every real-time thread.
inline RealtimeGraphExecutor::Configuration refusedThreads (int configuredWorkerCount)
{
    return { configuredWorkerCount, [] (juce::Thread&, const juce::Thread::RealtimeOptions&) { return false; } };
}

// Records where, when and how often it ran. Plain fields: the executor's hand-back is what
// makes them safe to read after `run`, and ThreadSanitizer checks that it does.
struct RecordingJob
{
    std::chrono::microseconds delay { 0 };
    std::atomic<int>* sequence = nullptr;

    std::thread::id ranOn;
    int numSamples = -1;
    int runs = 0;
    int order = -1;

    static void perform (void* context, int numSamples)
    {
        auto& self = *static_cast<RecordingJob*> (context);

        if (self.delay.count() > 0)
            std::this_thread::sleep_for (self.delay);

        self.ranOn = std::this_thread::get_id();
        self.numSamples = numSamples;
        ++self.runs;

        if (self.sequence != nullptr)
            self.order = self.sequence->fetch_add (1);
    }

    Job job() { return { &RecordingJob::perform, this }; }
};

} // namespace plugintest
