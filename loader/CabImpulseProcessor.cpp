/*
 * Turns stored file bytes into a response the convolution can play, and plays it on channel 0. A
 * load stores name, bytes and path, takes a new number from loadCounter and resets the flags;
 * decoding then runs on the loader thread or in the caller. The decoded response goes to the
 * hand-off when a sample rate is set, or into pendingResponse until prepare. The response is
 * delivered before installed turns true, and process reads the hand-off only once both
 * hasImpulseResponse and installed are true.
 */
#include "CabImpulseProcessor.h"

#include "ImpulseResponseDecoder.h"

#include <algorithm>
#include <cmath>

namespace Karvo::Pelorin
{
namespace
{
const juce::String notQueuedMessage { "The impulse response could not be queued for loading." };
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
    // The loader's callbacks use pendingLock, the flags and the callback members, which are
    // declared after loader and therefore destroyed before it. Its thread must have stopped before
    // member destruction begins.
    loader.stopLoading();
}

void CabImpulseProcessor::prepare (int newBlockSize, double newSampleRate)
{
    // Held throughout, so that a completion on the loader thread either parks its response
    // before this looks for it or sees the new rate and hands it to the audio side.
    const juce::ScopedLock pendingScope (pendingLock);

    // A host may prepare for blocks of no samples; JUCE's convolution divides by the block
    // size it is prepared for, so the slot is prepared for blocks of at least one.
    const int preparedBlockSize = std::max (newBlockSize, 1);
    // Size and rate are stored before either install below, because installImpulseResponse reads
    // them back and does nothing while one of them is zero. A host block size of 0 is kept as 1
    // here, and process still returns for empty blocks.
    blockSize.store (preparedBlockSize);
    sampleRate.store (newSampleRate);

    if (scratch.getNumChannels() != 1 || scratch.getNumSamples() != preparedBlockSize)
        scratch.setSize (1, preparedBlockSize);

    dcBlocker.prepare (newSampleRate);
    convolution.prepare ({ newSampleRate, static_cast<juce::uint32> (preparedBlockSize), 1 });

    // A response decoded while no rate was set. Moving it out leaves pendingResponse null, so a
    // later prepare does not install it a second time.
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
        // Neither generation nor ownerGeneration is set, so this decode belongs to no loader
        // request. It runs on the calling thread with pendingLock held, and a completion on the
        // loader thread waits until it ends.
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
    // Raising the counter first makes completeLoad reject the result of a load that is already
    // decoding, even if the loader has nothing left in its queue to cancel.
    ++loadCounter;
    loader.cancelPending();

    {
        const juce::ScopedLock pendingScope (pendingLock);
        pendingResponse.reset();
        // Unlike cancelPendingLoad, this also empties the hand-off. That relies on process not
        // running, and it keeps a response posted for the old setup from being collected after the
        // next prepare.
        handOff.clear();
    }

    failed.store (false);
    convolution.reset();
    scratch.setSize (0, 0);
    dcBlocker.clear();
    dcBlocker.requestReset();
    blockSize.store (0);
    sampleRate.store (0.0);

    // With the bytes kept and installed false, the next prepare decodes them again. An empty slot
    // keeps installed true, which there means that nothing is missing.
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

    // The size checks protect the scratch: it holds one prepared block, so a longer block would be
    // written past its end. After releaseResources blockSize is 0 and every block returns here.
    if (! hasImpulseResponse.load() || ! installed.load() || buffer.getNumChannels() < 1 || numSamples < 1
        || numSamples > blockSize.load() || scratch.getNumChannels() < 1 || scratch.getNumSamples() < numSamples)
        return;

    // A response decoded off the audio thread enters the convolution here, between blocks.
    handOff.collect ([this] (PreparedImpulseResponse& response) {
        // This is the response's own rate, not the host's. The convolution resamples, so a 44.1
        // kHz response keeps its pitch and length in a 48 kHz session. Normalising is off, so the
        // level of the decoded samples is kept.
        const auto rate = response.sampleRate;
        convolution.loadImpulseResponse (std::move (response.buffer), rate, juce::dsp::Convolution::Stereo::no,
                                         juce::dsp::Convolution::Trim::yes, juce::dsp::Convolution::Normalise::no);
    });

    auto* channel = buffer.getWritePointer (0);
    auto* single = scratch.getWritePointer (0);

    // The convolution works in single precision while the rig's buffer is double, so the channel
    // passes through the scratch and back.
    for (int i = 0; i < numSamples; ++i)
        single[i] = static_cast<float> (channel[i]);

    juce::dsp::AudioBlock<float> block (scratch.getArrayOfWritePointers(), 1, static_cast<size_t> (numSamples));
    convolution.process (juce::dsp::ProcessContextReplacing<float> (block));

    for (int i = 0; i < numSamples; ++i)
        channel[i] = static_cast<double> (single[i]);

    buffer.setNotClear();
    dcBlocker.process (channel, numSamples);

    // Decibels become a factor by 10^(dB/20): -6 dB gives 10^-0.3, about 0.50. At -100 dB and
    // below the factor is exactly 0 instead of a tiny remainder.
    const float gain = gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
    juce::FloatVectorOperations::multiply (channel, static_cast<double> (gain), numSamples);
}

CabImpulseProcessor::LoadResult CabImpulseProcessor::loadImpulseResponseFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    const auto check = ImpulseResponseDecoder::readFile (file, sampleRate.load(), bytes);

