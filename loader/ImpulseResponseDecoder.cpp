#include "ImpulseResponseDecoder.h"

#include "RegularFile.h"
#include "SndfileReader.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Karvo::Pelorin
{
namespace
{
// Responses are read in pieces of this many samples so that a superseded load stops early.
constexpr int decodeChunkSamples = 4096;

// The quietest sample magnitude that counts as audible when a check measures a response.
constexpr float audibleThreshold = 0.0001f;

// The header's claims are judged against bytes that are really present (libsndfile limits
// a data chunk to the file) and against bounds no impulse response comes near, before
// anything of their size is allocated or decoded: a compressed file of a few bytes can
// still claim billions of frames. 2^23 frames is 87 s at 96 kHz; 2^25 decoded samples over
// all channels keep a check's full read on the message thread well under a second.
constexpr juce::int64 maxResponseFrames = juce::int64 { 1 } << 23;
constexpr juce::int64 maxDecodedSamples = juce::int64 { 1 } << 25;

bool withinBounds (const SndfileReader& reader)
{
    return reader.lengthInSamples >= 1 && reader.lengthInSamples <= maxResponseFrames
        && reader.lengthInSamples * static_cast<juce::int64> (reader.numChannels) <= maxDecodedSamples;
}

// Every accepted family is tried; the stream wraps the bytes without copying them.
std::unique_ptr<SndfileReader> openBytes (const juce::MemoryBlock& data)
{
    if (data.isEmpty() || static_cast<juce::int64> (data.getSize()) > ImpulseResponseDecoder::maxFileBytes)
        return nullptr;

    auto reader = SndfileReader::open (std::make_unique<juce::MemoryInputStream> (data, false), SndfileReader::anyFamily);
    return reader != nullptr && withinBounds (*reader) ? std::move (reader) : nullptr;
}

// Only the families the file's extension names are tried, as a file chooser would.
std::unique_ptr<SndfileReader> openFile (const juce::File& file)
{
    const auto families = SndfileReader::familiesForExtension (file.getFileExtension());

    if (families == 0 || ! isRegularFile (file) || file.getSize() > ImpulseResponseDecoder::maxFileBytes)
        return nullptr;

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return nullptr;

    auto reader = SndfileReader::open (std::move (stream), families);
    return reader != nullptr && withinBounds (*reader) ? std::move (reader) : nullptr;
}

// A response holding a NaN or an infinity would make every sample the convolution puts out
// from then on the same, however good the rest: such a response cannot be played at all.
// (A 64-bit file's finite 1e300 arrives here as an infinite float.)
bool allFinite (const float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]))
            return false;

    return true;
}

} // namespace

const juce::String ImpulseResponseDecoder::fileMissingMessage { "The selected impulse response file does not exist." };
const juce::String ImpulseResponseDecoder::fileUnreadableMessage { "The selected impulse response file could not be read." };
const juce::String ImpulseResponseDecoder::fileUndecodableMessage { "The selected impulse response file could not be decoded." };
const juce::String ImpulseResponseDecoder::dataEmptyMessage { "The impulse response data is empty." };
const juce::String ImpulseResponseDecoder::dataUndecodableMessage { "The impulse response data could not be decoded." };

ImpulseResponseLoadResult ImpulseResponseDecoder::accepted (int audibleLengthSamples)
{
    return { true, {}, audibleLengthSamples };
}

ImpulseResponseLoadResult ImpulseResponseDecoder::refused (const juce::String& message)
{
    return { false, message, 0 };
}

ImpulseResponseLoadResult ImpulseResponseDecoder::checkFile (const juce::File& file, double slotSampleRate)
{
    try
    {
        if (const auto reader = openFile (file))
            if (const auto audible = measureAudibleLength (*reader, slotSampleRate))
                return accepted (*audible);
    }
    catch (const std::bad_alloc&)
    {
    }

    return refused (fileUndecodableMessage);
}

