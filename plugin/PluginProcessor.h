#pragma once

// The processor the host talks to: one per plug-in instance.
//
// It owns two complete rigs on one parameter tree and plays one of them. Every asset
// change (a model or impulse response loaded, cleared or resized through the five
// switchable adapters, a restored state once audio has run, a change of `lite`) is
// applied to the rig that is not playing. When that rig has finished loading, the two
// are cross-faded over 50 ms with their latencies aligned, the outgoing rig rendering on
// a real-time worker, and the new rig becomes the active one; the host hears its latency
// once, when the fade has finished. A change that cannot be loaded leaves the playing rig
// untouched, rolls the state around it back and tells the user.
//
// Threads. processBlock runs on the host's audio thread and takes no lock; the
// transition machine (timer, asynchronous update, state application) runs on the message
// thread; the adapters' handlers and restores may come from any thread and only post
// work there. The audio thread and the message thread meet through atomics and the
// cross-fader's active flag and in-use count. A host may call prepareToPlay,
// releaseResources and setStateInformation on a thread of its own (the Linux VST3 hosts
// do): hostCallLock makes those calls and the message thread's transition work (the
// asynchronous update, the timer, everything they call) exclusive, and the adapters are
// attached to a rig on the message thread only.
//
// The code is split by concern: this file's PluginProcessor.cpp (construction, small
// overrides, the rigs' callbacks, cancellation, destruction), PluginProcessorAudio.cpp
// (preparation and processing), PluginProcessorTransitions.cpp (the asset transitions),
// PluginProcessorState.cpp (saving and restoring) and PluginProcessorEditor.cpp (what the
// editor is handed).

