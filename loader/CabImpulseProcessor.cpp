#include "CabImpulseProcessor.h"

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

const juce::String fileMissingMessage { "The selected impulse response file does not exist." };
const juce::String fileUnreadableMessage { "The selected impulse response file could not be read." };
const juce::String fileUndecodableMessage { "The selected impulse response file could not be decoded." };
const juce::String dataEmptyMessage { "The impulse response data is empty." };
const juce::String dataUndecodableMessage { "The impulse response data could not be decoded." };
const juce::String notQueuedMessage { "The impulse response could not be queued for loading." };

CabImpulseAccess::LoadResult accepted (int audibleLengthSamples = 0)
{
    return { true, {}, audibleLengthSamples };
}

CabImpulseAccess::LoadResult refused (const juce::String& message)
{
    return { false, message, 0 };
}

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
} // namespace

CabImpulseProcessor::CabImpulseProcessor (const juce::Identifier& stateIdentifier)
    : stateId (stateIdentifier)
{
    loader.setLoadFunction ([this] (const Loader::LoadedFile& file) { return decodeImpulseResponse (file); });
    loader.setCompletionFunction ([this] (Loader::LoadedFile&& file, std::unique_ptr<PreparedImpulseResponse> response) {
        completeLoad (std::move (file), std::move (response));
    });
    loader.setBusyFunction ([this] (bool nowBusy) { loaderBusyChanged (nowBusy); });
}

CabImpulseProcessor::~CabImpulseProcessor()
{
    loader.stopLoading();
}

void CabImpulseProcessor::prepare (int newBlockSize, double newSampleRate)
{
    // Held throughout, so that a completion on the loader thread either parks its response
    // before this looks for it or sees the new rate and hands it to the audio side.
    const juce::ScopedLock pendingScope (pendingLock);

    blockSize.store (newBlockSize);
    sampleRate.store (newSampleRate);

    if (scratch.getNumChannels() != 1 || scratch.getNumSamples() != newBlockSize)
        scratch.setSize (1, std::max (newBlockSize, 0));

    dcBlocker.prepare (newSampleRate);
    convolution.prepare ({ newSampleRate, static_cast<juce::uint32> (std::max (newBlockSize, 0)), 1 });

    if (auto waiting = std::move (pendingResponse))
    {
        installImpulseResponse (*waiting, Route::directly);
        installed.store (true);
        return;
    }

    if (hasImpulseResponse.load() && ! installed.load())
    {
        // A response was stored while unprepared or released, or its load was cancelled:
        // decode the kept bytes here.
        Loader::LoadedFile file;
        file.data = getCurrentImpulseResponse().bytes;

        if (auto decoded = decodeImpulseResponse (file))
        {
            installImpulseResponse (*decoded, Route::directly);
            failed.store (false);
            installed.store (true);
        }
        else
        {
            failed.store (true);
            hasImpulseResponse.store (false);
        }
    }
}

void CabImpulseProcessor::releaseResources()
{
    ++loadCounter;
    loader.cancelPending();

    {
        const juce::ScopedLock pendingScope (pendingLock);
        pendingResponse.reset();
        handOff.clear();
    }

    failed.store (false);
    convolution.reset();
    scratch.setSize (0, 0);
    dcBlocker.clear();
    dcBlocker.requestReset();
    blockSize.store (0);
    sampleRate.store (0.0);

    if (hasImpulseResponse.load())
        installed.store (false);
}

void CabImpulseProcessor::cancelPendingLoad()
{
    ++loadCounter;
    loader.cancelPending();

    {
        const juce::ScopedLock pendingScope (pendingLock);
        pendingResponse.reset();
    }

    failed.store (false);
}

void CabImpulseProcessor::process (juce::AudioBuffer<double>& buffer, float gainDb) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (! hasImpulseResponse.load() || ! installed.load() || buffer.getNumChannels() < 1 || numSamples < 1
        || numSamples > blockSize.load() || scratch.getNumChannels() < 1 || scratch.getNumSamples() < numSamples)
        return;

    // A response decoded off the audio thread enters the convolution here, between blocks.
    handOff.collect ([this] (PreparedImpulseResponse& response) {
        const auto rate = response.sampleRate;
        convolution.loadImpulseResponse (std::move (response.buffer), rate, juce::dsp::Convolution::Stereo::no,
                                         juce::dsp::Convolution::Trim::yes, juce::dsp::Convolution::Normalise::no);
    });

    auto* channel = buffer.getWritePointer (0);
    auto* single = scratch.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
        single[i] = static_cast<float> (channel[i]);

    juce::dsp::AudioBlock<float> block (scratch.getArrayOfWritePointers(), 1, static_cast<size_t> (numSamples));
    convolution.process (juce::dsp::ProcessContextReplacing<float> (block));

    for (int i = 0; i < numSamples; ++i)
        channel[i] = static_cast<double> (single[i]);

    buffer.setNotClear();
    dcBlocker.process (channel, numSamples);

    const float gain = gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
    juce::FloatVectorOperations::multiply (channel, static_cast<double> (gain), numSamples);
}

