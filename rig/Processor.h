#pragma once

// One complete rig: three model slots (pedal, amp, cab) with their engines and loader
// threads, two impulse-response slots (pedal, cab), the tuner this rig feeds, the signal
// chain around them, the listeners on the rig's 19 parameters and the notifications to
// the editor. The plug-in holds two rigs on one parameter tree, plays one and prepares the
// other for asset changes.
//
// The rig is itself the access object of its amp model slot and of its cab impulse
// response; three facets serve the pedal and cab model slots and the pedal impulse
// response. Everything outside the audio path reaches the slots only through these.
//
// Threads. processBlock runs on the host's audio thread (or on the plug-in's real-time
// worker); it allocates nothing, opens no file and takes no lock. Loads run on the three
// loader threads, rebuilds on the engines' preparation and updater threads; their results
// reach the message thread through calls posted behind a weak reference, so a destroyed
// rig drops them. The parameter listener may run on any thread and only stores.
//
// Latency. A model slot delays its wet signal by its converter latency plus the latency
// of the network itself, which the loader measures. The slot's delay-compensation offset
// parameter is set to that measured latency when a load completes, and a user may raise
// it. One figure serves everything: the slot compensates max(offset, measured latency)
// on top of its converter latency (its engine's applied latency). The engine delays the
// slot's dry signal by it, the alignment delays of the mixes and of the power switch add
// it up, and the reported total counts it; an offset set to the measured latency is
// therefore not counted twice, and an offset above it adds what it exceeds it by. Slots
// without a model count their offset plus their impulse response's latency.

#include "CabImpulseAccess.h"
#include "LatencyAlignmentDelay.h"
#include "LinearRamp.h"
#include "ModelRecord.h"
#include "ModelSlot.h"
#include "NoiseGate.h"
#include "ParameterIds.h"
#include "PolledAsyncTrigger.h"
#include "PostEq.h"
#include "RigAccessBases.h"
#include "RigParameterCache.h"
#include "SlotAccessForwarding.h"
#include "StateKeys.h"

