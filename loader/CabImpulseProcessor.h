#pragma once

// One impulse-response slot (the rig's pedal or cab response): checks and loads a file or
// a block of file bytes (ImpulseResponseDecoder judges and decodes them), decodes its first
// channel on the "IR Preparation" loader thread,
// and plays it on channel 0 by zero-latency convolution, followed by a DC blocker and a
// gain. It keeps the file's name, bytes and path for the rig's queries and its state.
//
// Flags: hasImpulseResponse false means the slot is empty and process leaves the signal
// alone; true with installed false means a load is still on its way; failed tells that the
// latest load failed. loadCounter grows with every load, clear, cancellation and release,
// and a decoded result for an older number is dropped.
//
// A response decoded while the audio may run (on the loader thread, or a synchronous load
// while prepared) is not pushed into the convolution from that thread: the convolution's
// loading must be serialised with its processing. It is posted to a hand-off that process
// collects at the start of a block and loads into the convolution there (wait-free, no
// allocation); the convolution then builds its engine on its own queue thread and cross-
// fades to it. prepare, which never overlaps process, loads and prepares the convolution
// directly. pendingLock serialises every install decision with prepare, so a response can
// neither be parked after prepare has looked for it nor be installed from a stale rate.
//
// Lock order: the loader's generation lock (held by its completion), then pendingLock,
// then lock. No lock is taken on the audio thread.

