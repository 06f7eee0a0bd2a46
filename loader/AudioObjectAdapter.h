#pragma once

// How the real-time hand-over prepares and runs the objects it holds.
//
// UpdatableAudioObject and AudioObjectUpdater reach their object type only through an
// adapter, so the hand-over knows nothing about models. This primary template fits any
// object with prepareForHost (rate, block size), processHostBlock (buffer) and a `model`
// pointer, as the played model wrapper has; other object types bring their own adapter
// (or a specialisation) with the same three static operations.

#include <juce_audio_basics/juce_audio_basics.h>

namespace Karvo
{

template <typename T>
struct AudioObjectAdapter
{
    // Readies the object for the host's rate and maximum block size; never called while
    // the audio thread can run the object. [not the audio thread] (the loader, the updater or the message thread)
    static void prepare (T& object, double sampleRate, int blockSize)
    {
        object.prepareForHost (sampleRate, blockSize);
    }

    // Replaces the host block with the processed signal. [audio thread]
    static void process (T& object, juce::AudioBuffer<double>& buffer) noexcept
    {
        object.processHostBlock (buffer);
    }

    // Whether the object has anything to play; without it the block passes untouched. [audio thread]
    static bool holdsModel (const T& object) noexcept
    {
        return object.model != nullptr;
    }
};

} // namespace Karvo
