/*
 * Builds the impulse-response files that the decoder tests read, and provides a scratch directory
 * and a memory gauge for them. Valid files in several formats come from JUCE's own writers through
 * encode, usually fed by decayingResponse. Files with false sizes or non-finite samples are put
 * together chunk by chunk, since a normal writer would not produce them. Those builders share the
 * small chunk helpers and a fixed rate of 48000, and each closes its stream before returning the
 * block it filled.
 */
#include "ImpulseResponseFiles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace loadertest
{
namespace
{
// What a JUCE writer needs for one encoding; quality is an index into the format's own list of
// options, not a bit rate.
struct EncodingChoice
{
    std::unique_ptr<juce::AudioFormat> format;
    int bitsPerSample;
    int quality;
};

EncodingChoice choose (Encoding encoding)
{
    switch (encoding)
    {
        // The depth also selects the sample type: JUCE's WAV writer stores 24 bits as integers and
        // 32 bits as floating point, which decides the branch that encode takes.
        case Encoding::wav24: return { std::make_unique<juce::WavAudioFormat>(), 24, 0 };
        case Encoding::wavFloat: return { std::make_unique<juce::WavAudioFormat>(), 32, 0 };
        case Encoding::aiff24: return { std::make_unique<juce::AiffAudioFormat>(), 24, 0 };
        case Encoding::flac24: return { std::make_unique<juce::FlacAudioFormat>(), 24, 0 };
        case Encoding::oggVorbis: break;
    }

    auto ogg = std::make_unique<juce::OggVorbisAudioFormat>();
    // The options run from the lowest rate to the highest, so the last index loses the least. It
    // is worked out before ogg is moved from in the return.
    const auto best = ogg->getQualityOptions().size() - 1;
    return { std::move (ogg), 16, best };
}

void writeChunkId (juce::MemoryOutputStream& out, const char* id)
{
    // Exactly four bytes are written without a terminator, so shorter names need their trailing
    // space, as in "fmt " and "cue ".
    out.write (id, 4);
}

// formatTag 1 is integer PCM, 3 IEEE floating point.
void writePcmFormatChunk (juce::MemoryOutputStream& out, int bitsPerSample, int channels = 1, short formatTag = 1)
{
    // Derived from the arguments so that the header agrees with itself: 24 bits and 1920 channels
    // give 3 * 1920 = 5760 bytes per frame.
    const auto bytesPerFrame = bitsPerSample / 8 * channels;
    writeChunkId (out, "fmt ");
    // The body is 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. With the 8 bytes of id and size the chunk
    // takes 24, the number the callers add into their RIFF size.
    out.writeInt (16);
    out.writeShort (formatTag);
    out.writeShort (static_cast<short> (channels));
    out.writeInt (48000);
    out.writeInt (48000 * bytesPerFrame);
    out.writeShort (static_cast<short> (bytesPerFrame));
    out.writeShort (static_cast<short> (bitsPerSample));
}

// Writes 16 bytes whatever the header claims. They make 16 frames in the 8-bit mono file of
// wavClaiming and 8 frames in the 16-bit mono file of rf64Claiming.
void writeFewSamples (juce::MemoryOutputStream& out)
{
    for (int i = 0; i < 16; ++i)
        out.writeByte (static_cast<char> (i % 2 == 0 ? 0x40 : 0xC0));
}
} // namespace

// Encodes the signal in memory through JUCE's writer for the format. An empty block means that the
// format refused the combination of rate, channels and depth; the stream is then still owned here
// and is freed on return.
juce::MemoryBlock encode (Encoding encoding, const juce::AudioBuffer<float>& signal, double sampleRate)
{
    auto choice = choose (encoding);
    juce::MemoryBlock bytes;
    auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);

    std::unique_ptr<juce::AudioFormatWriter> writer (choice.format->createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (signal.getNumChannels()), choice.bitsPerSample, {},
        choice.quality));

    if (writer == nullptr)
        return {};

    stream.release(); // the writer owns it now and flushes it into `bytes` when destroyed

    if (writer->isFloatingPoint())
    {
        // Floating-point files take the samples as they are, so nothing is scaled or clamped.
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    }
    else
    {
        // Integer formats get left-justified 32-bit integers: JUCE's own float-to-integer
        // scaling (by 2^31 - 1) would move exact 24-bit values by one step, and the test is
        // about the decoder, not the writer.
        const auto channels = signal.getNumChannels();
        const auto length = signal.getNumSamples();
        std::vector<std::vector<int>> integers (static_cast<size_t> (channels), std::vector<int> (static_cast<size_t> (length)));
        std::vector<const int*> pointers;

        for (int channel = 0; channel < channels; ++channel)
        {
            for (int i = 0; i < length; ++i)
            {
                // Scaling by 2^31 puts a 24-bit value in the top three bytes with zeros below: 0.5
                // becomes 0x40000000, whose upper 24 bits are 0x400000. A sample of +1.0 would
                // give 2^31, one more than an int holds, so the clamp has to come before the cast.
                const auto scaled = std::round (static_cast<double> (signal.getSample (channel, i)) * 2147483648.0);
                integers[(size_t) channel][(size_t) i] = static_cast<int> (std::clamp (scaled, -2147483648.0, 2147483647.0));
            }

            pointers.push_back (integers[(size_t) channel].data());
        }

        // JUCE finds the end of the channel list by this null pointer.
        pointers.push_back (nullptr);
        writer->write (pointers.data(), length);
    }

    // The writer has to finish before the block is handed back; left to the end of the function,
    // it would still be writing while the result is returned.
    writer.reset();
    return bytes;
}

