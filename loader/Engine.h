#pragma once

// One model slot: the source of truth for what the slot holds (the ".nam" bytes, the
// display name, the requested slimmable size, saved in its state block) and the owner of
// everything that plays it: the real-time hand-over the audio thread reads, a private
// "NAM DSP Preparation" thread that rebuilds a model from bytes while audio runs, the dry
// signal's latency-compensation delay, the slot's ramps, scratch buffers and load meter,
// and three status flags reported through onStateChanged.
//
// A model arrives by one of two roads. acceptLoadedModel installs a model that a rig
// loader thread built, at once. loadModelData (and setState, which calls it) builds from
// bytes: on the preparation thread, swapped in with fades by an updater thread, or at once
// on the calling thread when that is allowed and no audio runs.
//
// Every request takes a new number from `generation`; the preparation thread's
// completion, the swap's builder and observer, and the hand-over's install and fade steps
// all test it, so whatever belongs to an older request installs nothing and reports
// nothing. The number only changes under the hand-over's objectLock, which is also where
// those tests run, so a stale swap can never install over, fade out or empty a newer
// model.
//
// Lock order: `lock` before the hand-over's objectLock; the engine never takes `lock`
// while it holds objectLock, and calls no preparation-thread operation while it holds
// either. Destroy the engine on the message thread when a message manager exists.