#include "loader/CabImpulseProcessor.h"
#include "loader/Engine.h"
#include "loader/LatestFileLoadCoordinator.h"
#include "tuner/Processor.h"
#include "ui/LevelMeterSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Karvo::Pelorin
{

class Processor;

// The rig's own access of its amp model slot and of its cab impulse response.
using RigAmpModelAccess = ModelSlotForwarding<Processor, AmpModelAccessBase>;
using RigCabImpulseAccess = ImpulseSlotForwarding<Processor, CabImpulseAccessBase>;

class Processor : public RigAmpModelAccess,
                  public RigCabImpulseAccess,
                  public juce::AudioProcessorValueTreeState::Listener,
                  public juce::AsyncUpdater,
                  public juce::Timer
{
public:
    using Access = Karvo::NeuralAmpLoader::Access;
    using Engine = Karvo::NeuralAmpLoader::Engine;
    using ModelLoader = LatestFileLoadCoordinator<Karvo::NeuralAmpLoader::ResamplingNamDSP>;
    using ModelListener = Access::Listener;
    using ImpulseListener = CabImpulseAccess::Listener;

    // The slots' numbers (ModelSlot.h), also as Processor::amp, ::pedal and ::cab.
    using ModelSlot = Karvo::Pelorin::ModelSlot;
    // Named through its namespace: clang 14 takes no type alias in a using-enum.
    using enum ModelSlotNumbers::ModelSlot;

    // The largest delay-compensation offset a parameter holds.
    static constexpr int maximumPdcOffsetSamples = 50000;
    // How long the offsets must stay unchanged before the latency is reported.
    static constexpr int pdcQuietTimeMs = 150;
    static constexpr int pdcTimerIntervalMs = 50;

    //==============================================================================
    // The facets: each forwards every operation to the rig with its slot.
    class SlotModelAccess : public ModelSlotForwarding<Processor, Access>
    {
    public:
        SlotModelAccess (Processor& owner, ModelSlot forwardedSlot) : ModelSlotForwarding (owner, forwardedSlot) {}
        bool wasRestoredFromState() override { return rig.restoredFromState[(size_t) indexOf (forwarded())].load(); }
    };

    class PedalModelAccess : public SlotModelAccess
    {
    public:
        explicit PedalModelAccess (Processor& owner) : SlotModelAccess (owner, pedal) {}
    };

    class CabModelAccess : public SlotModelAccess
    {
    public:
        explicit CabModelAccess (Processor& owner) : SlotModelAccess (owner, cab) {}
    };

    class PedalImpulseAccess : public ImpulseSlotForwarding<Processor, CabImpulseAccess>
    {
    public:
        explicit PedalImpulseAccess (Processor& owner) : ImpulseSlotForwarding (owner, pedal) {}
        bool wasRestoredFromState() override { return rig.restoredFromState[pedalImpulseFlag].load(); }
    };

    //==============================================================================
    // Builds the slots and starts their loader and preparation threads; the tuner thread
    // is not started and no audio is prepared. [message thread]
    explicit Processor (juce::AudioProcessorValueTreeState& parameters);

    // Stops the timer, the listeners and every thread, then releases the slots. [message thread]
    ~Processor() override;

    // The access objects the plug-in hands out: the rig itself serves the amp model slot
    // and the cab impulse response.
    Access& getModelAccess (ModelSlot slot) noexcept { return partsOf (slot).access; }
    CabImpulseAccess& getPedalImpulseAccess() noexcept { return pedalImpulseAccess; }
    CabImpulseAccess& getCabImpulseAccess() noexcept { return *this; }

    //==============================================================================
    // Audio path.

    // Sizes and prepares everything for the block size and rate; starts the tuner thread
    // when this rig owns it. [not the audio thread] (audio stopped)
    void prepareToPlay (int blockSize, double sampleRate);

    // Every smoothed value of the chain jumps to the current parameters; call before the
    // rig is faded in. [not the audio thread] (this rig not processing)
    void refreshFromParameters() noexcept;

    // Cancels the loads, resets the chain and stops the owned tuner thread. A model load
    // still on its way is asked for again by the next prepareToPlay. [not the audio thread] (audio stopped)
    void releaseResources();

    // Cancels every pending load (also one a release cut short) and clears the load records
    // and pending flags; the models that play stay. [not the audio thread]
    void resetLoaders() noexcept;

    // Processes the block in place. A block longer than the prepared size comes back
    // untouched. feedTuner: this rig's input goes to the tuner. [audio thread]
    void processBlock (juce::AudioBuffer<double>& buffer, bool feedTuner) noexcept;

    //==============================================================================
    // Model slots.

    // Starts loading a ".nam" file into the slot (size: 0..1, -1 from `lite`, -2 none). [message thread]
    void loadModelFromFile (ModelSlot slot, const juce::File& file, double slimmableSize);
    // The same for bytes held in memory under a display name. [message thread]
    void loadModelFromData (ModelSlot slot, const juce::MemoryBlock& data, const juce::String& name, double slimmableSize);
    // Empties the slot; a slot that held a model gets its offset parameter set to 0. [message thread]
    void clearModel (ModelSlot slot);
    // Opens an asynchronous save dialog for the slot's model bytes. [message thread]
    void saveCurrentModelToFile (ModelSlot slot);
    // Writes the slot's model bytes as the whole content of the file; false when there are
    // none or the file cannot be written. [message thread]
    bool writeCurrentModelToFile (ModelSlot slot, const juce::File& file);
    // Reloads a slimmable slot at the size the `lite` parameter asks for. [message thread]
    void reloadSlot (ModelSlot slot);

    //==============================================================================
    // Parameters, delay compensation and latency.

    // Reads every parameter into the cache and pushes the slots' compensation into the
    // engines. [not the audio thread]
    void syncParametersFromState();

    // Sets the slot's offset parameter to samples clamped to 0..50000 and reports the new
    // latency; off the message thread the work is posted there. [any thread]
    void setPdcOffsetSamplesAsync (ModelSlot slot, int samples);

    // The total latency of the rig in samples, computed now. [not the audio thread]
    int getLatencySamples() const;

    // Recomputes and reports the latency at once (nothing while suspended). [message thread]
    void updateLatency();

    // No loader, engine or impulse response busy. [any thread]
    bool isFullyLoaded() const;
    // A load of this rig failed (a loader, an engine, an impulse response, a restore). [any thread]
    bool hasLoadFailure() const;

    // While suspended the latency is neither recomputed nor reported. [message thread]
    void setLatencySuspended (bool shouldBeSuspended) noexcept { latencySuspended.store (shouldBeSuspended); }
    bool isLatencySuspended() const noexcept { return latencySuspended.load(); }
    // Drops a delay-compensation change waiting for its quiet time. [message thread]
    void cancelPendingPdcChange();
    bool isPdcChangePending() const noexcept { return pdcDirty.load(); }
    // Test seam: the millisecond clock that times the offsets' quiet time (the system's
    // millisecond counter when empty). Set it before the first offset change. [message thread]
    void setQuietTimeClockForTesting (std::function<juce::uint32()> clock) { quietTimeClock = std::move (clock); }

    // With the flag set, processBlock trusts the cache; clear, it reads every parameter
    // at the start of each block. [any thread]
    void setParametersSynced (bool synced) noexcept { parametersSynced.store (synced); }
    bool areParametersSynced() const noexcept { return parametersSynced.load(); }
    // While set, the resync of a latency report is skipped. [message thread]
    void setParameterSyncSuppressed (bool suppressed) noexcept { parameterSyncSuppressed.store (suppressed); }
    // While set, parameter changes reach neither the cache nor the rig's reactions (offset
    // debounce, `lite` reload): the plug-in replaces the whole tree under it and decides
    // itself when each rig reads the new values. [any thread]
    void setParameterListenerMuted (bool muted) noexcept { parameterListenerMuted.store (muted); }

    // Called with the new total whenever a latency computation changes it, on the thread
    // that computed it (the message thread or a model loader thread).
    std::function<void (int totalLatencySamples)> onLatencyChanged;
    // When set, a change of `lite` calls only this (the plug-in rebuilds the assets itself).
    std::function<void()> onLiteChanged;

    //==============================================================================
    // State.

    // Appends the rig's children (models, impulse responses, tuner reference) to parent. [any thread]
    void getState (juce::ValueTree& parent);

    // Some model slot was last asked to load a file whose bytes its loader has not read
    // yet, so getState cannot write that model. [any thread]
    bool hasFileLoadWithoutBytes() const;

    // Test seam: told on the slot's loader thread as each model load starts, before its
    // file is read (the file is empty for bytes). [any thread]
    void setModelLoadStartFunctionForTesting (ModelSlot slot, ModelLoader::RequestStartFunction function)
    {
        loaderFor (slot).setRequestStartFunctionForTesting (std::move (function));
    }

    // Test seam: told on the slot's loader thread when a model has been built, before it is
    // installed (null: nothing). [any thread]
    void setModelBuiltFunctionForTesting (ModelSlot slot, std::function<void()> function)
    {
        const juce::ScopedLock lock (testSeamLock);
        modelBuiltForTesting[(size_t) indexOf (slot)] = std::move (function);
    }

    // Rebuilds the slots from the children of state; a "PluginState" tree is a full restore
    // (missing slots are cleared), any other tree only restores the slots it names.
    // applyImmediately: the rig plays; restoreTuner: also read the tuner's reference. [message thread]
    void setState (const juce::ValueTree& state, bool applyImmediately, bool restoreTuner);

    //==============================================================================
    // Tuner, mute and meters.

    // The tuner this rig feeds and saves. [any thread]
    Karvo::Tuner::Processor& getTuner() noexcept { return *tunerInUse; }
    // Makes this rig feed the owner's tuner, which only the owner prepares, starts and
    // stops. [message thread] (before prepareToPlay)
    void useTunerOf (Processor& owner) noexcept;
    bool ownsTuner() const noexcept { return ownsTunerThread; }

    // Ramps the rig's output to silence (true) or back over 20 ms. [any thread]
    void setOutputMuted (bool muted) noexcept { outputMuted.store (muted); }
    bool isOutputMuted() const noexcept { return outputMuted.load(); }

    // Peaks of the gated input after the input gain (the raw input while powered off).
    LevelMeterSource& getInputMeter() noexcept { return inputMeter; }

    // The processing load of a model slot's engine, in percent. [any thread]
    double getSlotLoadPercent (ModelSlot slot) const;

    //==============================================================================
    // Access of the amp model slot and of the cab impulse response (the rig itself,
    // through RigAmpModelAccess and RigCabImpulseAccess). The amp slot counts as flagged
    // when any model slot is.
    bool isModelFlagged() override;
    using RigAmpModelAccess::clearModel;
    using RigAmpModelAccess::saveCurrentModelToFile;
    using RigAmpModelAccess::addListener;
    using RigAmpModelAccess::removeListener;
    using RigCabImpulseAccess::addListener;
    using RigCabImpulseAccess::removeListener;

    // Parameter listener, asynchronous update and delay-compensation timer.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    juce::uint32 quietTimeNowMs() const { return quietTimeClock ? quietTimeClock() : juce::Time::getMillisecondCounter(); }

    // The 15 parameters of the rig's fixed listener list, in order.
    static const std::array<juce::String, 15>& parameterIdList();

private:
    template <typename, typename>
    friend class ModelSlotForwarding;
    template <typename, typename>
    friend class ImpulseSlotForwarding;

    // Indices of the restored-from-state flags beyond the three model slots.
    static constexpr int pedalImpulseFlag = 3;
    static constexpr int cabImpulseFlag = 4;

    static int indexOf (ModelSlot slot) noexcept { return slot == cab ? 2 : (slot == pedal ? 1 : 0); }

    bool ampModelWasRestoredFromState() override { return restoredFromState[amp].load(); }
    bool cabImpulseWasRestoredFromState() override { return restoredFromState[cabImpulseFlag].load(); }

    // Each model slot's parts, looked up in one table (modelSlots, in slot order).
    struct ModelSlotParts
    {
        Access& access;
        Engine& engine;
        ModelLoader& loader;
        juce::ListenerList<ModelListener>& listeners;
        const juce::String& offsetParameterId;
        std::atomic<int>& cachedOffset;
    };

    // Each impulse-response slot's parts (impulseSlots: pedal, then cab).
    struct ImpulseSlotParts
    {
        CabImpulseAccess& access;
        CabImpulseProcessor& impulse;
        juce::ListenerList<ImpulseListener>& listeners;
    };

    const ModelSlotParts& partsOf (ModelSlot slot) const noexcept { return modelSlots[(size_t) indexOf (slot)]; }
    const ImpulseSlotParts& impulsePartsOf (ModelSlot slot) const noexcept { return impulseSlots[slot == pedal ? 0 : 1]; }

    Engine& engineFor (ModelSlot slot) noexcept { return partsOf (slot).engine; }
    const Engine& engineFor (ModelSlot slot) const noexcept { return partsOf (slot).engine; }
    ModelLoader& loaderFor (ModelSlot slot) noexcept { return partsOf (slot).loader; }
    const ModelLoader& loaderFor (ModelSlot slot) const noexcept { return partsOf (slot).loader; }
    Access& accessFor (ModelSlot slot) noexcept { return partsOf (slot).access; }
    juce::ListenerList<ModelListener>& modelListenersFor (ModelSlot slot) noexcept { return partsOf (slot).listeners; }
    CabImpulseProcessor& impulseFor (ModelSlot slot) noexcept { return impulsePartsOf (slot).impulse; }
    const CabImpulseProcessor& impulseFor (ModelSlot slot) const noexcept { return impulsePartsOf (slot).impulse; }
    juce::ListenerList<ImpulseListener>& impulseListenersFor (ModelSlot slot) noexcept { return impulsePartsOf (slot).listeners; }
    CabImpulseAccess& impulseAccessFor (ModelSlot slot) noexcept { return impulsePartsOf (slot).access; }
    const juce::String& offsetParameterId (ModelSlot slot) const noexcept { return partsOf (slot).offsetParameterId; }
    int cachedOffset (ModelSlot slot) const noexcept { return partsOf (slot).cachedOffset.load(); }

    // Construction helpers.
    void installEngineCallback (ModelSlot slot);
    void installLoaderCallbacks (ModelSlot slot);

    // Slot callbacks (see Processor.cpp).
    void engineStateChanged (ModelSlot slot, bool latencyChanged);
    void handleEngineChange (ModelSlot slot, bool latencyChanged);
    std::unique_ptr<Karvo::NeuralAmpLoader::ResamplingNamDSP> buildModel (ModelSlot slot, const ModelLoader::LoadedFile& file);
    void completeModelLoad (ModelSlot slot, ModelLoader::LoadedFile&& file,
                            std::unique_ptr<Karvo::NeuralAmpLoader::ResamplingNamDSP> model);
    void loaderBusyChanged (ModelSlot slot, bool busy);
    void fillRecordFromRequest (ModelSlot slot, const ModelLoader::LoadedFile& file);

    // Model slot queries.
    CurrentModel currentModelOf (ModelSlot slot);
    bool slotHasModel (ModelSlot slot) const noexcept;
    bool slotIsLoading (ModelSlot slot) const noexcept;
    bool slotIsModelFlagged (ModelSlot slot) const;
    double slotModelSampleRate (ModelSlot slot) const;
    int slotLatencyCapacity (ModelSlot slot) const;
    int slotModelLatency (ModelSlot slot) const;
    int slotPdcOffset (ModelSlot slot) const noexcept { return cachedOffset (slot); }
    int slotPdcEstimate (ModelSlot slot) const;
    bool slotIsResampling (ModelSlot slot) const;
    void applySlotPdcEstimate (ModelSlot slot);
    int slotTotalLatency (ModelSlot slot) const noexcept;
    float slotSlimmableSizePercent (ModelSlot slot) const;
    void addModelListener (ModelSlot slot, ModelListener* listener);
    void removeModelListener (ModelSlot slot, ModelListener* listener);

    // Model slot helpers.
    struct SizeChoice
    {
        double size;
        bool usesLite;
    };
    SizeChoice chooseSize (double requestedSize, const juce::MemoryBlock& modelBytes) const;
    bool liteAsksForSmall() const;
    void clearModelRecord (ModelSlot slot);
    // A newer request, a clear or a restore of the slot supersedes its load cut short.
    void forgetLoadCutShort (ModelSlot slot);
    // Asks the loaders again for the loads the last release cut short. [not the audio thread]
    void resumeLoadsCutShort();
    void notifyModelListeners (ModelSlot slot, bool withLatency);
    void deliverModelNotification (ModelSlot slot, bool withLatency);
    void refreshShownModel (ModelSlot slot);

    // Impulse-response slots.
    LoadResult loadImpulseFile (ModelSlot slot, const juce::File& file);
    LoadResult loadImpulseData (ModelSlot slot, const juce::MemoryBlock& data, const juce::String& name,
                                const juce::File& sourceFile);
    void clearImpulse (ModelSlot slot);
    void addImpulseListener (ModelSlot slot, ImpulseListener* listener);
    void removeImpulseListener (ModelSlot slot, ImpulseListener* listener);
    void notifyImpulseListeners (ModelSlot slot);
    void deliverImpulseNotification (ModelSlot slot);

    // Latency.
    // The compensation a model slot applies beyond its converter: max(offset, measured
    // model latency), the latency limited to 0..50000.
    int compensationFor (ModelSlot slot, int offset) const;
    // Pushes each engine's compensation; true when an engine's applied latency changed.
    bool applyEngineCompensation();
    // The total as the chain counts it: applied latencies of the slots that hold models,
    // offset plus impulse-response latency of the others.
    int computeTotalLatency() const noexcept;
    // The alignment delay of the chain's dry paths: applied latencies and impulse-response
    // latencies, without the offsets of slots that hold no model.
    int alignmentLatency() const noexcept;
    static int impulseLatency (const CabImpulseProcessor&) noexcept;
    // Clears the dirty flag, resyncs, stores the total and reports a change. [not the audio thread]
    void recomputeAndReportLatency();
    // The same, without the resync: only the total. [not the audio thread]
    void storeAndReportTotal (int previousTotal);
    void setPdcOffsetSamples (ModelSlot slot, int samples);
    void readParameterCache() noexcept;

    // Chain helpers.
    void renderNamSlot (juce::AudioBuffer<double>& buffer, Engine& engine, LatencyAlignmentDelay& delay, bool bypassed,
                        int latencySamples, float gainDb, float mixPercent) noexcept;
    void renderImpulseSlot (juce::AudioBuffer<double>& buffer, CabImpulseProcessor& impulse, LatencyAlignmentDelay& delay,
                            double wet, float gainDb) noexcept;
    void runEngine (Engine& engine, juce::AudioBuffer<double>& slotView, double mix, double gain) noexcept;
    void applyMuteRamp (juce::AudioBuffer<double>& buffer) noexcept;
    void meterRawInput (const juce::AudioBuffer<double>& buffer) noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState& parameters;
    PedalModelAccess pedalModelAccess { *this };
    CabModelAccess cabModelAccess { *this };
    PedalImpulseAccess pedalImpulseAccess { *this };
    double currentSampleRate = 44100.0;

    LatencyAlignmentDelay powerDelay, mixDelay, pedalDelay, ampDelay, cabDelay;

    // The engines call back on their own threads until they are destroyed; the destructor
    // closes this gate (write lock) before anything those calls touch goes, and the gate
    // itself is declared before the engines so that it outlives them.
    juce::ReadWriteLock callbackGate;
    bool callbacksOpen = true;

    Engine ampEngine, pedalEngine, cabEngine;
    ModelLoader ampModelLoader { "NAM Model Loader" };
    ModelLoader pedalModelLoader { "Pedal NAM Model Loader" };
    ModelLoader cabModelLoader { "Cab NAM Model Loader" };
    CabImpulseProcessor pedalImpulse { StateKeys::pedalImpulse };
    CabImpulseProcessor cabImpulse { StateKeys::cabImpulse };

    // Chain state.
    NoiseGate noiseGate;
    PostEq postEq;
    LevelMeterSource inputMeter;
    LinearRamp inputGain { 1.0 }, outputGain { 1.0 }, muteGain { 1.0 };
    juce::AudioBuffer<double> slotBuffer;
    juce::MidiBuffer noMidi;
    int maxBlockSize = 0;
    std::atomic<bool> outputMuted { false };

    Karvo::Tuner::Processor tuner;
    Karvo::Tuner::Processor* tunerInUse = &tuner;
    bool ownsTunerThread = true;

    // Parameters and latency.
    RigParameterCache cache;
    std::array<std::atomic<float>*, 19> rawParameters {};
    std::atomic<bool> parametersSynced { false };
    std::atomic<bool> parameterSyncSuppressed { false };
    std::atomic<bool> parameterListenerMuted { false };
    std::atomic<int> totalLatencySamples { 0 };
    std::atomic<bool> pdcDirty { false };
    std::atomic<bool> latencySuspended { false };
    std::atomic<juce::uint32> lastPdcChangeMs { 0 };
    std::function<juce::uint32()> quietTimeClock;
    std::atomic<bool> engineLatencyRefreshPending { false };
    // Serialises the compensation pushes and the latency computations of the message
    // thread and the loader threads. Never taken on the audio thread.
    juce::CriticalSection latencyLock;

    // Per slot (amp, pedal, cab).
    std::array<std::atomic<bool>, 3> reloadPending {};
    std::array<std::atomic<bool>, 3> usesLiteParameter {};
    std::array<std::atomic<bool>, 3> autoPdcEstimatePending {};
    // amp, pedal and cab models, then pedal and cab impulse responses.
    std::array<std::atomic<bool>, 5> restoredFromState {};
    std::atomic<bool> impulseRestoreFailed { false };

    juce::CriticalSection modelRecordLock;
    std::array<ModelRecord, 3> modelRecords;
    // The records of the loads the last release cut short, for the next prepare; guarded
    // by modelRecordLock.
    std::array<std::optional<ModelRecord>, 3> loadsCutShort;

    // What getCurrentModel hands out: message-thread copies of the engines' name and
    // bytes, so that the references stay put while a loader thread installs a model.
    std::array<juce::String, 3> shownModelNames;
    std::array<juce::MemoryBlock, 3> shownModelData;

    juce::ListenerList<ModelListener> ampModelListeners, pedalModelListeners, cabModelListeners;
    juce::ListenerList<ImpulseListener> pedalImpulseListeners, cabImpulseListeners;
    std::array<std::unique_ptr<juce::FileChooser>, 3> fileChoosers;

    // The slots' parts by slot; declared after every part they name.
    const std::array<ModelSlotParts, 3> modelSlots { {
        { *this, ampEngine, ampModelLoader, ampModelListeners, ParameterIds::ampPdcOffset, cache.ampPdcOffset },
        { pedalModelAccess, pedalEngine, pedalModelLoader, pedalModelListeners, ParameterIds::pedalPdcOffset, cache.pedalPdcOffset },
        { cabModelAccess, cabEngine, cabModelLoader, cabModelListeners, ParameterIds::cabPdcOffset, cache.cabPdcOffset },
    } };
    const std::array<ImpulseSlotParts, 2> impulseSlots { {
        { pedalImpulseAccess, pedalImpulse, pedalImpulseListeners },
        { *this, cabImpulse, cabImpulseListeners },
    } };

    juce::CriticalSection testSeamLock;
    std::array<std::function<void()>, 3> modelBuiltForTesting;

    // Taken once in the constructor: copies are made on any thread.
    juce::WeakReference<Processor> selfReference;

    // Requests of this rig's asynchronous update from the parameter listener, which may run
    // on the audio thread.
    PolledAsyncTrigger parameterUpdateTrigger { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Processor)
    JUCE_DECLARE_NON_COPYABLE (Processor)
};

} // namespace Karvo::Pelorin