    if (! check.success)
        return check;

    // readFile has already judged these bytes, so validate is false and they are not checked
    // twice. The result therefore carries no measured length, and the next line copies it from the
    // first check.
    auto result = loadImpulseResponseData (bytes, file.getFileNameWithoutExtension(), file, false, false);
    result.audibleLengthSamples = result.success ? check.audibleLengthSamples : 0;
    return result;
}

CabImpulseProcessor::LoadResult CabImpulseProcessor::canDecodeFile (const juce::File& file) const
{
    return ImpulseResponseDecoder::checkFile (file, sampleRate.load());
}

CabImpulseProcessor::LoadResult CabImpulseProcessor::loadImpulseResponseBlock (const juce::MemoryBlock& data,
                                                                                const juce::String& name,
                                                                                const juce::File& origin)
{
    if (data.isEmpty())
        return ImpulseResponseDecoder::refused (ImpulseResponseDecoder::dataEmptyMessage);

    return loadImpulseResponseData (data, name, origin, false, true);
}

CabImpulseProcessor::LoadResult CabImpulseProcessor::canDecodeData (const juce::MemoryBlock& data) const
{
    return ImpulseResponseDecoder::checkData (data, sampleRate.load());
}

CabImpulseProcessor::LoadResult CabImpulseProcessor::loadImpulseResponseData (const juce::MemoryBlock& data,
                                                                               const juce::String& name,
                                                                               const juce::File& origin,
                                                                               bool synchronous, bool validate)
{
    if (data.isEmpty())
        return ImpulseResponseDecoder::refused (ImpulseResponseDecoder::dataEmptyMessage);

    LoadResult check = ImpulseResponseDecoder::accepted();

    if (validate)
    {
        check = canDecodeData (data);

        if (! check.success)
            return check;
    }

    {
        // Up to here a refusal leaves the slot as it was. From here on the former response is
        // replaced, and a later failure does not bring it back.
        const juce::ScopedLock currentScope (lock);
        current.name = name;
        current.bytes = data;
        current.path = origin.getFullPathName();
    }

    // The number identifies this load. If load 5 is still decoding when load 6 arrives, the
    // completion of 5 finds 6 in loadCounter and drops its result.
    const auto number = ++loadCounter;
    hasImpulseResponse.store (true);
    installed.store (false);
    failed.store (false);

    // Without a sample rate the bytes are decoded in the caller even when synchronous is false.
    if (! synchronous && sampleRate.load() > 0.0)
    {
        if (loader.requestLoad (data, name, number, -1.0))
            return check;

        markFailed();
        return ImpulseResponseDecoder::refused (notQueuedMessage);
    }

    Loader::LoadedFile file;
    file.ownerGeneration = number;
    file.name = name;
    file.data = data;
    auto decoded = decodeImpulseResponse (file);

    if (decoded == nullptr)
    {
        markFailed();
        return ImpulseResponseDecoder::refused (ImpulseResponseDecoder::dataUndecodableMessage);
    }

    {
        // Decoding is finished before the lock is taken, so prepare waits only for the choice
        // between handing over and parking.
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

    // The stored bytes decide, not the flags. A failed load leaves them in current, so the slot is
    // still written.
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
    // Nothing is validated beforehand. Bytes that cannot be decoded make a synchronous restore
    // return false; a queued one returns true and reports the failure later through
    // lastLoadFailed.
    return loadImpulseResponseData (*data, name, origin, synchronous, false).success;
}

std::unique_ptr<CabImpulseProcessor::PreparedImpulseResponse>
    CabImpulseProcessor::decodeImpulseResponse (const Loader::LoadedFile& file) const
{
    // Direct callers leave generation unset and decode to the end. For a loader request the
    // decoder is given a check that tells it when a newer request has replaced this one.
    if (file.generation == 0)
        return ImpulseResponseDecoder::decode (file.data);

    return ImpulseResponseDecoder::decode (file.data, [&] { return loader.isCurrent (file.generation); });
}

void CabImpulseProcessor::setStateChangedFunction (std::function<void()> function)
{
    const juce::ScopedLock callbackScope (callbackLock);
    onStateChanged = std::move (function);
}

// Every caller holds pendingLock, so prepare cannot change size and rate between the caller's
// choice of route and this code. Both routes move the samples out, leaving response without its
// buffer.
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
        // Preparing after loading puts the new response in use from the first block, instead of
        // waiting for the background queue.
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

        // A newer load, clear or cancellation may have raised the counter during the hand-over.
        // The flags then describe that newer operation and must not be overwritten.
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
    // Acts only when the loader turns idle after a failed request; turning busy or ending normally
    // changes nothing here.
    if (nowBusy || ! loader.lastRequestFailed())
        return;

    markFailed();
    notifyStateChanged();
}

// Empties the slot for process and prepare, but leaves name, bytes and path in current.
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
        // The function is copied so that it runs without callbackLock held. Another thread can
        // then replace it without waiting for the call to end, and the copy stays alive until it
        // does.
        function = onStateChanged;
    }

    if (function)
        function();
}

} // namespace Karvo::Pelorin