CabImpulseProcessor::LoadResult CabImpulseProcessor::loadImpulseResponseFile (const juce::File& file)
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
    const auto check = canDecodeFile (file);

    if (! check.success)
        return check;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        return refused (fileUnreadableMessage);

    auto result = loadImpulseResponseData (bytes, file.getFileNameWithoutExtension(), file, false, false);
    result.audibleLengthSamples = result.success ? check.audibleLengthSamples : 0;
    return result;
}

CabImpulseProcessor::LoadResult CabImpulseProcessor::canDecodeFile (const juce::File& file) const
{
    auto formats = makeFormatManager();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));

    if (reader == nullptr || claimsTooManySamples (*reader))
        return refused (fileUndecodableMessage);

    return accepted (measureAudibleLength (*reader, sampleRate.load()));
}

CabImpulseProcessor::LoadResult CabImpulseProcessor::loadImpulseResponseBlock (const juce::MemoryBlock& data,
                                                                                const juce::String& name,
                                                                                const juce::File& origin)
{
    if (data.isEmpty())
        return refused (dataEmptyMessage);

    return loadImpulseResponseData (data, name, origin, false, true);
}

CabImpulseProcessor::LoadResult CabImpulseProcessor::canDecodeData (const juce::MemoryBlock& data) const
{
    auto formats = makeFormatManager();
    const auto reader = createReaderForBytes (*formats, data);

    if (reader == nullptr || claimsTooManySamples (*reader))
        return refused (dataUndecodableMessage);

    return accepted (measureAudibleLength (*reader, sampleRate.load()));
}

CabImpulseProcessor::LoadResult CabImpulseProcessor::loadImpulseResponseData (const juce::MemoryBlock& data,
                                                                               const juce::String& name,
                                                                               const juce::File& origin,
                                                                               bool synchronous, bool validate)
{
    if (data.isEmpty())
        return refused (dataEmptyMessage);

    LoadResult check = accepted();

    if (validate)
    {
        check = canDecodeData (data);

        if (! check.success)
            return check;
    }

    {
        const juce::ScopedLock currentScope (lock);
        current.name = name;
        current.bytes = data;
        current.path = origin.getFullPathName();
    }

    const auto number = ++loadCounter;
    hasImpulseResponse.store (true);
    installed.store (false);
    failed.store (false);

    if (! synchronous && sampleRate.load() > 0.0)
    {
        if (loader.requestLoad (data, name, number, -1.0))
            return check;

        markFailed();
        return refused (notQueuedMessage);
    }

    Loader::LoadedFile file;
    file.ownerGeneration = number;
    file.name = name;
    file.data = data;
    auto decoded = decodeImpulseResponse (file);

    if (decoded == nullptr)
    {
        markFailed();
        return refused (dataUndecodableMessage);
    }

    {
        const juce::ScopedLock pendingScope (pendingLock);

        if (sampleRate.load() > 0.0)
            installImpulseResponse (*decoded, Route::handOff);
        else
            pendingResponse = std::move (decoded);
    }

    installed.store (true);
    return check;
}

void CabImpulseProcessor::clearImpulseResponse()
{
    ++loadCounter;
    loader.cancelPending();

    {
        const juce::ScopedLock pendingScope (pendingLock);
        pendingResponse.reset();
    }

    const juce::ScopedLock currentScope (lock);
    current = {};
    hasImpulseResponse.store (false);
    installed.store (true);
    failed.store (false);
    dcBlocker.requestReset();
}

CabImpulseProcessor::CurrentImpulseResponse CabImpulseProcessor::getCurrentImpulseResponse() const
{
    const juce::ScopedLock currentScope (lock);
    return current;
}