#include "GrowingDelayLine.h"
#include "LatestFileLoadCoordinator.h"
#include "ResamplingNamDSP.h"
#include "UpdatableAudioObject.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace Karvo::NeuralAmpLoader
{

class Engine
{
public:
    using HandOver = Karvo::UpdatableAudioObject<ResamplingNamDSP>;
    using Preparation = Karvo::Pelorin::LatestFileLoadCoordinator<ResamplingNamDSP>;

    // Empty and unprepared; starts the preparation thread. [message thread]
    Engine();

    // Stops the preparation thread, then disposes of the playing model. [message thread]
    ~Engine();

    // Sizes the meter, scratch buffers, hand-over, current model, delay line and ramps for
    // the host. [message thread] (audio stopped)
    void prepareToPlay (double sampleRate, int blockSize);

    // Invalidates pending loads, marks the hand-over unprepared and frees the scratch
    // buffers; the model, delay line and ramps stay. [message thread]
    void releaseResources();

    // Every ramp jumps to its end value (mix 0..100 %, gain in dB, 0 at or below -100 dB)
    // and the delay line is cleared. [message thread] (audio stopped)
    void setMixAndGainImmediately (double mixPercent, double gainDb);

    // Delays the first two channels in place by the ramped applied latency. [audio thread]
    void processLatencyDelay (juce::AudioBuffer<double>& buffer) noexcept;

    // Stores the bytes as the slot's model and loads them: on the preparation thread, or
    // here when allowSynchronous is true and no audio runs (always here without a message
    // manager). Empty data empties the slot. [not the audio thread] (the message thread or the restoring thread)
    void loadModelData (const juce::MemoryBlock& data, const juce::String& name, bool allowSynchronous,
                        double slimmableSize);

    // Records a request for a model whose bytes were refused unread, too large to be any
    // model (a project's node far past the model-text bound): the slot keeps no bytes and
    // fails as a load that failed does, the playing model staying. [not the audio thread]
    void refuseModelData();

    // Installs a model built by a rig loader at once, without fades; takes the model out
    // of `model` (a model not installed is destroyed here). Data without a model changes
    // nothing. [loader thread] (a rig loader's)
    void acceptLoadedModel (const juce::MemoryBlock& data, const juce::String& name,
                            std::unique_ptr<ResamplingNamDSP>& model, double slimmableSize);

    // Drops pending loads and ends the loading state; the playing model and the stored
    // bytes stay. [not the audio thread]
    void cancelPendingLoads();

    // Recomputes the latency fields from the current model and pdcOffsetSamples and grows
    // the delay line when it is too short. [not the audio thread]
    void updateLatencyCompensation();

    // The current model's own latency in host samples, or -1 without a model or when it
    // is unknown. [not the audio thread]
    int getLatencySamples() const;

    // Appends the slot's state block ("extdsp_NeuralAmpLoader", with a "Model" child when
    // bytes are stored) to destination. [not the audio thread]
    void getState (juce::MemoryBlock& destination) const;

    // Reads a state block and loads its model through loadModelData; anything that is not
    // such a block, or holds no binary "data", leaves the slot as it is. [message thread]
    void setState (const void* data, int sizeInBytes, bool allowSynchronous);

    // The delay line's capacity, in use or on its way to the audio thread. [any thread]
    int getLatencyDelayCapacity() const noexcept { return latencyDelay.getCapacity(); }

    // Whether the preparation thread has a load to finish; once it has finished one, its
    // model has been published. [any thread]
    bool isPreparationBusy() const noexcept { return preparation.isBusy(); }

    //==============================================================================
    // The fields. The rig reads and writes most of them directly, so all are public and
    // in one block, in the order that construction and destruction need. Four belong to
    // the engine alone and nothing outside it touches them: generation, preparation,
    // latencyDelay and preparationGeneration.

    // Guards modelName, modelData and slimmableSize; never taken on the audio thread.
    juce::CriticalSection lock;
    juce::String modelName;
    juce::MemoryBlock modelData;
    // -1.0 requests the full model.
    double slimmableSize = -1.0;

    // The request number (see the file comment). Declared before the hand-over so that
    // its updater threads, which test it until the hand-over has stopped them, never
    // outlive it.
    std::atomic<std::uint64_t> generation { 0 };

    // The model the audio thread plays, with its fades and fallback; read the current
    // model under its objectLock.
    HandOver audioObject;

    // The preparation thread.
    Preparation preparation { "NAM DSP Preparation" };

    // Work buffers of the rig's slot rendering: 2 and 4 channels of the block size once
    // prepared, empty after releaseResources.
    juce::AudioBuffer<double> stereoScratch;
    juce::AudioBuffer<double> quadScratch;

    // The dry signal's delay, which processLatencyDelay runs.
    GrowingDelayLine latencyDelay { 44100 };

    // Ramps of the rig's slot rendering; they jump until prepareToPlay gives them 20 ms.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> blendRamp { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> flagRamp { 0.0f };
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> mixRamp { 1.0 };
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> gainRamp { 1.0 };
    // The delay of processLatencyDelay in samples. [audio thread]
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> delayRamp { 0.0 };
    juce::AudioProcessLoadMeasurer loadMeasurer;

    // Told of every change of the flags (false) and after each install (true when
    // reportedLatencySamples changed), on whichever thread made it, at times under `lock`
    // or objectLock: it must not wait for a thread that takes them. Set it right after
    // construction.
    std::function<void (bool latencyChanged)> onStateChanged;

    // The host settings of the last prepareToPlay, 0 before; the model loader reads them.
    std::atomic<double> hostSampleRate { 0.0 };
    std::atomic<int> hostBlockSize { 0 };

    // Applied latency as announced: max(0, pdcOffsetSamples + resamplerLatencySamples).
    std::atomic<int> reportedLatencySamples { 0 };
    // The same value; the delay follows it.
    std::atomic<int> appliedLatencySamples { 0 };
    // The current model's converter latency in host samples; 0 without a model.
    std::atomic<int> resamplerLatencySamples { 0 };
    // What processLatencyDelay steers to; negative means 0.
    std::atomic<int> delayTargetSamples { 0 };
    // The user's delay-compensation offset; call updateLatencyCompensation after writing it.
    std::atomic<int> pdcOffsetSamples { 0 };

    // A model is loaded, or a load of non-empty bytes is under way.
    std::atomic<bool> hasModel { false };
    // A load or swap is in progress.
    std::atomic<bool> loading { false };
    // A background load was still on its way when the host released: the next prepare
    // loads it again, at the rate and block size prepared then.
    std::atomic<bool> loadInterruptedByRelease { false };
    // The last load of this slot failed.
    std::atomic<bool> loadFailed { false };

    // The request the preparation thread was last given; its failure counts only while
    // no later request has been made.
    std::atomic<std::uint64_t> preparationGeneration { 0 };

private:
    using UpdateState = HandOver::UpdateState;

    void publishPreparedModel (const juce::MemoryBlock& data, const juce::String& name,
                               std::unique_ptr<ResamplingNamDSP> model, double size, std::uint64_t requestGeneration,
                               bool installDirectly);
    void observe (UpdateState state, const ResamplingNamDSP* installed);
    void preparationBusyChanged (bool busy);

    // Takes the next request number, under objectLock (see the file comment).
    std::uint64_t beginRequest();
    // Ends any fade at once, unless a newer request owns the hand-over by now.
    void settleGainIfCurrent (std::uint64_t requestGeneration);
    // Refreshes the latency fields; returns the delay capacity they call for.
    int refreshLatencyFields();
    // Records a failed load: loadFailed set, hasModel and loading cleared.
    void recordFailure();
    void setLoading (bool shouldBeLoading);
    void notifyStateChanged (bool latencyChanged);

    JUCE_DECLARE_NON_COPYABLE (Engine)
};

} // namespace Karvo::NeuralAmpLoader
