#include "Processor.h"

#include "ParameterIds.h"

#include "loader/ModelLoader.h"
#include "loader/SlotLatency.h"

namespace Karvo::Pelorin
{

const std::array<juce::String, 15>& Processor::parameterIdList()
{
    namespace ids = ParameterIds;
    static const std::array<juce::String, 15> list {
        ids::gate, ids::in, ids::mix, ids::namGain, ids::pedalGain, ids::pedalMix, ids::power, ids::pedalBypass,
        ids::namBypass, ids::irBypass, ids::out, ids::irGain, ids::postEqLow, ids::postEqMid, ids::postEqHigh
    };
    return list;
}

Processor::Processor (juce::AudioProcessorValueTreeState& parameterTree)
    : RigAmpModelAccess (*this, amp),
      RigCabImpulseAccess (*this, cab),
      parameters (parameterTree)
{
    selfReference = this;

    for (int index = 0; index < RigParameterCache::numParameters; ++index)
        rawParameters[(size_t) index] = parameters.getRawParameterValue (RigParameterCache::identifierAt (index));

    for (auto slot : { amp, pedal, cab })
        installEngineCallback (slot);

    for (auto slot : { amp, pedal, cab })
        installLoaderCallbacks (slot);

    parameters.addParameterListener (ParameterIds::lite, this);
    parameters.addParameterListener (ParameterIds::pedalPdcOffset, this);
    parameters.addParameterListener (ParameterIds::ampPdcOffset, this);
    parameters.addParameterListener (ParameterIds::cabPdcOffset, this);

    for (const auto& id : parameterIdList())
        parameters.addParameterListener (id, this);
}

Processor::~Processor()
{
    stopTimer();
    parameterUpdateTrigger.stop();
    cancelPendingUpdate();

    for (const auto& id : parameterIdList())
        parameters.removeParameterListener (id, this);

    parameters.removeParameterListener (ParameterIds::cabPdcOffset, this);
    parameters.removeParameterListener (ParameterIds::ampPdcOffset, this);
    parameters.removeParameterListener (ParameterIds::pedalPdcOffset, this);
    parameters.removeParameterListener (ParameterIds::lite, this);

    // Calls already posted to the message thread find no rig from here on.
    masterReference.clear();

    // The loader threads and the engines' threads call back into members that are about
    // to go: stop the loaders (their callbacks go with them) and shut the engines' gate.
    cabModelLoader.stopLoading();
    pedalModelLoader.stopLoading();
    ampModelLoader.stopLoading();

    {
        const juce::ScopedWriteLock gate (callbackGate);
        callbacksOpen = false;
    }

    for (auto& chooser : fileChoosers)
        chooser.reset();
}

void Processor::useTunerOf (Processor& owner) noexcept
{
    tunerInUse = &owner.tuner;
    ownsTunerThread = false;
}

double Processor::getSlotLoadPercent (ModelSlot slot) const
{
    return engineFor (slot).loadMeasurer.getLoadAsPercentage();
}

//==============================================================================
void Processor::installEngineCallback (ModelSlot slot)
{
    engineFor (slot).onStateChanged = [this, slot] (bool latencyChanged) {
        const juce::ScopedReadLock gate (callbackGate);

        if (callbacksOpen)
            engineStateChanged (slot, latencyChanged);
    };
}

void Processor::installLoaderCallbacks (ModelSlot slot)
{
    auto& loader = loaderFor (slot);
    // A model file is never read far past the size the loader accepts.
    loader.setLargestFileBytes (Karvo::NeuralAmpLoader::maxModelTextBytes);
    loader.setLoadFunction ([this, slot] (const ModelLoader::LoadedFile& file) { return buildModel (slot, file); });
    loader.setCompletionFunction ([this, slot] (ModelLoader::LoadedFile&& file,
                                                std::unique_ptr<Karvo::NeuralAmpLoader::ResamplingNamDSP> model) {
        completeModelLoad (slot, std::move (file), std::move (model));
    });
    loader.setBusyFunction ([this, slot] (bool busy) { loaderBusyChanged (slot, busy); });
}

void Processor::engineStateChanged (ModelSlot slot, bool latencyChanged)
{
    // The engine calls this under its own locks, on whichever thread changed it (the
    // message thread included): everything that takes a lock is done later, in a call
    // posted to the message thread.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        juce::MessageManager::callAsync ([weak = selfReference, slot, latencyChanged] {
            if (auto* rig = weak.get())
                rig->handleEngineChange (slot, latencyChanged);
        });
        return;
    }

    handleEngineChange (slot, latencyChanged);
}