juce::String extensionOf (Encoding encoding)
{
    switch (encoding)
    {
        case Encoding::wav24:
        case Encoding::wavFloat: return ".wav";
        case Encoding::aiff24: return ".aiff";
        case Encoding::flac24: return ".flac";
        case Encoding::oggVorbis: return ".ogg";
    }

    return {};
}

// Makes noise that fades like a cabinet's response. One generator runs on through the channels, so
// they differ from each other, while the same seed gives the same response again within a build.
juce::AudioBuffer<float> decayingResponse (int channels, int length, std::uint32_t seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    juce::AudioBuffer<float> response (channels, length);
    constexpr double fullScale = 8388608.0; // 2^23

    for (int channel = 0; channel < channels; ++channel)
    {
        // The fade's time constant in samples, shorter for each further channel. With a length of
        // 20000, channel 0 gets 5000 and ends near exp(-4), about 0.018, and channel 1 gets 4000
        // and ends near exp(-5).
        const double decay = length / (4.0 + channel);
        double low = 0.0, lower = 0.0;

        for (int i = 0; i < length; ++i)
        {
            // Two one-pole low-passes (about 3 kHz at 44.1 kHz) give the dull top end of a
            // speaker cabinet; the gain of 4 brings the filtered noise back near full scale.
            low += 0.35 * (noise (generator) - low);
            lower += 0.35 * (low - lower);
            // Rounding to steps of 2^-23 lets both a float and a 24-bit file hold the value
            // exactly, so a lossless round trip can be compared without tolerance. For example,
            // 0.3 becomes 2516582 / 8388608.
            const auto value = std::clamp (4.0 * 0.8 * std::exp (-i / decay) * lower, -0.95, 0.95);
            response.setSample (channel, i, static_cast<float> (std::round (value * fullScale) / fullScale));
        }
    }

    return response;
}

// Builds an 8-bit mono file, so the claimed bytes equal the claimed frames, while only 16 are
// present.
juce::MemoryBlock wavClaiming (std::uint32_t claimedBytes)
{
    juce::MemoryBlock bytes;
    {
        // The inner scope matters: JUCE's stream grows the block ahead of need and trims it to the
        // written size when destroyed, so it must be gone before the block is returned. The other
        // builders here do the same.
        juce::MemoryOutputStream out (bytes, false);
        writeChunkId (out, "RIFF");
        out.writeInt (-1); // as long as the data chunk claims (more than 32 bits can say)
        writeChunkId (out, "WAVE");
        writePcmFormatChunk (out, 8);
        writeChunkId (out, "data");
        out.writeInt (static_cast<int> (claimedBytes));
        writeFewSamples (out);
    }
    return bytes;
}

// The claimed size is written as given and is not compared with the body, which is how a chunk can
// promise more than it holds. No RIFF pad byte is added, so a body followed by another chunk
// should have an even length.
juce::MemoryBlock chunk (const char* id, std::uint32_t claimedSize, const juce::MemoryBlock& body)
{
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        writeChunkId (out, id);
        out.writeInt (static_cast<int> (claimedSize));
        out.write (body.getData(), body.getSize());
    }
    return bytes;
}

// Only the data chunk's size, and whatever chunksBeforeData says, can be false here; the format
// chunk matches the arguments.
juce::MemoryBlock handMadeWav (int channels, int bitsPerSample, const juce::MemoryBlock& chunksBeforeData,
                               std::uint32_t claimedDataBytes, const juce::MemoryBlock& data)
{
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        writeChunkId (out, "RIFF");
        // Counts the bytes really present, not the claimed ones: "WAVE", the format chunk, the
        // extra chunks, the data header and the data. Ten mono 24-bit frames give 4 + 24 + 0 + 8 +
        // 30 = 66.
        out.writeInt (static_cast<int> (4 + 24 + chunksBeforeData.getSize() + 8 + data.getSize()));
        writeChunkId (out, "WAVE");
        writePcmFormatChunk (out, bitsPerSample, channels);
        out.write (chunksBeforeData.getData(), chunksBeforeData.getSize());
        writeChunkId (out, "data");
        out.writeInt (static_cast<int> (claimedDataBytes));
        out.write (data.getData(), data.getSize());
    }
    return bytes;
}

