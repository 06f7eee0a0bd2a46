/*
 * Carries samples from pushInput() to a low-priority analysis thread and its results back to
 * whoever calls getLatestResult(). The samples cross in a lock-free queue with one writer and one
 * reader; the thread moves them into a ring, lays the ring out in time order, estimates the pitch
 * and publishes a Result under a mutex. The ring, the work buffers and the tracker have no lock:
 * the thread owns them while it runs, and prepare() and stop() touch them only once it has ended.
 * prepare() must come first, and neither it nor stop() may overlap pushInput(), because both
 * resize the queue.
 */
#include "tuner/Processor.h"

#include "tuner/NoteReading.h"
#include "tuner/PitchEstimator.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

namespace Karvo::Tuner
{
namespace
{
// Milliseconds on a monotonic clock, for the in-tune hold.
double nowMilliseconds() noexcept
{
    using Milliseconds = std::chrono::duration<double, std::milli>;
    return std::chrono::duration_cast<Milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

Processor::Processor() : juce::Thread ("Karvo Tuner")
{
}

Processor::~Processor()
{
    // The thread uses this object's members, so it has to end before they are destroyed.
    stopAnalysisThread();
}

void Processor::prepare (double newSampleRate, int maximumBlockSize)
{
    if (isThreadRunning())
        stop();

    sampleRate = newSampleRate;

    // Multiplied in 64 bits so that a large block size cannot overflow int; the minimum keeps
    // small blocks from giving too short a queue.
    const auto queueSize = std::max<std::int64_t> (minimumQueueSize, std::int64_t { queueBlocks } * maximumBlockSize);
    fifo.assign (static_cast<size_t> (queueSize), 0.0f);
    ring.assign (analysisLength, 0.0f);
    window.assign (analysisLength, 0.0f);
    centred.assign (analysisLength, 0.0f);
    nsdf.assign (analysisLength, 0.0);

    fifoWrite.store (0, std::memory_order_relaxed);
    fifoRead.store (0, std::memory_order_relaxed);
    ringPos = 0;
    tracker.reset();

    // Started last, so the thread begins with the buffers sized and the indices at zero.
    startThread (juce::Thread::Priority::low);
}

void Processor::stop()
{
    stopAnalysisThread();

    fifoWrite.store (0, std::memory_order_relaxed);
    fifoRead.store (0, std::memory_order_relaxed);
    ringPos = 0;
    // An empty queue makes pushInput() return early until the next prepare().
    fifo.clear();
    ring.clear();
    window.clear();
}

void Processor::stopAnalysisThread()
{
    signalThreadShouldExit();
    // Wakes the thread from its wait between passes, so that it sees the exit request without
    // sitting out the interval.
    notify();

    // The timeout does not abandon the thread: a second wait without limit follows, so on return
    // it has ended.
    if (! waitForThreadToExit (threadStopWaitMs))
        waitForThreadToExit (-1);
}

void Processor::pushInput (const double* samples, int numSamples) noexcept
{
    if (! active.load (std::memory_order_acquire))
        return;

    const int size = static_cast<int> (fifo.size());
    if (size == 0 || numSamples <= 0)
        return;

    int write = fifoWrite.load (std::memory_order_relaxed);
    // Acquire pairs with the release in moveQueuedSamplesIntoRing(), so a slot is reused only
    // after its sample has been copied out.
    int read = fifoRead.load (std::memory_order_acquire);

    for (int i = 0; i < numSamples; ++i)
    {
        // One slot stays unused so that full and empty differ: equal indices mean empty, and a
        // queue of 8 holds at most 7 samples.
        const int next = write + 1 == size ? 0 : write + 1;

        if (next == read)
        {
            // Full as last seen: look again before dropping the rest of the block.
            read = fifoRead.load (std::memory_order_acquire);
            if (next == read)
                break;
        }

        fifo[static_cast<size_t> (write)] = static_cast<float> (juce::jlimit (-inputLimit, inputLimit, samples[i]));
        write = next;
    }

    // Stored once after the loop with release, so the reader sees the new index only together with
    // the samples before it.
    fifoWrite.store (write, std::memory_order_release);
}

void Processor::setActive (bool shouldBeActive)
{
    if (active.load (std::memory_order_acquire) == shouldBeActive)
        return;

    if (shouldBeActive)
    {
        active.store (true, std::memory_order_release);
    }
    else
    {
        // Input is switched off before the discard is requested, so blocks that start later do not
        // refill the queue. The discard is left to the analysis thread, which owns the ring
        // position and the tracker.
        active.store (false, std::memory_order_release);
        resetRequested.store (true, std::memory_order_release);
    }

    notify();
}

bool Processor::isActive() const noexcept
{
    return active.load (std::memory_order_acquire);
}

void Processor::readState (const juce::ValueTree& state)
{
    // A state without this child leaves the current reference alone, while a child without the
    // property sets the default.
    const auto node = state.getChildWithName (stateType);
    if (! node.isValid())
        return;

    const double stored = node.getProperty (referenceProperty, NoteReading::defaultReferenceHz);
    referenceHz.store (NoteReading::limitReference (stored));
}

double Processor::getReferenceHz() const noexcept
{
    return referenceHz.load();
}

void Processor::setReferenceHz (double newReferenceHz) noexcept
{
    referenceHz.store (newReferenceHz);
}

Processor::Result Processor::getLatestResult() const
{
    const std::lock_guard<std::mutex> lock (resultLock);
    return result;
}

void Processor::run()
{
    while (! threadShouldExit())
    {
        if (resetRequested.exchange (false, std::memory_order_acq_rel))
            discardQueueAndTracking();

        // Without new samples the pass skips the analysis, and the last published result stands.
        if (active.load (std::memory_order_acquire) && ! fifo.empty() && queueHasSamples())
        {
            moveQueuedSamplesIntoRing();
            unrollRing();
            analyseWindow();
        }

        completedPasses.fetch_add (1);
        wait (wakeIntervalMs);
    }
}

void Processor::discardQueueAndTracking() noexcept
{
    // Only the producer moves fifoWrite, so catching up with it empties the queue
    // without racing a block that is still being written.
    fifoRead.store (fifoWrite.load (std::memory_order_acquire), std::memory_order_release);
    ringPos = 0;
    tracker.reset();
}

bool Processor::queueHasSamples() const noexcept
{
    return fifoRead.load (std::memory_order_relaxed) != fifoWrite.load (std::memory_order_acquire);
}

void Processor::moveQueuedSamplesIntoRing() noexcept
{
    const int size = static_cast<int> (fifo.size());
    const int write = fifoWrite.load (std::memory_order_acquire);
    int read = fifoRead.load (std::memory_order_relaxed);

    // Moves at most one full window per pass, since more would overwrite samples moved in the same
    // pass. What is left stays queued.
    for (int moved = 0; read != write && moved < analysisLength; ++moved)
    {
        ring[static_cast<size_t> (ringPos)] = fifo[static_cast<size_t> (read)];
        ringPos = (ringPos + 1) % analysisLength;
        read = read + 1 == size ? 0 : read + 1;
    }

    fifoRead.store (read, std::memory_order_release);
}

void Processor::unrollRing() noexcept
{
    // ringPos is the next slot to write and so holds the oldest sample. With a length of 8 and
    // ringPos 3, slots 3 to 7 are copied first and slots 0 to 2 follow from index 5.
    const int newest = analysisLength - ringPos;
    std::copy_n (ring.data() + ringPos, newest, window.data());
    std::copy_n (ring.data(), ringPos, window.data() + newest);
}

void Processor::analyseWindow()
{
    const auto estimate = PitchEstimator::estimate (window.data(), static_cast<int> (window.size()), sampleRate, centred, nsdf, this);

    // An analysis cut short by the exit request says nothing about the pitch, so neither the
    // tracker nor the result changes.
    if (estimate.abandoned)
        return;

    if (! estimate.hasPitch)
    {
        publishNoPitch (estimate.clarity);
        return;
    }

    const double storedReference = referenceHz.load();
    const auto reading = NoteReading::forFrequency (estimate.frequencyHz, storedReference);
    const auto verdict = tracker.update (reading.midiNote, reading.cents, nowMilliseconds());

    Result analysis;
    analysis.hasPitch = true;
    analysis.stable = verdict.stable;
    analysis.inTune = verdict.inTune;
    analysis.frequencyHz = estimate.frequencyHz;
    analysis.targetHz = reading.targetHz;
    analysis.midiNote = reading.midiNote;
    analysis.octave = reading.octave;
    analysis.noteName = reading.noteName;
    analysis.cents = reading.cents;
    analysis.clarity = estimate.clarity;
    analysis.referenceHz = storedReference;
    publish (std::move (analysis));
}

void Processor::publishNoPitch (double clarity)
{
    // A gap in the pitch breaks the run, so the next note has to earn stable and in tune afresh.
    tracker.reset();

    Result empty;
    empty.clarity = clarity;
    empty.referenceHz = referenceHz.load();
    publish (std::move (empty));
}

void Processor::publish (Result&& analysis)
{
    // The lock covers only this move, so a reader never waits for an analysis to finish.
    const std::lock_guard<std::mutex> lock (resultLock);
    result = std::move (analysis);
}

} // namespace Karvo::Tuner