#include "plugin/AudioWorkgroup.h"
#include "plugin/DcBlocker.h"
#include "plugin/RealtimeGraphExecutor.h"
#include "presets/PelorinPresetSessionState.h"
#include "rig/PolledAsyncTrigger.h"
#include "rig/Processor.h"
#include "rig/RigTransitionCrossfader.h"
#include "rig/SwitchableImpulseAccess.h"
#include "rig/SwitchableModelAccess.h"
#include "service/BrowserSessionState.h"
#include "ui/LevelMeterSource.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class PluginProcessor : public juce::AudioProcessor, public juce::AsyncUpdater, public juce::Timer
{
public:
    using Rig = Karvo::Pelorin::Processor;
    using Mutation = std::function<bool (Rig&)>;
    using ExecutorConfiguration = Karvo::Pelorin::Trellis::RealtimeGraphExecutor::Configuration;

    // An asset change for a rig and the browser and preset-session children of the
    // plug-in state as they were when it was asked for. The mutation returns false when
    // the rig refused the change (only an impulse response can).
    struct FreeAssetRequest
    {
        Mutation mutation;
        juce::ValueTree state;

        bool holdsMutation() const noexcept { return static_cast<bool> (mutation); }
        void clear();
    };

    static constexpr int transitionTimerIntervalMs = 16;

    // The values of transitionPhase: what a waiting transition waits for.
    enum TransitionPhase : int
    {
        noTransition = 0,
        // A restored state was put into the target rig and loads.
        restoredStateLoads = 1,
        // The target rig loads its copy of the playing rig; the change waits in activeMutation.
        rigCopyLoads = 2,
        // The change has been applied to the target rig and loads.
        changeLoads = 3
    };

    // Builds both rigs, the adapters (attached to rig A) and the executor from this
    // machine's processor count; starts no audio and no worker. [message thread]
    PluginProcessor();

    // The same with the executor's worker count and thread start chosen by the caller
    // (tests run the worker as an ordinary thread). [message thread]
    explicit PluginProcessor (ExecutorConfiguration executorConfiguration);

    // The host has released resources and closed the editor. [message thread]
    ~PluginProcessor() override;

    //==============================================================================
    // Host-facing properties.
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    // The `power` parameter; null when the tree has none.
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // The "PluginState" tree in JUCE's binary XML envelope. [not the audio thread] (whichever thread the host uses)
    void getStateInformation (juce::MemoryBlock& destData) override;
    // Restores such a block; anything else changes nothing. [not the audio thread] (whichever thread the host uses)
    void setStateInformation (const void* data, int sizeInBytes) override;
    // Mono in; mono out, or stereo out under the standalone wrapper.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The host's audio workgroup caps the worker count (JUCE 7 has no such callback: the
    // standalone and test code call it). [message thread]
    void audioWorkgroupContextChanged (const Karvo::Pelorin::Trellis::AudioWorkgroup& workgroup);

    // Finishes cross-fades and takes the work posted from other threads. [message thread]
    void handleAsyncUpdate() override;
    // The transition timer: waits for the target rig and arms the cross-fade. [message thread]
    void timerCallback() override;

    //==============================================================================
    // State.

    // Restores a plug-in state (host project or preset): parameters at once, assets on the
    // message thread, through a transition once audio has run. [any thread]
    void restorePluginState (juce::ValueTree state);

    // A fresh "PluginState": parameters, the rig's assets, browser, preset session. [not the audio thread]
    juce::ValueTree makePluginStateTree (int rigIndex);

    //==============================================================================
    // What the editor and the controller hold.
    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }
    // The model adapters in the rig's slot order: amp, pedal, cab.
    Karvo::Pelorin::SwitchableModelAccess& getModelAccess (Rig::ModelSlot slot) noexcept;
    Karvo::Pelorin::SwitchableImpulseAccess& getPedalImpulseAccess() noexcept { return impulseAccesses[0]; }
    Karvo::Pelorin::SwitchableImpulseAccess& getCabImpulseAccess() noexcept { return impulseAccesses[1]; }
    Karvo::Pelorin::Tone3000::BrowserSessionState& getBrowserSessionState() noexcept { return browserSessionState; }
    Karvo::Pelorin::PelorinPresetSessionState& getPresetSessionState() noexcept { return presetSessionState; }
    // The plug-in's one tuner (rig A's, fed by whichever rig plays).
    Karvo::Tuner::Processor& getTuner() noexcept { return rigA.getTuner(); }

    // The editor's callbacks. [message thread]
    // Recomputes and reports the active rig's latency; nothing during an asset transition.
    void requestLatencyUpdate();
    // The active rig's input peaks since the last reading.
    Karvo::Pelorin::LevelMeterSource::Snapshot takeInputMeterSnapshot();
    // The output peaks since the last reading.
    Karvo::Pelorin::LevelMeterSource::Snapshot takeOutputMeterSnapshot() { return outputMeter.takeSnapshot(); }
    // The processing load, 0 to 100.
    float getProcessingLoadPercent() const;
    // Test seam: the millisecond clock read at the start and end of each block for the load
    // reading (the system's high-resolution counter when empty). Set it while no audio
    // runs. [message thread]
    void setLoadClockForTesting (std::function<double()> clock);
    // Test seam: when set, each block outside a cross-fade is rendered by this in place of
    // the playing rig (a rig double), on channel 0. Set it while no audio runs. [message thread]
    void setRigRenderForTesting (std::function<void (juce::AudioBuffer<double>&)> render)
    {
        rigRenderForTesting = std::move (render);
    }
    // Mutes both rigs (the tuner's output muting survives a rig swap).
    void setTunerOutputMuted (bool muted) noexcept;

    // Raised from the start of the editor's construction until it is destroyed; while set,
    // a restore from another thread waits for the message thread. [message thread]
    void setEditorOpen (bool open) noexcept { editorOpen.store (open); }
    bool isEditorOpen() const noexcept { return editorOpen.load(); }

    //==============================================================================
    // Introspection of the transition machine (tests and diagnostics). [message thread]
    Rig& getRig (int index) noexcept { return index == 0 ? rigA : rigB; }
    int getActiveRigIndex() const noexcept { return activeRigIndex.load(); }
    int getPublishedRigIndex() const noexcept { return publishedRigIndex.load(); }
    int getTransitionPhase() const noexcept { return transitionPhase.load(); }
    bool isTransitionActive() const noexcept { return transitionActive.load(); }
    bool isCrossfadeRunning() const noexcept { return crossfadeRunning.load(); }
    bool hasDeferredAssetChange() const noexcept { return hasDeferredItem(); }
    std::uint64_t getCurrentTransitionId() const noexcept { return currentTransitionId; }
    // The id of the last transition started (they only grow), for a test to see that a
    // change has begun although it may already be over. [message thread]
    std::uint64_t getLastStartedTransitionId() const noexcept { return lastTransitionId; }
    const Karvo::Pelorin::RigTransitionCrossfader& getCrossfader() const noexcept { return crossfader; }
    const Karvo::Pelorin::Trellis::RealtimeGraphExecutor& getGraphExecutor() const noexcept { return graphExecutor; }
    std::uint64_t getProcessedBlockCount() const noexcept { return processedBlockCount.load(); }