ImpulseResponseLoadResult ImpulseResponseDecoder::readFile (const juce::File& file, double slotSampleRate,
                                                            juce::MemoryBlock& bytes)
{
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return refused (fileMissingMessage);

    // Whether the file opens and has bytes is asked before the check, so that an empty or
    // unreadable file is reported as such rather than as undecodable. A pipe or a device is
    // unreadable: opening the one waits for a writer for ever, the other may never end.
    if (! isRegularFile (file))
        return refused (fileUnreadableMessage);

    {
        juce::FileInputStream stream (file);

        if (! stream.openedOk() || stream.getTotalLength() <= 0)
            return refused (fileUnreadableMessage);
    }

    // The check judges the header (its sample count included) before any byte is read
    // into memory.
    const auto check = checkFile (file, slotSampleRate);

    if (! check.success)
        return check;

    try
    {
        if (! file.loadFileAsData (bytes) || bytes.isEmpty())
            return refused (fileUnreadableMessage);
    }
    catch (const std::bad_alloc&)
    {
        bytes.reset();
        return refused (fileUnreadableMessage);
    }

    return check;
}

ImpulseResponseLoadResult ImpulseResponseDecoder::checkData (const juce::MemoryBlock& data, double slotSampleRate)
{
    try
    {
        if (const auto reader = openBytes (data))
            if (const auto audible = measureAudibleLength (*reader, slotSampleRate))
                return accepted (*audible);
    }
    catch (const std::bad_alloc&)
    {
    }

    return refused (dataUndecodableMessage);
}

std::unique_ptr<PreparedImpulseResponse> ImpulseResponseDecoder::decode (const juce::MemoryBlock& data,
                                                                         const StillWanted& stillWanted)
{
    const auto stale = [&] { return stillWanted && ! stillWanted(); };

    if (stale())
        return nullptr;

    try
    {
        const auto reader = openBytes (data);

        if (reader == nullptr)
            return nullptr;

        auto response = std::make_unique<PreparedImpulseResponse>();
        response->sampleRate = reader->sampleRate;
        const auto claimed = static_cast<int> (reader->lengthInSamples);
        response->buffer.setSize (1, claimed);
        int length = 0;

        while (length < claimed)
        {
            if (stale())
                return nullptr;

            // Only the first channel is kept; destination position equals source position.
            const auto wanted = std::min (decodeChunkSamples, claimed - length);
            auto* chunk = response->buffer.getWritePointer (0, length);
            const auto got = reader->readFirstChannel (chunk, length, wanted);

            if (! allFinite (chunk, got))
                return nullptr;

            length += got;

            if (got < wanted)
                break;
        }

        // A compressed stream may hold fewer frames than its header claims: the response
        // is what was really decoded, never a padded tail.
        if (length < 1 || stale())
            return nullptr;

        if (length < claimed)
            response->buffer.setSize (1, length, true);

        return response;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

std::optional<int> ImpulseResponseDecoder::measureAudibleLength (juce::AudioFormatReader& reader, double slotSampleRate)
{
    const auto length = reader.lengthInSamples;

    if (length < 1)
        return 0;

    const int channelCount = reader.numChannels >= 2 ? 2 : 1;
    juce::AudioBuffer<float> chunk (channelCount, decodeChunkSamples);
    juce::int64 first = -1, last = -1;

    for (juce::int64 position = 0; position < length; position += decodeChunkSamples)
    {
        const auto count = static_cast<int> (std::min<juce::int64> (decodeChunkSamples, length - position));
        chunk.clear();
        reader.read (chunk.getArrayOfWritePointers(), channelCount, position, count);

        if (! allFinite (chunk.getReadPointer (0), count))
            return std::nullopt;

        for (int channel = 0; channel < channelCount; ++channel)
        {
            const auto* samples = chunk.getReadPointer (channel);

            for (int i = 0; i < count; ++i)
            {
                // Written so that NaN (of a channel that is not played) never counts.
                if (! (std::abs (samples[i]) >= audibleThreshold))
                    continue;

                const auto index = position + i;
                first = first < 0 ? index : std::min (first, index);
                last = std::max (last, index);
            }
        }
    }

    if (first < 0)
        return 1;

    const auto fileRate = reader.sampleRate > 0.0 ? reader.sampleRate : slotSampleRate;
    const auto targetRate = slotSampleRate > 0.0 ? slotSampleRate : fileRate;
    const auto audible = static_cast<int> (std::ceil (static_cast<double> (last - first + 1) * targetRate / fileRate));
    return audible >= 2 ? audible : 1;
}

} // namespace Karvo::Pelorin