void Processor::handleEngineChange (ModelSlot slot, bool latencyChanged)
{
    auto& engine = engineFor (slot);
    const int index = indexOf (slot);

    // A restored model asks for its latency as the slot's offset once it has been built.
    if (autoPdcEstimatePending[(size_t) index].load() && ! engine.loading.load())
    {
        if (autoPdcEstimatePending[(size_t) index].exchange (false) && engine.hasModel.load())
        {
            const int latency = engine.getLatencySamples();

            if (latency >= 0)
                setPdcOffsetSamplesAsync (slot, latency);
        }
    }

    // A model installed by the engine itself (a restore) may bring another latency: the
    // slot's compensation and the total follow.
    engineLatencyRefreshPending.store (true);
    triggerAsyncUpdate();

    deliverModelNotification (slot, latencyChanged);
}

void Processor::fillRecordFromRequest (ModelSlot slot, const ModelLoader::LoadedFile& file)
{
    if (file.data.isEmpty())
        return;

    const juce::ScopedLock lock (modelRecordLock);
    auto& record = modelRecords[(size_t) indexOf (slot)];

    if (! record.fileExists || ! record.data.isEmpty() || &record.data == &file.data)
        return;

    const bool sameFile = record.file.existsAsFile() && record.file == file.file;

    if (sameFile || record.name == file.name)
        record.data = juce::MemoryBlock (file.data);
}

std::unique_ptr<Karvo::NeuralAmpLoader::ResamplingNamDSP> Processor::buildModel (ModelSlot slot,
                                                                                const ModelLoader::LoadedFile& file)
{
    fillRecordFromRequest (slot, file);

    auto& loader = loaderFor (slot);
    const auto requestGeneration = file.generation;
    const auto shouldCancel = [&loader, requestGeneration] { return ! loader.isCurrent (requestGeneration); };
    auto model = Karvo::NeuralAmpLoader::loadResamplingNamDSP (engineFor (slot), file.data, shouldCancel, file.slimmableSize);

    std::function<void()> builtForTesting;
    {
        const juce::ScopedLock lock (testSeamLock);
        builtForTesting = modelBuiltForTesting[(size_t) indexOf (slot)];
    }

    if (builtForTesting && model != nullptr)
        builtForTesting();

    return model;
}

void Processor::completeModelLoad (ModelSlot slot, ModelLoader::LoadedFile&& file,
                                   std::unique_ptr<Karvo::NeuralAmpLoader::ResamplingNamDSP> model)
{
    auto& engine = engineFor (slot);
    const int index = indexOf (slot);

    const int ampLatencyBefore = engine.getLatencySamples();
    const bool built = model != nullptr;
    engine.acceptLoadedModel (file.data, file.name, model, file.slimmableSize);
    model.reset();

    // The offset the model asks for, as the engine measures the model it now plays (one
    // built before the host prepared again is prepared for the new settings as it is
    // installed), limited to what the offset parameter holds; none counts as 0.
    const int estimate = built ? juce::jlimit (0, maximumPdcOffsetSamples, engine.getLatencySamples()) : 0;

    clearModelRecord (slot);
    setPdcOffsetSamples (slot, estimate);

    if (usesLiteParameter[(size_t) index].load())
    {
        const bool loadedSmall = file.slimmableSize >= 0.0 && file.slimmableSize <= 0.5;

        if (loadedSmall != liteAsksForSmall())
        {
            reloadPending[(size_t) index].store (true);
            triggerAsyncUpdate();
        }
    }

    notifyModelListeners (slot, slot == amp && engine.getLatencySamples() != ampLatencyBefore);
}

void Processor::loaderBusyChanged (ModelSlot slot, bool busy)
{
    if (! busy && loaderFor (slot).lastRequestFailed())
        clearModelRecord (slot);

    notifyModelListeners (slot, false);
}

} // namespace Karvo::Pelorin
