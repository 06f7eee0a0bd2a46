#pragma once

// Peaks for one level meter, handed from the audio thread to the editor without a lock.
// The audio thread raises each peak with a compare-and-swap maximum, so a louder block
// is never overwritten by a quieter one; the editor's timer takes a snapshot, which
// exchanges the peaks with 0, so every peak published between two readings is reported
// exactly once.

#include <atomic>

namespace Karvo::Pelorin
{

class LevelMeterSource
{
public:
    // One meter reading, linear (1.0 = 0 dBFS).
    struct Snapshot
    {
        float peak0 = 0.0f;  // largest magnitude of channel 0 since the previous reading
        float peak1 = 0.0f;  // the same for channel 1; meaningful only with 2 channels
        int numChannels = 1; // 1 or 2
    };

    // [audio thread] Publishes one block: raises peak 0; with 2 or more channels raises
    // peak 1, otherwise stores 0 there; stores the channel count. Callers clamp the peaks
    // (the rig to 0..10); a peak that is not a number is never stored.
    void publish (float channel0Peak, float channel1Peak, int numChannels) noexcept;

    // [message thread] Takes the peaks since the last reading, resetting them to 0, and
    // the channel count (2 when 2 or more were published, else 1).
    Snapshot takeSnapshot() noexcept;

    // [any thread] (while audio is stopped) Both peaks 0, one channel.
    void reset() noexcept;

private:
    static void raise (std::atomic<float>& peak, float value) noexcept;

    static_assert (std::atomic<float>::is_always_lock_free, "the audio thread must never wait on a meter");

    std::atomic<float> peak0 { 0.0f };
    std::atomic<float> peak1 { 0.0f };
    std::atomic<int> numChannels { 1 };
};

} // namespace Karvo::Pelorin
