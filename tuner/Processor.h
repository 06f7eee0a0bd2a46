#pragma once

// The pitch detector of one rig: a low-priority thread that estimates the pitch of the
// rig's input while the tuner panel is open.
//
// The rig's audio callback copies channel 0 of each block into a lock-free sample queue
// (pushInput; one producer at a time, which may be another rig's callback that shares
// this detector). The thread wakes every 16 ms, moves up to 8192 queued samples into a
// ring of the most recent 8192, unrolls the ring oldest-first and analyses that window
// (PitchEstimator, NoteReading, NoteTracker). It publishes one Result under resultLock;
// the panel copies it on its own timer.
//
// Ownership of the shared state is strict, so that no index or tracking value is written
// by two threads at once:
// - the audio thread alone advances fifoWrite; the analysis thread alone advances
//   fifoRead and owns ringPos, the window buffers and the tracker;
// - prepare and stop reset everything, but only after the analysis thread has exited
//   (and while no audio runs, as with any prepare or release);
// - a deactivation only sets resetRequested: the analysis thread then discards what is
//   queued (fifoRead catches up with fifoWrite) and resets the ring position and the
//   tracking itself. Activation just sets the flag again, so a reset still pending from
//   a quick close and reopen happens first on the analysis thread.
//
// Buffers are resized or emptied only once the thread has really exited: the stop wait is
// 500 ms, and an analysis polls the exit request so it ends well within that, but when
// the wait still times out the stop keeps waiting rather than pulling buffers from under
// a running analysis.

#include "tuner/NoteTracker.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Karvo::Tuner
{

class Processor : public juce::Thread
{
public:
    // One published analysis. An analysis with no pitch publishes this empty form with
    // its clarity and the stored reference.
    struct Result
    {
        bool hasPitch = false;
        // The same note has held for at least three analyses.
        bool stable = false;
        // Stable and within 2 cents for at least 250 ms.
        bool inTune = false;
        double frequencyHz = 0.0;
        double targetHz = 0.0;
        int midiNote = 0;
        int octave = 0;
        juce::String noteName;
        double cents = 0.0;
        double clarity = 0.0;
        // The reference at the time of the analysis, as stored (not limited).
        double referenceHz = 440.0;
    };

    static constexpr int analysisLength = 8192;
    static constexpr int minimumQueueSize = 32768;
    static constexpr int queueBlocks = 4;
    static constexpr int wakeIntervalMs = 16;
    static constexpr double inputLimit = 8.0;
    static constexpr int threadStopWaitMs = 500;

    // The node and property of the rig's state that hold the reference pitch.
    static constexpr const char* stateType = "KarvoTuner";
    static constexpr const char* referenceProperty = "a4ReferenceHz";

    // Inactive, reference 440 Hz, thread not started. [message thread]
    Processor();

    // Stops the thread (see stop) and frees the buffers. [message thread]
    ~Processor() override;

    // Sizes the queue to max(32768, 4 x maximumBlockSize) and the analysis buffers to
    // 8192 samples, all zero, resets the indices and the tracking, then starts the thread
    // with low priority. A running thread is stopped first. Call with no audio running.
    // [message thread]
    void prepare (double sampleRate, int maximumBlockSize);

    // Stops the thread (returns only once it has exited) and empties the queue and the
    // ring, keeping their memory. Call with no audio running. [message thread]
    void stop();

    // Queues channel 0 of a block while the detector is active and prepared; samples are
    // limited to -8..+8 and the part of a block that does not fit is dropped. Only one
    // thread may feed at a time. [audio thread]
    void pushInput (const double* samples, int numSamples) noexcept;

    // Opens (true) or closes (false) the detector; closing discards the queue and the
    // tracking on the analysis thread. The last result stays as it was. [message thread]
    void setActive (bool shouldBeActive);

    // True while the tuner panel has the detector open. [any thread]
    bool isActive() const noexcept;

    // Restores the reference from the child "KarvoTuner" of state ("a4ReferenceHz",
    // 440 when missing, limited to 430..450); no child leaves it unchanged. [message thread]
    void readState (const juce::ValueTree& state);

    // The stored reference pitch for A4 in Hz; analyses limit it to 430..450. [any thread]
    double getReferenceHz() const noexcept;

    // Stores the reference as given; the panel passes whole numbers 430..450. [message thread]
    void setReferenceHz (double newReferenceHz) noexcept;

    // A copy of the last published analysis. [message thread]
    Result getLatestResult() const;

    // How many passes of its loop the analysis thread has finished (each analyses up to
    // 8192 queued samples, if any, or discards the queue after a deactivation). Once the
    // count has moved on by two, a pass has begun and ended after it was read. [any thread]
    std::uint64_t getCompletedPassCount() const noexcept { return completedPasses.load(); }

private:
    void run() override;

    // Signals the thread, waits up to 500 ms and then as long as it still runs.
    void stopAnalysisThread();
    // What a deactivation asked for. [not the audio thread] (the analysis thread)
    void discardQueueAndTracking() noexcept;
    bool queueHasSamples() const noexcept;
    void moveQueuedSamplesIntoRing() noexcept;
    void unrollRing() noexcept;
    void analyseWindow();
    void publishNoPitch (double clarity);
    void publish (Result&& analysis);

    std::vector<float> centred;
    std::vector<double> nsdf;
    std::atomic<bool> active { false };
    double sampleRate = 44100.0;
    std::atomic<double> referenceHz { 440.0 };
    std::atomic<int> fifoWrite { 0 };
    std::atomic<int> fifoRead { 0 };
    std::atomic<bool> resetRequested { false };
    std::atomic<std::uint64_t> completedPasses { 0 };
    std::vector<float> fifo;
    std::vector<float> ring;
    std::vector<float> window;
    int ringPos = 0;
    mutable std::mutex resultLock;
    Result result;
    // lastNote, stableCount, lastCents and inTuneSince of the previous analyses.
    NoteTracker tracker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace Karvo::Tuner
