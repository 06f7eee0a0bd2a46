#pragma once

// The rig's input noise gate. A peak follower over all channels opens the gate at once
// when the level reaches the threshold and closes it only 6 dB below (hysteresis, so a
// decaying note does not chatter); the gain then falls with the same 8 ms release as the
// follower. The lowest threshold (-64 dB) turns the gate off and the highest (0 dB)
// mutes the input outright.

#include <juce_audio_basics/juce_audio_basics.h>

namespace Karvo::Pelorin
{

class NoiseGate
{
public:
    static constexpr float minimumThresholdDb = -64.0f;
    static constexpr float maximumThresholdDb = 0.0f;
    static constexpr double hysteresisDb = 6.0;
    static constexpr double releaseSeconds = 0.008;

    // Stores the rate (44100 when not above 0) and opens the gate. [not the audio thread] (audio stopped)
    void prepare (double sampleRate) noexcept;

    // Open gate, zero envelope, unity gain. [audio thread] (or any thread while audio is stopped)
    void reset() noexcept;

    // Gates the first `numChannels` channels of the buffer in place with the threshold in
    // dB (clamped to -64..0). [audio thread]
    void process (juce::AudioBuffer<double>& buffer, float thresholdDb) noexcept;

    double getEnvelope() const noexcept { return envelope; }
    double getGain() const noexcept { return gain; }
    bool isOpen() const noexcept { return open; }
    float getThresholdDb() const noexcept { return currentThresholdDb; }

private:
    double sampleRate = 44100.0;
    double envelope = 0.0;
    double gain = 1.0;
    float currentThresholdDb = minimumThresholdDb;
    bool open = true;
};

} // namespace Karvo::Pelorin