void CabImpulseProcessor::writeState (juce::ValueTree& parent) const
{
    const auto response = getCurrentImpulseResponse();

    if (response.bytes.isEmpty())
        return;

    juce::ValueTree child (stateId);
    child.setProperty ("name", response.name, nullptr);
    child.setProperty ("path", response.path, nullptr);
    child.setProperty ("data", juce::var (response.bytes), nullptr);

    if (parent.isValid())
        parent.appendChild (child, nullptr);
}

bool CabImpulseProcessor::readState (const juce::ValueTree& parent, bool synchronous)
{
    const auto child = parent.getChildWithName (stateId);

    if (! child.isValid())
        return false;

    const auto* data = child.getProperty ("data").getBinaryData();

    if (data == nullptr || data->isEmpty())
        return false;

    const auto name = child.getProperty ("name").toString();
    const auto path = child.getProperty ("path").toString();
    const auto origin = path.isEmpty() ? juce::File() : juce::File (path);
    return loadImpulseResponseData (*data, name, origin, synchronous, false).success;
}

std::unique_ptr<CabImpulseProcessor::PreparedImpulseResponse>
    CabImpulseProcessor::decodeImpulseResponse (const Loader::LoadedFile& file) const
{
    const auto cancellable = file.generation != 0;
    const auto stale = [&] { return cancellable && ! loader.isCurrent (file.generation); };

    if (file.data.isEmpty() || stale())
        return nullptr;

    auto formats = makeFormatManager();
    const auto reader = createReaderForBytes (*formats, file.data);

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

void CabImpulseProcessor::setStateChangedFunction (std::function<void()> function)
{
    const juce::ScopedLock callbackScope (callbackLock);
    onStateChanged = std::move (function);
}

void CabImpulseProcessor::installImpulseResponse (PreparedImpulseResponse& response, Route route)
{
    const auto preparedBlockSize = blockSize.load();
    const auto preparedSampleRate = sampleRate.load();

    if (preparedBlockSize <= 0 || preparedSampleRate <= 0.0 || response.buffer.getNumSamples() < 1)
        return;

    if (route == Route::handOff)
    {
        auto posted = std::make_unique<PreparedImpulseResponse>();
        posted->buffer = std::move (response.buffer);
        posted->sampleRate = response.sampleRate;
        handOff.post (std::move (posted));
    }
    else
    {
        // Whatever still waits in the hand-off is no newer than this response.
        handOff.clear();
        convolution.loadImpulseResponse (std::move (response.buffer), response.sampleRate,
                                         juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::yes,
                                         juce::dsp::Convolution::Normalise::no);
        convolution.prepare ({ preparedSampleRate, static_cast<juce::uint32> (preparedBlockSize), 1 });
    }

    dcBlocker.requestReset();
}

void CabImpulseProcessor::completeLoad (Loader::LoadedFile&& file, std::unique_ptr<PreparedImpulseResponse> response)
{
    if (file.ownerGeneration != loadCounter.load())
        return;

    if (response != nullptr)
    {
        {
            const juce::ScopedLock pendingScope (pendingLock);

            if (sampleRate.load() > 0.0)
                installImpulseResponse (*response, Route::handOff);
            else
                pendingResponse = std::move (response);
        }

        if (file.ownerGeneration != loadCounter.load())
            return;

        failed.store (false);
        installed.store (true);
    }
    else
    {
        markFailed();
    }

    notifyStateChanged();
}

void CabImpulseProcessor::loaderBusyChanged (bool nowBusy)
{
    if (nowBusy || ! loader.lastRequestFailed())
        return;

    markFailed();
    notifyStateChanged();
}

void CabImpulseProcessor::markFailed() noexcept
{
    failed.store (true);
    installed.store (false);
    hasImpulseResponse.store (false);
}

void CabImpulseProcessor::notifyStateChanged()
{
    std::function<void()> function;

    {
        const juce::ScopedLock callbackScope (callbackLock);
        function = onStateChanged;
    }

    if (function)
        function();
}

int CabImpulseProcessor::measureAudibleLength (juce::AudioFormatReader& reader, double slotSampleRate)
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

std::unique_ptr<juce::AudioFormatReader> CabImpulseProcessor::createReaderForBytes (juce::AudioFormatManager& formats,
                                                                                   const juce::MemoryBlock& data)
{
    // Every format is tried in registration order; the manager rewinds the stream after
    // each refusal. The stream wraps the bytes without copying them.
    return std::unique_ptr<juce::AudioFormatReader> (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, false)));
}

} // namespace Karvo::Pelorin