// RF64 keeps its real sizes as 64-bit numbers in the ds64 chunk, and the 32-bit fields set to -1
// send the reader there. That allows claims beyond 4 GiB.
juce::MemoryBlock rf64Claiming (std::uint64_t claimedSamples)
{
    // Two bytes per sample, matching the 16-bit mono format chunk written below.
    const auto dataBytes = static_cast<juce::int64> (claimedSamples * 2);
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        writeChunkId (out, "RF64");
        out.writeInt (-1);
        writeChunkId (out, "WAVE");
        writeChunkId (out, "ds64");
        // Three 64-bit numbers and the 32-bit table length: 3 * 8 + 4 = 28.
        out.writeInt (28);
        out.writeInt64 (dataBytes + 100); // RIFF size
        out.writeInt64 (dataBytes);        // data size
        out.writeInt64 (static_cast<juce::int64> (claimedSamples));
        out.writeInt (0); // no table
        writePcmFormatChunk (out, 16);
        writeChunkId (out, "data");
        out.writeInt (-1);
        writeFewSamples (out);
    }
    return bytes;
}

// Writes an honest header around the given samples, so that a refusal can only come from their
// values. The depth must be 32 or 64, because any other value is announced in the header but still
// stored as 32-bit floats.
juce::MemoryBlock floatWav (const std::vector<std::vector<double>>& channels, int bitsPerSample)
{
    const auto numChannels = static_cast<int> (channels.size());
    // The first channel sets the length for all, so no other channel may be shorter or the loop
    // below would read past its end.
    const auto length = channels.empty() ? size_t { 0 } : channels.front().size();
    juce::MemoryBlock data;

    {
        juce::MemoryOutputStream out (data, false);

        for (size_t frame = 0; frame < length; ++frame)
        {
            for (const auto& channel : channels)
            {
                // The raw bit patterns go out as they are: NaN and infinity included.
                if (bitsPerSample == 64)
                    out.writeDouble (channel[frame]);
                else
                    out.writeFloat (static_cast<float> (channel[frame]));
            }
        }
    }

    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        writeChunkId (out, "RIFF");
        out.writeInt (static_cast<int> (4 + 24 + 8 + data.getSize()));
        writeChunkId (out, "WAVE");
        writePcmFormatChunk (out, bitsPerSample, numChannels, 3);
        writeChunkId (out, "data");
        out.writeInt (static_cast<int> (data.getSize()));
        out.write (data.getData(), data.getSize());
    }
    return bytes;
}

// Each response has one channel, so the bad value lies in the channel that gets played. All but
// the last differ from a good response in a single sample, which a check of only the start or the
// peak could miss.
std::vector<NamedResponse> nonFiniteResponses()
{
    constexpr int length = 256;
    const auto good = [] {
        const auto response = decayingResponse (1, length, 5);
        std::vector<double> samples;

        for (int i = 0; i < length; ++i)
            samples.push_back (response.getSample (0, i));

        return samples;
    };
    const auto with = [&] (int index, double value) {
        // A fresh copy for each call, so one row's bad sample does not carry over into the next.
        auto samples = good();
        samples[(size_t) index] = value;
        return samples;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    return {
        { "one NaN among good samples", floatWav ({ with (100, nan) }, 32) },
        { "one infinity among good samples", floatWav ({ with (100, std::numeric_limits<double>::infinity()) }, 32) },
        // Finite as a double, infinite once read as the floats every response becomes.
        { "a 64-bit float file holding 1e300", floatWav ({ with (50, 1.0e300) }, 64) },
        { "a response of NaN only", floatWav ({ std::vector<double> ((size_t) length, nan) }, 32) },
    };
}

// Reads the largest address space the process has had so far, which includes memory reserved but
// never touched. Returns -1 where there is no such entry, as on systems without /proc.
std::int64_t peakAddressSpaceBytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmPeak:", 0) == 0)
            return std::stoll (line.substr (7)) * 1024;

    // Reached when the file cannot be opened too, since getline then fails at once.
    return -1;
}

ScratchDirectory::ScratchDirectory()
    // A unique name: test processes run in parallel, and a name that is merely free now
    // could be taken by another process before this one creates it.
    : directory (juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("pelorin-impulse-test-" + juce::Uuid().toString()))
{
    directory.createDirectory();
}

// Removes everything written inside, so a file returned by write must not be used after the
// directory object is gone.
ScratchDirectory::~ScratchDirectory()
{
    directory.deleteRecursively();
}

// Replaces an earlier file of the same name when there are bytes to write. For an empty block the
// name should be new, because create leaves an existing file as it is.
juce::File ScratchDirectory::write (const juce::String& fileName, const juce::MemoryBlock& bytes) const
{
    auto file = directory.getChildFile (fileName);

    // replaceWithData deletes the file when given no bytes.
    if (bytes.isEmpty())
        file.create();
    else
        file.replaceWithData (bytes.getData(), bytes.getSize());

    return file;
}

} // namespace loadertest