private:
    //==============================================================================
    // Construction (PluginProcessor.cpp).
    static BusesProperties makeBusesProperties();
    void installRigCallbacks();
    void installAccessHandlers();
    void handleRigLatencyChanged (int latencySamples);
    void handleLiteChanged();
    bool cancelAssetTransition();

    // Audio (PluginProcessorAudio.cpp).
    struct RigJob
    {
        Rig* rig = nullptr;
        juce::AudioBuffer<double>* buffer = nullptr;
        bool feedTuner = false;
    };

    static void renderRigJob (void* context, int numSamples);
    void processCore (juce::AudioBuffer<double>& buffer) noexcept;
    void renderCrossfade (juce::AudioBuffer<double>& view) noexcept;
    void restartDcBlockers() noexcept;
    void publishOutputPeaks (const float* channel0, const float* channel1, int numSamples) noexcept;
    void publishOutputPeaks (const double* channel0, const double* channel1, int numSamples) noexcept;

    // Transitions (PluginProcessorTransitions.cpp).
    void queueFreeAssetMutation (Mutation mutation);
    void beginFreeAssetTransition (FreeAssetRequest request);
    // A new transition from the playing rig to the other one, starting in `phase`.
    void armTransition (TransitionPhase phase);
    void mergeIntoTransition (FreeAssetRequest request);
    void startNewTransition (FreeAssetRequest request);
    void startRigCrossfade();
    bool resetTransitionRig();
    // Clears the record of the transition that ends: its change, phase, id and readiness.
    void forgetTransition();
    // Ends whatever transition or cross-fade there is: forgets its record and lowers
    // transitionActive, crossfadeRunning and crossfadeEndMarked. Every exit path (cancel,
    // failure, adoption, reset, release) goes through here. [message thread]
    void endTransition();
    // Drops the rollback point and the parameters and restore kept with it.
    void dropRollbackPoint();
    void failAssetTransition();
    // Shows "Sound Load Failed" where a display exists; otherwise keeps it for the window.
    void alertLoadFailed();
    void showLoadFailureKeptForWindow();
    void finishCrossfade();
    // Makes the armed target the active rig and ends the transition; `releaseFader` runs
    // once the new rig is the one that plays. [message thread]
    void adoptTargetRig (const std::function<void()>& releaseFader);
    void startDeferredItem (juce::ValueTree state, FreeAssetRequest request);
    // Publishes the rig: sets publishedRigIndex and attaches the adapters to it (off the
    // message thread, the asynchronous update attaches them).
    void publishRig (int rigIndex);
    void publishActiveRig (int rigIndex);
    void clearTransitionPending();
    juce::ValueTree makeRollbackSnapshot (const juce::ValueTree& requestState);
    // The rollback point is shared with restores and saves on other threads: every access
    // goes through these, under restoreLock.
    void ensureRollbackSnapshot (const std::function<juce::ValueTree()>& make);
    void dropRollbackSnapshot();
    juce::ValueTree copyOfRollbackSnapshot();
    std::uint64_t takeNewTransitionId() noexcept;
    bool hasDeferredItem() const noexcept { return deferredAssetState.isValid() || deferredRequest.holdsMutation(); }
    Rig& rigAt (int index) noexcept { return index == 0 ? rigA : rigB; }
    Rig& activeRig() noexcept { return rigAt (activeRigIndex.load()); }
    static void syncRig (Rig& rig);
    static void forceSyncRig (Rig& rig);
    static void holdRig (Rig& rig);
    static void releaseRig (Rig& rig);

    // State (PluginProcessorState.cpp).
    void applyPluginStateNow (juce::ValueTree state);
    void applyPendingAssetState (const juce::ValueTree& state);
    void restoreParameters (const juce::ValueTree& state);
    bool savesRollbackSnapshot();

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    Rig rigA;
    Rig rigB;
    // amp, pedal, cab (the rig's slot order)
    std::array<Karvo::Pelorin::SwitchableModelAccess, 3> modelAccesses;
    // pedal, cab
    std::array<Karvo::Pelorin::SwitchableImpulseAccess, 2> impulseAccesses;
    Karvo::Pelorin::RigTransitionCrossfader crossfader;
    Karvo::Pelorin::Trellis::RealtimeGraphExecutor graphExecutor;
    juce::AudioBuffer<double> sourceRigBuffer;
    juce::AudioBuffer<double> targetRigBuffer;

    juce::ValueTree rollbackSnapshot;
    juce::ValueTree parameterSnapshot;
    juce::ValueTree deferredAssetState;
    FreeAssetRequest deferredRequest;
    Mutation activeMutation;
    // The restored state a phase-1 transition loads; applied directly when the host stops
    // audio before the transition has ended.
    juce::ValueTree restoreInTransition;
    juce::CriticalSection incomingRequestLock;
    FreeAssetRequest incomingRequest;

