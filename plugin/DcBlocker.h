#pragma once

// A first-order 2 Hz high-pass that keeps DC and sub-sonic drift out of the rigs and out
// of the host: y = gain * (x - previous x) + R * previous y, with the state of up to two
// channels. Until it is prepared it leaves the signal untouched.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace Karvo::Pelorin
{

class DcBlocker
{
public:
    static constexpr double cutoffHz = 2.0;

    // Sets the coefficients for the rate and zeroes the state. [not the audio thread] (audio stopped)
    void prepare (double sampleRate) noexcept;

    // Zeroes the state; the coefficients stay. [audio thread] (or any thread while audio is stopped)
    void reset() noexcept;

    // Filters the first min(numChannels, 2) channels of the buffer in place, each with its
    // own state; filtering one channel zeroes the second channel's state, so a channel that
    // returns later starts from rest. [audio thread]
    void process (juce::AudioBuffer<double>& buffer, int numChannels) noexcept;

    double getR() const noexcept { return r; }
    double getGain() const noexcept { return gain; }
    bool isPrepared() const noexcept { return prepared; }

private:
    struct ChannelState
    {
        double previousInput = 0.0;
        double previousOutput = 0.0;
    };

    void filter (double* samples, int numSamples, ChannelState& channel) const noexcept;

    std::array<ChannelState, 2> channels {};
    double r = 0.0;
    double gain = 1.0;
    bool prepared = false;
};

} // namespace Karvo::Pelorin
