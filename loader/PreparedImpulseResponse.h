#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Karvo::Pelorin
{

// A decoded impulse response: the file's first channel at the file's own rate.
struct PreparedImpulseResponse
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
};

} // namespace Karvo::Pelorin
