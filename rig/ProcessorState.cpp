// The rig's part of the plug-in state: one child per model slot that holds a model (its
// engine tree as binary "data"), the impulse processors' own children and the tuner's
// reference pitch. Parameters are saved by the plug-in with its parameter tree.

#include "Processor.h"

#include "EngineStateTree.h"
#include "StateKeys.h"

namespace Karvo::Pelorin
{
namespace
{

const juce::Identifier pluginStateType (StateKeys::pluginState);
const juce::Identifier tunerType (Karvo::Tuner::Processor::stateType);
const juce::Identifier referenceProperty (Karvo::Tuner::Processor::referenceProperty);
const juce::Identifier modelDataRefused (StateKeys::modelDataRefused);

const juce::Identifier& childTypeOf (Processor::ModelSlot slot)
{
    static const juce::Identifier ampType (StateKeys::ampModel);
    static const juce::Identifier pedalType (StateKeys::pedalModel);
    static const juce::Identifier cabType (StateKeys::cabModel);
    return slot == Processor::pedal ? pedalType : (slot == Processor::cab ? cabType : ampType);
}

} // namespace

void Processor::getState (juce::ValueTree& parent)
{
    const double liteSize = liteAsksForSmall() ? 0.0 : 1.0;

    for (auto slot : { amp, pedal, cab })
    {
        const auto index = (size_t) indexOf (slot);
        // Copy-constructed under the lock (JUCE's copy assignment of an empty block hands
        // null pointers to memcpy).
        const ModelRecord record = [this, index] {
            const juce::ScopedLock lock (modelRecordLock);
            return modelRecords[index];
        }();

        juce::MemoryBlock bytes;

        if (record.fileExists && ! record.data.isEmpty())
        {
            bytes = EngineStateTree::writeEngineState (record.data, record.name, record.usesLiteParameter,
                                                       record.slimmableSize);
        }
        else
        {
            juce::MemoryBlock engineState;
            engineFor (slot).getState (engineState);

            if (! engineState.isEmpty())
            {
                const bool usesLite = usesLiteParameter[index].load();
                bytes = EngineStateTree::augmentEngineState (engineState.getData(), engineState.getSize(), usesLite,
                                                             usesLite ? liteSize : 1.0);
            }
        }

        if (! bytes.isEmpty())
        {
            juce::ValueTree child (childTypeOf (slot));
            child.setProperty (EngineStateTree::dataProperty, juce::var (bytes), nullptr);
            parent.appendChild (child, nullptr);
        }
    }

    pedalImpulse.writeState (parent);
    cabImpulse.writeState (parent);

    juce::ValueTree tunerState (tunerType);
    tunerState.setProperty (referenceProperty, tunerInUse->getReferenceHz(), nullptr);
    parent.appendChild (tunerState, nullptr);
}

bool Processor::hasFileLoadWithoutBytes() const
{
    const juce::ScopedLock lock (modelRecordLock);

    for (const auto& record : modelRecords)
        if (record.fileExists && record.data.isEmpty())
            return true;

    return false;
}

void Processor::setState (const juce::ValueTree& state, bool applyImmediately, bool restoreTuner)
{
    impulseRestoreFailed.store (false);

    for (auto& flag : restoredFromState)
        flag.store (false);

    const bool fullRestore = state.isValid() && state.hasType (pluginStateType);

    if (fullRestore)
        resetLoaders();

    for (auto slot : { pedal, cab })
    {
        auto& impulse = impulseFor (slot);
        const juce::Identifier type (slot == pedal ? StateKeys::pedalImpulse : StateKeys::cabImpulse);
        const auto flag = (size_t) (slot == pedal ? pedalImpulseFlag : cabImpulseFlag);

        if (const auto child = state.isValid() ? state.getChildWithName (type) : juce::ValueTree(); child.isValid())
        {
            // The impulse processor takes the bytes as its response before it decodes them,
            // so a response that cannot be decoded would take the previous one with it; a
            // partial restore must keep that one, so it checks first.
            const auto* data = child.getProperty ("data").getBinaryData();
            const bool worthReading = fullRestore || (data != nullptr && impulse.canDecodeData (*data).success);

            if (worthReading && impulse.readState (state, applyImmediately))
            {
                restoredFromState[flag].store (true);
            }
            else if (fullRestore)
            {
                impulseRestoreFailed.store (true);
                impulse.clearImpulseResponse();
            }
        }
        else if (fullRestore)
        {
            impulse.clearImpulseResponse();
        }
    }

    if (restoreTuner)
        tunerInUse->readState (state);

    notifyImpulseListeners (pedal);
    notifyImpulseListeners (cab);

    const bool liteSmall = liteAsksForSmall();

    for (auto slot : { amp, pedal, cab })
    {
        const auto index = (size_t) indexOf (slot);
        const auto child = state.isValid() ? state.getChildWithName (childTypeOf (slot)) : juce::ValueTree();
        const auto* data = child.isValid() ? child.getProperty (EngineStateTree::dataProperty).getBinaryData() : nullptr;
        // The state's reader found data too large to be any model and left it unread: the
        // slot fails as a model that does not load, and keeps nothing of it.
        const bool refused = child.isValid() && child.hasProperty (modelDataRefused);

        if (! refused && (data == nullptr || ! EngineStateTree::stateHasModelData (data->getData(), data->getSize())))
        {
            if (fullRestore)
                clearModel (slot);

            continue;
        }

        const bool usesLite = ! refused && EngineStateTree::readUsesLiteParameter (data->getData(), data->getSize());
        autoPdcEstimatePending[index].store (! refused && EngineStateTree::readAutoPdcEstimate (data->getData(), data->getSize()));

        auto& engine = engineFor (slot);
        const int totalBefore = totalLatencySamples.load();
        const int ampLatencyBefore = slot == amp ? engine.getLatencySamples() : 0;

        usesLiteParameter[index].store (usesLite);
        restoredFromState[index].store (true);
        forgetLoadCutShort (slot);

        if (refused)
        {
            engine.refuseModelData();
        }
        else
        {
            const double size = usesLite ? (liteSmall ? 0.0 : 1.0) : -1.0;
            auto augmented = EngineStateTree::augmentEngineState (data->getData(), data->getSize(), usesLite, size);
            const auto& bytes = augmented.isEmpty() ? *data : augmented;
            engine.setState (bytes.getData(), static_cast<int> (bytes.getSize()), applyImmediately);
        }

        if (usesLite)
        {
            double storedSize;
            {
                const juce::ScopedLock lock (engine.lock);
                storedSize = engine.slimmableSize;
            }

            const bool storedSmall = storedSize >= 0.0 && storedSize <= 0.5;

            if (storedSmall != liteSmall)
            {
                reloadPending[index].store (true);
                triggerAsyncUpdate();
            }
        }

        if (slot == amp)
        {
            {
                // The restored model's latency is the slot's compensation from now on.
                const juce::ScopedLock lock (latencyLock);
                applyEngineCompensation();
            }

            storeAndReportTotal (totalBefore);
            notifyModelListeners (slot, engine.getLatencySamples() != ampLatencyBefore);
        }
        else
        {
            notifyModelListeners (slot, false);
        }
    }
}

} // namespace Karvo::Pelorin
