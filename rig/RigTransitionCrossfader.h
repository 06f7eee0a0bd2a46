#pragma once

// Cross-fades the plug-in's output from the rig that plays (the source) to the rig that
// has just taken an asset change (the target) without a jump in time.
//
// The two rigs usually differ in latency. The fader keeps the recent output of both in
// circular lines and, after priming long enough for the lines to hold the difference,
// goes through up to three fades of 50 ms each:
// - a later target: the source is first eased into a delay of the difference (state 2),
//   then faded to the live target (3);
// - a later source: the live source is faded to the target delayed by the difference (3),
//   then that delay is eased out of the target (4);
// - equal latencies: one fade (3).
// So the output never skips or repeats a stretch of signal. The audio thread runs mixBlock;
// the message thread arms a fade with begin and learns of its end through takeFinishedId.
// They meet only through `active`, the in-use count, the state and the finished id.

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace Karvo::Pelorin
{

class RigTransitionCrossfader
{
public:
    enum State
    {
        idle = 0,
        priming = 1,
        delayingSource = 2,
        crossfading = 3,
        removingTargetDelay = 4,
        finished = 5
    };

    static constexpr int latencyHeadroom = 150001;

    // Sizes both lines for the block size plus the headroom, zeroes everything, 50 ms
    // fades; idle and not active. [not the audio thread] (audio stopped)
    void prepare (double sampleRate, int maximumBlockSize);

    // Zeroes the lines and every run-time field; idle and not active. [not the audio thread] (audio stopped)
    void clear() noexcept;

    // Arms a cross-fade; false (nothing changed) for id 0, an unprepared fader, an armed
    // one, one the audio thread is inside, or a latency difference the lines cannot hold.
    // [message thread]
    bool begin (std::uint64_t transitionId, int sourceLatency, int targetLatency);

    // Cancels an armed fade that has produced no faded sample yet; false when the fade has
    // begun, the fader is idle or finished, or the audio thread is inside it. [message thread]
    bool cancel() noexcept;

    // Mixes one block of the two rigs' outputs into `output` (which may be either input).
    // Blocks longer than the prepared size are not mixed. [audio thread]
    void mixBlock (const double* source, const double* target, double* output, int numSamples) noexcept;

    // The audio thread marks its stay inside the cross-fade path. [audio thread]
    void enter() noexcept { inUseCount.fetch_add (1); }
    void leave() noexcept { inUseCount.fetch_sub (1); }

    // The id of a fade that reached its end, once; 0 when none. [message thread]
    std::uint64_t takeFinishedId() noexcept { return finishedId.exchange (0); }

    // Ends the armed state after the finish has been handled. [message thread]
    void deactivate() noexcept { active.store (false); }

    bool isActive() const noexcept { return active.load(); }
    // The audio thread is inside the cross-fade path right now. [any thread]
    bool isInUse() const noexcept { return inUseCount.load() != 0; }
    // The id of the last fade armed by begin (0 after preparation or clearing). [message thread]
    std::uint64_t getTransitionId() const noexcept { return transitionId; }
    int getState() const noexcept { return state.load(); }
    bool hasFadeBegun() const noexcept { return fadeBegun.load(); }
    int getFadeLength() const noexcept { return fadeLength; }
    int getCapacity() const noexcept { return capacity; }
    int getMaximumBlockSize() const noexcept { return maxBlockSize; }
    int getLatencyDifference() const noexcept { return latencyDifference; }

private:
    void resetRunTimeFields() noexcept;
    double delayedSample (const juce::AudioBuffer<double>& line) const noexcept;

    juce::AudioBuffer<double> sourceLine;
    juce::AudioBuffer<double> targetLine;
    double sampleRate = 0.0;
    int maxBlockSize = 0;
    int numChannels = 0;
    int capacity = 0;
    int writePosition = 0;
    int filled = 0;
    int latencyDifference = 0;
    int sourceLatency = 0;
    int targetLatency = 0;
    int fadeLength = 1;
    int fadePosition = 0;
    int primeCountdown = 0;
    std::uint64_t transitionId = 0;
    std::atomic<int> state { idle };
    std::atomic<bool> active { false };
    std::atomic<bool> fadeBegun { false };
    std::atomic<int> inUseCount { 0 };
    std::atomic<std::uint64_t> finishedId { 0 };
};

} // namespace Karvo::Pelorin