#include "AudioThreadHandOff.h"
#include "CurrentImpulseResponse.h"
#include "ImpulseDcBlocker.h"
#include "ImpulseResponseLoadResult.h"
#include "LatestFileLoadCoordinator.h"
#include "PreparedImpulseResponse.h"
#include <juce_data_structures/juce_data_structures.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace Karvo::Pelorin
{

class CabImpulseProcessor
{
public:
    using PreparedImpulseResponse = ::Karvo::Pelorin::PreparedImpulseResponse;
    using Loader = LatestFileLoadCoordinator<PreparedImpulseResponse>;
    using LoadResult = ImpulseResponseLoadResult;
    using CurrentImpulseResponse = ::Karvo::Pelorin::CurrentImpulseResponse;

    // stateId is the type of the slot's state child ("PedalImpulseLoader" or
    // "CabImpulseLoader"). Starts the convolution's queue thread and the loader. [message thread]
    explicit CabImpulseProcessor (const juce::Identifier& stateId);

    // Stops the loader first, then releases everything. [message thread]
    ~CabImpulseProcessor();

    // Sizes the scratch, restarts the DC blocker, prepares the convolution and installs a
    // response that arrived while unprepared or is not yet installed; a block size below 1
    // prepares for blocks of 1. Never while process runs. [message thread]
    void prepare (int blockSize, double sampleRate);

    // Cancels loads, resets the convolution, frees the scratch and unprepares; a held
    // response is decoded again by the next prepare. Never while process runs. [message thread]
    void releaseResources();

    // Makes every running or queued load stale and drops a response waiting for prepare. [message thread]
    void cancelPendingLoad();

    // Convolution, DC blocker and gain on channel 0 in place; other channels are never
    // touched. Leaves the buffer alone when the slot is empty, a load is on its way, or the
    // block is longer than the prepared size. gainDb at or below -100 silences. [audio thread]
    void process (juce::AudioBuffer<double>& buffer, float gainDb) noexcept;

    // Checks the file, reads its bytes and queues them; on failure the slot keeps what it
    // had. audibleLengthSamples comes from the check. [message thread]
    LoadResult loadImpulseResponseFile (const juce::File& file);

    // Whether the file can be decoded, without loading it (formats chosen by extension). [message thread]
    LoadResult canDecodeFile (const juce::File& file) const;

    // Checks and loads a block of file bytes; origin is the file they came from (may be
    // empty). [message thread]
    LoadResult loadImpulseResponseBlock (const juce::MemoryBlock& data, const juce::String& name,
                                         const juce::File& origin);

    // Whether the bytes can be decoded, without loading them (every format is tried). [message thread]
    LoadResult canDecodeData (const juce::MemoryBlock& data) const;

    // Stores the bytes as the slot's response and loads them: on the loader thread when
    // prepared and not synchronous, otherwise decoded here. validate checks them first.
    // [not the audio thread] (the message thread or the rig's restoring thread)
    LoadResult loadImpulseResponseData (const juce::MemoryBlock& data, const juce::String& name,
                                        const juce::File& origin, bool synchronous, bool validate);

    // Empties the slot and drops any load; the convolution keeps its last response but
    // process no longer touches the signal. [message thread]
    void clearImpulseResponse();

    // A copy of the slot's name, bytes and path, taken under the slot's lock. [any thread]
    CurrentImpulseResponse getCurrentImpulseResponse() const;

    // Appends the slot's state child to parent when the slot holds bytes. [message thread]
    void writeState (juce::ValueTree& parent) const;

    // Loads the state child of parent; false when it is missing, its data is not binary
    // or empty, or the load was refused. [not the audio thread] (the message thread or the rig's restoring thread)
    bool readState (const juce::ValueTree& parent, bool synchronous);

    // Decodes the first channel of file.data, or null. A request with a generation other
    // than 0 gives up as soon as the loader no longer calls it current. [not the audio thread] (the loader or a direct caller)
    std::unique_ptr<PreparedImpulseResponse> decodeImpulseResponse (const Loader::LoadedFile& file) const;

    // Called after a load on the loader thread has ended; may run on the loader thread. [message thread]
    void setStateChangedFunction (std::function<void()> function);

    // The slot has a response, loaded or on its way. [any thread]
    bool holdsImpulseResponse() const noexcept { return hasImpulseResponse.load(); }

    // The convolution holds the current response (or there is none to hold). [any thread]
    bool isInstalled() const noexcept { return installed.load(); }

    // The latest load failed. [any thread]
    bool lastLoadFailed() const noexcept { return failed.load(); }

    // The loader thread is working on a request. [any thread]
    bool isLoaderBusy() const noexcept { return loader.isBusy(); }

    // The loader thread has nothing left to do, not even for a dropped request. [any thread]
    bool isLoaderIdle() const { return loader.isWorkerIdle(); }

    // Test seam: told on the loader thread as each load starts, before it decodes. [any thread]
    void setLoadStartFunctionForTesting (Loader::RequestStartFunction function)
    {
        loader.setRequestStartFunctionForTesting (std::move (function));
    }

    // The next block starts the DC blocker from cleared memory (the rig asks for it
    // before it is faded in). [any thread]
    void requestHistoryClear() noexcept { dcBlocker.requestReset(); }

private:
    enum class Route
    {
        handOff,     // the audio may run: process picks it up at a block boundary
        directly     // inside prepare: the convolution is loaded and prepared here
    };

    void installImpulseResponse (PreparedImpulseResponse& response, Route route);
    void completeLoad (Loader::LoadedFile&& file, std::unique_ptr<PreparedImpulseResponse> response);
    void loaderBusyChanged (bool nowBusy);
    void markFailed() noexcept;
    void notifyStateChanged();

    juce::CriticalSection lock;
    const juce::Identifier stateId;
    CurrentImpulseResponse current;
    std::atomic<bool> hasImpulseResponse { false };
    juce::dsp::ConvolutionMessageQueue messageQueue { 1000 };
    juce::dsp::Convolution convolution { juce::dsp::Convolution::Latency { 0 }, messageQueue };
    AudioThreadHandOff<PreparedImpulseResponse> handOff;
    juce::AudioBuffer<float> scratch;
    ImpulseDcBlocker dcBlocker;
    std::atomic<int> blockSize { 0 };
    std::atomic<double> sampleRate { 0.0 };
    Loader loader { "IR Preparation" };
    juce::CriticalSection pendingLock;
    std::unique_ptr<PreparedImpulseResponse> pendingResponse;
    std::atomic<std::uint64_t> loadCounter { 0 };
    std::atomic<bool> installed { true };
    std::atomic<bool> failed { false };
    juce::CriticalSection callbackLock;
    std::function<void()> onStateChanged;

    JUCE_DECLARE_NON_COPYABLE (CabImpulseProcessor)
};

} // namespace Karvo::Pelorin
