#pragma once

// Decoding and checking of impulse-response files and bytes, apart from the slot that
// plays them: every function here is a pure function of its arguments (no thread, no
// lock, no slot state), so it is tested on its own and fuzzed as it stands.
//
// A check judges whether the bytes can be decoded and measures the audible span; a decode
// produces the first channel at the file's rate. libsndfile reads the files (see
// SndfileReader); both refuse a response of no frames and lengths beyond what any impulse
// response holds before anything of that size is allocated, and neither throws. A
// response whose first channel (the one played) holds a sample that is not finite is
// refused by both, like one no format can read.

#include "ImpulseResponseLoadResult.h"
#include "PreparedImpulseResponse.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>

namespace Karvo::Pelorin
{

class ImpulseResponseDecoder
{
public:
    // Asked between chunks of a decode; false gives the decode up.
    using StillWanted = std::function<bool()>;

    // The largest file or block of bytes either reads (256 MiB): far beyond any impulse
    // response, so that a larger one is refused before it is read.
    static constexpr juce::int64 maxFileBytes = juce::int64 { 1 } << 28;

    // The user's sentences for each refusal.
    static const juce::String fileMissingMessage;
    static const juce::String fileUnreadableMessage;
    static const juce::String fileUndecodableMessage;
    static const juce::String dataEmptyMessage;
    static const juce::String dataUndecodableMessage;

    static ImpulseResponseLoadResult accepted (int audibleLengthSamples = 0);
    static ImpulseResponseLoadResult refused (const juce::String& message);

    // Whether the file can be decoded (formats chosen by its extension), with the audible
    // length at slotSampleRate (0: the file's own rate). [any thread]
    static ImpulseResponseLoadResult checkFile (const juce::File& file, double slotSampleRate);

    // What a load of the file needs: it exists, opens, is not empty and can be decoded;
    // on success bytes holds the whole file. [any thread]
    static ImpulseResponseLoadResult readFile (const juce::File& file, double slotSampleRate, juce::MemoryBlock& bytes);

    // Whether the bytes can be decoded (every format tried), with the audible length. [any thread]
    static ImpulseResponseLoadResult checkData (const juce::MemoryBlock& data, double slotSampleRate);

    // The first channel of the bytes at the file's rate, or null. stillWanted (may be
    // empty) is asked before every chunk and once at the end. [any thread]
    static std::unique_ptr<PreparedImpulseResponse> decode (const juce::MemoryBlock& data,
                                                            const StillWanted& stillWanted = {});

    // Audible length of the reader's response in samples at slotSampleRate: the span of
    // samples of magnitude 0.0001 or more over its first two channels; nothing when the
    // first channel holds a sample that is not finite. [any thread]
    static std::optional<int> measureAudibleLength (juce::AudioFormatReader& reader, double slotSampleRate);
};

} // namespace Karvo::Pelorin
