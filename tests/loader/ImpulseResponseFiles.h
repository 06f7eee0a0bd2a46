#pragma once

// Impulse-response files for the slot tests, made at test time with JUCE's own writers
// (and, for headers no writer would produce, by hand), plus a scratch directory and a
// reading of the process's peak address-space size.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace loadertest
{

enum class Encoding
{
    wav24,
    wavFloat,
    aiff24,
    flac24,
    oggVorbis
};

// The file bytes of `signal` written in the encoding (Ogg Vorbis at its highest quality).
juce::MemoryBlock encode (Encoding encoding, const juce::AudioBuffer<float>& signal, double sampleRate);

// The usual file extension of the encoding, with its dot.
juce::String extensionOf (Encoding encoding);

// A seeded, decaying, low-passed noise response (like a speaker cabinet's) whose samples are all exact 24-bit values, so every
// lossless encoding must give back the same floats. Each channel differs.
juce::AudioBuffer<float> decayingResponse (int channels, int length, std::uint32_t seed);

// A mono 8-bit WAV whose data chunk claims `claimedBytes` samples but is followed by only
// a handful of real bytes.
juce::MemoryBlock wavClaiming (std::uint32_t claimedBytes);

// A RIFF chunk: its id, the size its header claims, then the body's bytes as they are.
juce::MemoryBlock chunk (const char* id, std::uint32_t claimedSize, const juce::MemoryBlock& body);

// A hand-made PCM WAV at 48 kHz: its format chunk, chunksBeforeData as they are, then a
// data chunk whose header claims claimedDataBytes and which holds data.
juce::MemoryBlock handMadeWav (int channels, int bitsPerSample, const juce::MemoryBlock& chunksBeforeData,
                               std::uint32_t claimedDataBytes, const juce::MemoryBlock& data);

// A mono 16-bit RF64 file whose 64-bit data size claims `claimedSamples` samples, followed
// by a handful of real bytes.
juce::MemoryBlock rf64Claiming (std::uint64_t claimedSamples);

// An IEEE floating-point WAV at 48 kHz (32 or 64 bits a sample) whose channels hold
// exactly these values, written by hand so that NaN and infinity reach the file.
juce::MemoryBlock floatWav (const std::vector<std::vector<double>>& channels, int bitsPerSample);

struct NamedResponse
{
    const char* label;
    juce::MemoryBlock bytes;
};

// Responses whose first channel holds a sample that is not finite: one NaN, one infinity
// among good samples, a 64-bit file holding 1e300 (infinite as a float), and NaN only.
std::vector<NamedResponse> nonFiniteResponses();

// The peak size of the process's address space so far (VmPeak), in bytes; -1 when unknown.
// An allocation of many gigabytes shows up here even when it is freed again at once.
std::int64_t peakAddressSpaceBytes();

// A fresh directory under the system's temporary folder, deleted with everything in it.
class ScratchDirectory
{
public:
    ScratchDirectory();
    ~ScratchDirectory();

    ScratchDirectory (const ScratchDirectory&) = delete;
    ScratchDirectory& operator= (const ScratchDirectory&) = delete;

    const juce::File& get() const { return directory; }

    // Writes the bytes as a new file with that name and returns it.
    juce::File write (const juce::String& fileName, const juce::MemoryBlock& bytes) const;

private:
    juce::File directory;
};

} // namespace loadertest
