#pragma once

// The three-band post-EQ after the cab slot: a low shelf at 128 Hz (+-8 dB), a peak at
// 650 Hz (+-6 dB) and a high shelf at 3 kHz (+-8 dB), each knob running from -100 to
// +100. The mid and high bands carry a small opposite level trim (-2 dB and -1 dB at full
// boost) so that a boost does not simply make the rig louder.

#include "CrossfadedBiquad.h"
#include "DbGainStage.h"

namespace Karvo::Pelorin
{

class PostEq
{
public:
    PostEq() noexcept;

    // Prepares the bands (coefficients for their stored gains, cleared states) and jumps
    // the trims to their gains. [not the audio thread] (audio stopped)
    void prepare (double sampleRate) noexcept;

    // Takes the three knob values (-100..100); a band whose gain moved starts its 20 ms
    // cross-fade and the trims their 10 ms ramps. [audio thread]
    void update (float low, float mid, float high) noexcept;

    // Zeroes the band states, ends their cross-fades and jumps the trims. [audio thread] (or any thread while audio is stopped)
    void resetState() noexcept;

    // low shelf, mid peak, mid trim, high shelf, high trim on the first min(2, channels)
    // channels in place. [audio thread]
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    CrossfadedBiquad lowShelf;
    CrossfadedBiquad midPeak;
    DbGainStage midTrim;
    CrossfadedBiquad highShelf;
    DbGainStage highTrim;
};

} // namespace Karvo::Pelorin
