/*
 * Decodes audio files by letting libsndfile pull bytes from a JUCE stream through callbacks that
 * receive the stream as their user pointer. open checks the container and the basic header values,
 * then fills in the fields that JUCE's reader base exposes. Both ways of reading go through
 * readInto, which fetches interleaved frames in chunks and splits them by channel. They share one
 * handle, one frame position and one scratch buffer, so reads on the same reader must not overlap.
 */
#include "SndfileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Karvo::Pelorin
{
namespace
{
// Frames per libsndfile call: enough to keep the calls few, small enough that the
// interleaved scratch stays below a quarter of a megabyte at libsndfile's channel cap.
constexpr int interleavedFloats = 1 << 16;

juce::InputStream& streamOf (void* user)
{
    return *static_cast<juce::InputStream*> (user);
}

sf_count_t streamLength (void* user)
{
    return streamOf (user).getTotalLength();
}

sf_count_t streamSeek (sf_count_t offset, int whence, void* user)
{
    auto& stream = streamOf (user);
    juce::int64 target = offset;

    // SEEK_SET needs no branch, as the offset is already absolute. With SEEK_END, -8 in a stream
    // of 1000 bytes becomes 992.
    if (whence == SEEK_CUR)
        target += stream.getPosition();
    else if (whence == SEEK_END)
        target += stream.getTotalLength();

    if (target < 0)
        return -1;

    stream.setPosition (target);
    // Reports where the stream really ended up, which may differ from the target.
    return stream.getPosition();
}

sf_count_t streamRead (void* destination, sf_count_t count, void* user)
{
    if (count <= 0)
        return 0;

    // JUCE's read takes an int, so a larger request is cut down and answered with a short count.
    const auto wanted = static_cast<int> (std::min<sf_count_t> (count, std::numeric_limits<int>::max()));
    return std::max (0, streamOf (user).read (destination, wanted));
}

// Fills the write slot of the callback table; the file is opened with SFM_READ, so it takes no
// bytes.
sf_count_t streamWrite (const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t streamTell (void* user)
{
    return streamOf (user).getPosition();
}

int familyOf (const SF_INFO& info)
{
    switch (info.format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
            return SndfileReader::wav;
        case SF_FORMAT_AIFF:
            return SndfileReader::aiff;
        case SF_FORMAT_FLAC:
            return SndfileReader::flac;
        case SF_FORMAT_OGG:
            // Ogg can carry other codecs, so the subtype must be Vorbis as well. A result of 0
            // matches no family and makes open refuse the file.
            return (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS ? SndfileReader::oggVorbis : 0;
        default:
            return 0;
    }
}
} // namespace

int SndfileReader::familiesForExtension (const juce::String& extension)
{
    // The leading dot is required: ".WAV" matches, "wav" does not.
    const auto lower = extension.toLowerCase();

    if (lower == ".wav" || lower == ".bwf")
        return wav;
    if (lower == ".aiff" || lower == ".aif")
        return aiff;
    if (lower == ".flac")
        return flac;
    if (lower == ".ogg")
        return oggVorbis;
    return 0;
}

SndfileReader::SndfileReader (std::unique_ptr<juce::InputStream> stream)
    : juce::AudioFormatReader (stream.release(), "libsndfile")
{
}

std::unique_ptr<SndfileReader> SndfileReader::open (std::unique_ptr<juce::InputStream> stream, int families)
{
    if (stream == nullptr || families == 0)
        return nullptr;

    // The reader owns the stream from here on (JUCE's base class deletes it), and closes
    // libsndfile's handle before that.
    std::unique_ptr<SndfileReader> reader (new SndfileReader (std::move (stream)));
    SF_VIRTUAL_IO io { streamLength, streamSeek, streamRead, streamWrite, streamTell };
    SF_INFO info {};
    reader->file = sf_open_virtual (&io, SFM_READ, &info, reader->input);

    if (reader->file == nullptr)
        return nullptr;

    // At least one channel is a precondition of readInto, which divides by the channel count.
    // Returning here destroys the reader, which closes the handle.
    if ((familyOf (info) & families) == 0 || info.channels < 1 || info.samplerate < 1 || info.frames < 0)
        return nullptr;

    // libsndfile scales integer samples to [-1, 1) and passes floats through, as JUCE does.
    sf_command (reader->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

    reader->sampleRate = info.samplerate;
    reader->numChannels = static_cast<unsigned int> (info.channels);
    reader->lengthInSamples = info.frames;
    // Describes the floats handed out, not the sample width stored in the file.
    reader->bitsPerSample = 32;
    reader->usesFloatingPointData = true;
    // The scratch holds at least one whole frame, whatever the channel count; a stereo file gets
    // 32768 frames per call.
    reader->interleaved.resize (static_cast<size_t> (std::max (interleavedFloats, info.channels)));
    return reader;
}

SndfileReader::~SndfileReader()
{
    if (file != nullptr)
        sf_close (file);
}

int SndfileReader::readInterleaved (juce::int64 start, int count)
{
    // Sequential reads skip the seek because position already matches libsndfile's own. A failed
    // seek returns 0 frames, which readInto takes as the end of the data.
    if (start != position)
    {
        if (sf_seek (file, start, SEEK_SET) != start)
            return 0;

        position = start;
    }

    const auto framesRead = static_cast<int> (std::max<sf_count_t> (0, sf_readf_float (file, interleaved.data(), count)));
    // Advances by the frames delivered, not those requested, so position stays right after a short
    // read.
    position += framesRead;
    return framesRead;
}

int SndfileReader::readInto (float* const* destinations, int numDestinations, juce::int64 start, int count)
{
    const auto channels = static_cast<int> (numChannels);
    const auto framesPerCall = std::max (1, static_cast<int> (interleaved.size()) / channels);
    int done = 0;

    while (done < count)
    {
        const auto framesRead = readInterleaved (start + done, std::min (framesPerCall, count - done));

        // In a stereo file, frame 2 of channel 1 comes from index 2 * 2 + 1 = 5. Extra
        // destinations get zeros only for the frames read; the tail is left to the caller.
        for (int channel = 0; channel < numDestinations; ++channel)
            if (auto* out = destinations[channel]; out != nullptr)
                for (int frame = 0; frame < framesRead; ++frame)
                    out[done + frame] = channel < channels ? interleaved[static_cast<size_t> (frame * channels + channel)] : 0.0f;

        done += framesRead;

        // Without this exit, a file that ends before count frames would keep the loop running for
        // ever.
        if (framesRead == 0)
            break;
    }

    return done;
}

int SndfileReader::readFirstChannel (float* destination, juce::int64 start, int count)
{
    float* const destinations[] = { destination };
    return readInto (destinations, 1, start, count);
}

bool SndfileReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    // JUCE hands float channels as int pointers when usesFloatingPointData is set.
    std::vector<float*> destinations;

    for (int channel = 0; channel < numDestChannels; ++channel)
    {
        auto* out = reinterpret_cast<float*> (destSamples[channel]);
        destinations.push_back (out != nullptr ? out + startOffsetInDestBuffer : nullptr);
    }

    // The destinations already include the start offset, so the frame count returned here also
    // indexes the first sample to silence.
    const auto done = readInto (destinations.data(), numDestChannels, startSampleInFile, numSamples);

    // What the data does not hold reads as silence, never as whatever the buffer held.
    for (auto* out : destinations)
        if (out != nullptr && done < numSamples)
            std::memset (out + done, 0, sizeof (float) * static_cast<size_t> (numSamples - done));

    return true;
}

} // namespace Karvo::Pelorin
