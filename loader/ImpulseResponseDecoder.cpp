#include "ImpulseResponseDecoder.h"

#include <algorithm>
#include <cmath>

namespace Karvo::Pelorin
{
namespace
{
// Responses are read in pieces of this many samples so that a superseded load stops early.
constexpr int decodeChunkSamples = 4096;

// A response of this many samples or more does not fit the convolution's int lengths.
constexpr juce::int64 tooManySamples = juce::int64 { 1 } << 31;

// The quietest sample magnitude that counts as audible when a check measures a response.
constexpr float audibleThreshold = 0.0001f;

// Impulse responses are read with JUCE's basic formats: WAV, AIFF, FLAC and Ogg Vorbis here,
// in that order (plus the system decoder on platforms that have one).
std::unique_ptr<juce::AudioFormatManager> makeFormatManager()
{
    auto formats = std::make_unique<juce::AudioFormatManager>();
    formats->registerBasicFormats();
    return formats;
}

bool claimsTooManySamples (const juce::AudioFormatReader& reader)
{
    return reader.lengthInSamples >= tooManySamples;
}

// Every format is tried in registration order; the manager rewinds the stream after each
// refusal. The stream wraps the bytes without copying them.
std::unique_ptr<juce::AudioFormatReader> createReaderForBytes (juce::AudioFormatManager& formats,
                                                               const juce::MemoryBlock& data)
{
    return std::unique_ptr<juce::AudioFormatReader> (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, false)));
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
    auto formats = makeFormatManager();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));

    if (reader == nullptr || claimsTooManySamples (*reader))
        return refused (fileUndecodableMessage);

    return accepted (measureAudibleLength (*reader, slotSampleRate));
}

ImpulseResponseLoadResult ImpulseResponseDecoder::readFile (const juce::File& file, double slotSampleRate,
                                                            juce::MemoryBlock& bytes)
{
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return refused (fileMissingMessage);

    // Whether the file opens and has bytes is asked before the check, so that an empty or
    // unreadable file is reported as such rather than as undecodable.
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

    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        return refused (fileUnreadableMessage);

    return check;
}

ImpulseResponseLoadResult ImpulseResponseDecoder::checkData (const juce::MemoryBlock& data, double slotSampleRate)
{
    auto formats = makeFormatManager();
    const auto reader = createReaderForBytes (*formats, data);

    if (reader == nullptr || claimsTooManySamples (*reader))
        return refused (dataUndecodableMessage);

    return accepted (measureAudibleLength (*reader, slotSampleRate));
}

std::unique_ptr<PreparedImpulseResponse> ImpulseResponseDecoder::decode (const juce::MemoryBlock& data,
                                                                         const StillWanted& stillWanted)
{
    const auto stale = [&] { return stillWanted && ! stillWanted(); };

    if (data.isEmpty() || stale())
        return nullptr;

    auto formats = makeFormatManager();
    const auto reader = createReaderForBytes (*formats, data);

    // The length is judged from the header, before anything of that size is allocated.
    if (reader == nullptr || reader->lengthInSamples <= 0 || claimsTooManySamples (*reader))
        return nullptr;

    auto response = std::make_unique<PreparedImpulseResponse>();
    response->sampleRate = reader->sampleRate;
    const auto length = static_cast<int> (reader->lengthInSamples);
    response->buffer.setSize (1, length);

    for (int position = 0; position < length; position += decodeChunkSamples)
    {
        if (stale())
            return nullptr;

        // Only the first channel is read; destination position equals source position.
        float* destination[] = { response->buffer.getWritePointer (0, position) };

        if (! reader->read (destination, 1, position, std::min (decodeChunkSamples, length - position)))
            return nullptr;
    }

    if (stale())
        return nullptr;

    return response;
}

int ImpulseResponseDecoder::measureAudibleLength (juce::AudioFormatReader& reader, double slotSampleRate)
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

        for (int channel = 0; channel < channelCount; ++channel)
        {
            const auto* samples = chunk.getReadPointer (channel);

            for (int i = 0; i < count; ++i)
            {
                if (std::abs (samples[i]) < audibleThreshold)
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