public:
    // Set by the open editor; called with a restored or rolled-back state. [message thread]
    std::function<void (const juce::ValueTree&)> onStateRestored;

private:

    // The indices and flags below are written on the message thread only; they are atomic
    // because the audio thread, the rigs' latency reports (which may come from a loader
    // thread) and the host's save read them.
    std::atomic<int> activeRigIndex { 0 };
    std::atomic<int> publishedRigIndex { 0 };
    std::atomic<int> sourceRigIndex { 0 };
    std::atomic<int> targetRigIndex { 1 };
    std::uint64_t lastTransitionId = 0;
    std::uint64_t currentTransitionId = 0;
    std::atomic<bool> crossfadeEndMarked { false };
    std::atomic<bool> liteReloadPending { false };
    std::atomic<int> transitionPhase { 0 };
    std::atomic<bool> transitionActive { false };
    std::atomic<bool> crossfadeRunning { false };
    bool targetReadySeen = false;
    std::uint64_t targetReadyBlockCount = 0;
    std::atomic<bool> audioPrepared { false };

    Karvo::Pelorin::Tone3000::BrowserSessionState browserSessionState;
    Karvo::Pelorin::PelorinPresetSessionState presetSessionState;
    // The output peaks of both channels and the channel count, for the editor's meter.
    Karvo::Pelorin::LevelMeterSource outputMeter;
    juce::AudioProcessLoadMeasurer loadMeasurer;
    std::function<double()> loadClock { &juce::Time::getMillisecondCounterHiRes };
    std::function<void (juce::AudioBuffer<double>&)> rigRenderForTesting;
    Karvo::Pelorin::DcBlocker inputDcBlocker;
    Karvo::Pelorin::DcBlocker outputDcBlocker;
    juce::AudioBuffer<double> conversionBuffer;
    std::atomic<std::uint64_t> processedBlockCount { 0 };
    std::atomic<bool> editorOpen { false };
    // A failure alert that found no display, shown when the editor opens.
    std::atomic<bool> loadFailureAwaitsWindow { false };
    // A release dropped a change on its way; the message thread alerts the user.
    std::atomic<bool> loadFailureCutShortByRelease { false };
    // Held by prepareToPlay, releaseResources, restorePluginState, handleAsyncUpdate,
    // timerCallback and requestLatencyUpdate, on whichever thread they run, so that the
    // host's preparation and the transitions never overlap. Never held while waiting for a
    // thread that takes it: under it only the loader, updater, worker and tuner threads are
    // waited for, and none of them takes it. Never taken on the audio thread.
    juce::CriticalSection hostCallLock;
    // A rig was published off the message thread; the asynchronous update attaches the
    // adapters to it.
    std::atomic<bool> adaptersAwaitPublishing { false };
    // Guards deferredRestoreState and rollbackSnapshot.
    juce::CriticalSection restoreLock;
    juce::ValueTree deferredRestoreState;
    std::atomic<int> reportedLatencySamples { 0 };
    std::atomic<bool> latencyUpdatePending { false };
    // The `lite` change arrives on the thread of the parameter change, which can be the
    // audio thread: it asks for the asynchronous update through this.
    Karvo::Pelorin::PolledAsyncTrigger liteChangeTrigger { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
