#pragma once

// An audio-file reader backed by libsndfile, for files other people made (impulse
// responses from downloads, presets and projects). JUCE 7.0.5's own WAV reader trusts
// its headers: it loops for ever on a frame wider than 5760 bytes and allocates without
// bound for declared cue-point counts and "bext" sizes. libsndfile is fuzzed continuously
// upstream, caps the channel count, and limits a data chunk's length to the bytes really
// present, so a short file cannot claim samples it does not hold.
//
// It reads from any juce::InputStream (memory or file) through libsndfile's virtual I/O,
// and accepts only the formats the caller allows (WAV and its RF64 and extensible forms,
// AIFF, FLAC, Ogg Vorbis). Samples come out as floats, as JUCE's readers give them.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

struct sf_private_tag;

namespace Karvo::Pelorin
{

class SndfileReader : public juce::AudioFormatReader
{
public:
    // Container families a caller may accept.
    enum Family
    {
        wav = 1 << 0,    // RIFF WAV, WAVE_FORMAT_EXTENSIBLE, RF64 (".wav", ".bwf")
        aiff = 1 << 1,   // AIFF and AIFF-C (".aiff", ".aif")
        flac = 1 << 2,   // FLAC (".flac")
        oggVorbis = 1 << 3, // Ogg Vorbis (".ogg")
        anyFamily = wav | aiff | flac | oggVorbis
    };

    // The families a file name's extension stands for; 0 for an extension none claims.
    static int familiesForExtension (const juce::String& extension);

    // A reader over the stream, or null when libsndfile cannot open it or its format is
    // not one of families. [any thread]
    static std::unique_ptr<SndfileReader> open (std::unique_ptr<juce::InputStream> stream, int families);

    ~SndfileReader() override;

    // Reads up to count frames of the first channel from frame start into destination;
    // returns the frames really read (fewer at the true end of the data). [any thread]
    int readFirstChannel (float* destination, juce::int64 start, int count);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    SndfileReader (std::unique_ptr<juce::InputStream> stream);

    // Reads count interleaved frames from start into `interleaved`; the frames read.
    int readInterleaved (juce::int64 start, int count);

    // Reads up to count frames from start, channel c into destinations[c] (null: skipped;
    // beyond the file's channels: silence); the frames really read.
    int readInto (float* const* destinations, int numDestinations, juce::int64 start, int count);

    sf_private_tag* file = nullptr;
    juce::int64 position = 0;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (SndfileReader)
};

} // namespace Karvo::Pelorin
