// Construction, the host-facing properties, the callbacks installed on the rigs and the
// adapters, the withdrawal of an armed cross-fade, and destruction.

#include "PluginProcessor.h"

#include "rig/ParameterIds.h"
#include "rig/ParameterLayout.h"
#include "rig/PluginIdentity.h"

namespace
{

using Karvo::Pelorin::CabImpulseAccess;
using Karvo::Pelorin::Trellis::RealtimeGraphExecutor;

// The layout takes over ownership of the parameters, so the entries are moved out of the local
// list instead of copied.
juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout()
{
    auto list = Karvo::Pelorin::createParameterLayout();
    return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
}

// Gives both the physical and the logical core count to the executor's own rule for the number of
// workers. Only the default constructor uses this; the other one takes any configuration.
RealtimeGraphExecutor::Configuration machineExecutorConfiguration()
{
    return { RealtimeGraphExecutor::configuredWorkerCountFor (juce::SystemStats::getNumPhysicalCpus(),
                                                              juce::SystemStats::getNumCpus()),
             RealtimeGraphExecutor::startRealtimeThread };
}

// The facet of a rig that an impulse adapter addresses: 0 the pedal, 1 the cab response.
CabImpulseAccess& impulseFacet (PluginProcessor::Rig& rig, int adapterIndex)
{
    // Any index other than 0 selects the cab, so callers must keep to 0 and 1.
    return adapterIndex == 0 ? rig.getPedalImpulseAccess() : rig.getCabImpulseAccess();
}

} // namespace

// Destroying the mutation also frees what its lambda captured, which can be a whole model or
// impulse response held as a MemoryBlock.
void PluginProcessor::FreeAssetRequest::clear()
{
    mutation = nullptr;
    state = juce::ValueTree();
}

PluginProcessor::BusesProperties PluginProcessor::makeBusesProperties()
{
    // The standalone application plays through a stereo device; a host gets mono.
    const auto output = juce::JUCEApplicationBase::isStandaloneApp() ? juce::AudioChannelSet::stereo()
                                                                     : juce::AudioChannelSet::mono();
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::mono(), true)
        .withOutput ("Output", output, true);
}

PluginProcessor::PluginProcessor()
    : PluginProcessor (machineExecutorConfiguration())
{
}

// Both rigs are built on the one parameter tree, so parameters must be declared before them in the
// class: members are initialised in declaration order, not in the order of this list.
PluginProcessor::PluginProcessor (ExecutorConfiguration executorConfiguration)
    : juce::AudioProcessor (makeBusesProperties()),
      parameters (*this, nullptr, Karvo::Pelorin::StateKeys::parameters, makeParameterLayout()),
      rigA (parameters),
      rigB (parameters),
      graphExecutor (std::move (executorConfiguration))
{
    // Both rigs report to the same handler, which is not told which one called and goes by the
    // transition state instead.
    rigA.onLatencyChanged = [this] (int latency) { handleRigLatencyChanged (latency); };

    // Rig B feeds rig A's tuner and never starts or stops one of its own.
    rigB.useTunerOf (rigA);
    rigB.onLatencyChanged = [this] (int latency) { handleRigLatencyChanged (latency); };

    publishRig (0);
    installAccessHandlers();

    rigA.onLiteChanged = [this] { handleLiteChanged(); };
    rigB.onLiteChanged = [this] { handleLiteChanged(); };
}

PluginProcessor::~PluginProcessor()
{
    // The timer, the lite trigger and the async update are stopped before any data is dropped, so
    // that their callbacks do not run on a processor that is being taken apart.
    stopTimer();
    liteChangeTrigger.stop();
    cancelPendingUpdate();

    {
        const juce::ScopedLock lock (restoreLock);
        deferredRestoreState = juce::ValueTree();
    }

    // The scope above has already released restoreLock, so the two locks are not held together
    // here and no lock order arises between them.
    const juce::ScopedLock lock (incomingRequestLock);
    incomingRequest.clear();
}

//==============================================================================
void PluginProcessor::installAccessHandlers()
{
    // The handlers do not touch a rig themselves. Each queues a function that takes the rig as an
    // argument, so the queue decides which rig it runs on. Slot, file, data, name and size are
    // captured by value because the function may run after the handler's arguments are gone.
    for (auto slot : { Rig::amp, Rig::pedal, Rig::cab })
    {
        auto& adapter = getModelAccess (slot);

        // Capturing adapter by reference binds to the processor's own member, not to the loop's
        // local name, so the handlers can use it after the loop has ended.
        adapter.setHandlers (
            [this, slot, &adapter] (const juce::File& file, double size) {
                // Marked before queuing, so there is no moment at which the request is queued and
                // the adapter does not yet show it as pending.
                adapter.setTransitionPending (true);
                queueFreeAssetMutation ([slot, file, size] (Rig& rig) {
                    rig.getModelAccess (slot).loadModelFile (file, size);
                    // True says only that the load was asked for; unlike the impulse handlers
                    // below, no result of the load is looked at here.
                    return true;
                });
            },
            [this, slot, &adapter] (const juce::MemoryBlock& data, const juce::String& name, double size) {
                adapter.setTransitionPending (true);
                queueFreeAssetMutation ([slot, data, name, size] (Rig& rig) {
                    rig.getModelAccess (slot).loadModelData (data, name, size);
                    return true;
                });
            },
            [this, slot, &adapter] {
                adapter.setTransitionPending (true);
                queueFreeAssetMutation ([slot] (Rig& rig) {
                    rig.getModelAccess (slot).clearModel();
                    return true;
                });
            },
            [this, slot, &adapter] (double size) {
                adapter.setTransitionPending (true);
                queueFreeAssetMutation ([slot, size] (Rig& rig) {
                    rig.getModelAccess (slot).reloadModelWithSize (size);
                    return true;
                });
            });
    }

    for (int index = 0; index < 2; ++index)
    {
        impulseAccesses[(size_t) index].setHandlers (
            // The check runs against the playing rig, so a file that cannot be loaded is
            // refused at once with its message, and nothing is queued.
            [this, index] (const juce::File& file) {
                auto result = impulseFacet (activeRig(), index).checkImpulseResponseFile (file);

                if (result.success)
                    queueFreeAssetMutation ([index, file] (Rig& rig) {
                        // The load runs later than the check and can still fail, for instance when
                        // the file has gone in between, so its own success is passed to the queue.
                        return impulseFacet (rig, index).loadImpulseResponseFile (file).success;
                    });

                return result;
            },
            [this, index] (const juce::MemoryBlock& data, const juce::String& name, const juce::File& sourceFile) {
                // Only the data is checked; name and sourceFile just travel with it to the queued
                // load.
                auto result = impulseFacet (activeRig(), index).checkImpulseResponseData (data);

                if (result.success)
                    queueFreeAssetMutation ([index, data, name, sourceFile] (Rig& rig) {
                        return impulseFacet (rig, index).loadImpulseResponseData (data, name, sourceFile).success;
                    });

                return result;
            },
            [this, index] {
                queueFreeAssetMutation ([index] (Rig& rig) {
                    impulseFacet (rig, index).clearImpulseResponse();
                    return true;
                });
            });
    }
}

void PluginProcessor::handleRigLatencyChanged (int latencySamples)
{
    // During a transition the host keeps the playing rig's latency; the finish reports the
    // new rig's.
    if (transitionActive.load() || crossfadeRunning.load() || crossfader.isActive())
        return;

    // The value is stored before the flag and the trigger comes last, so the callback on the
    // message thread finds both. Triggers that arrive before it runs merge into one, and the
    // latest latency stands.
    reportedLatencySamples.store (latencySamples);
    latencyUpdatePending.store (true);
    triggerAsyncUpdate();
}

void PluginProcessor::handleLiteChanged()
{
    // May run on the audio thread (host automation): only flags.
    liteReloadPending.store (true);
    // Requested after the flag is up, so whatever answers the request already finds it set.
    liteChangeTrigger.request();
}

//==============================================================================
const juce::String PluginProcessor::getName() const
{
    return Karvo::Pelorin::PluginIdentity::get().productName;
}

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    return parameters.getParameter (Karvo::Pelorin::ParameterIds::power);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainInputChannelSet() != juce::AudioChannelSet::mono())
        return false;

    const auto output = layouts.getMainOutputChannelSet();

    if (output == juce::AudioChannelSet::mono())
        return true;

    // Stereo output passes only in the standalone application, in line with the default buses; in
    // a host, mono in with stereo out is refused.
    return wrapperType == wrapperType_Standalone && output == juce::AudioChannelSet::stereo();
}

void PluginProcessor::audioWorkgroupContextChanged (const Karvo::Pelorin::Trellis::AudioWorkgroup& workgroup)
{
    // An empty workgroup is passed on like any other, so the executor also learns when there is
    // none.
    graphExecutor.setWorkgroup (workgroup);
}

Karvo::Pelorin::SwitchableModelAccess& PluginProcessor::getModelAccess (Rig::ModelSlot slot) noexcept
{
    // The order is amp 0, pedal 1, cab 2, unlike impulseAccesses, where the pedal is 0 and the cab
    // 1. The default covers the amp and gives any other value a valid reference too.
    switch (slot)
    {
        case Rig::pedal: return modelAccesses[1];
        case Rig::cab: return modelAccesses[2];
        default: return modelAccesses[0];
    }
}

//==============================================================================
bool PluginProcessor::cancelAssetTransition()
{
    // False means that nothing was withdrawn and any running fade goes on; true means that the
    // source rig keeps playing and the transition is over.
    if (! crossfadeRunning.load())
        return false;

    // Withdraws only a fade that has produced no faded sample and that the audio thread is
    // not inside; everything it played so far was the source rig.
    if (! crossfader.cancel())
        return false;

    auto& active = activeRig();
    // With two rigs, 1 - index is the other one: 0 gives 1 and 1 gives 0. The active index itself
    // is not changed by a withdrawal.
    auto& other = rigAt (1 - activeRigIndex.load());

    other.cancelPendingPdcChange();

    // The other rig is kept for a later transition, so it is brought back in step with the
    // parameters, but only if it has fallen behind.
    if (! other.areParametersSynced())
        syncRig (other);

    other.setLatencySuspended (true);
    active.setLatencySuspended (true);
    active.stopTimer();

    // The index is the same as before, so this publishes the source rig again and not the one that
    // was to fade in.
    publishRig (activeRigIndex.load());

    // Comes after the rigs are settled: while the transition flags are still up,
    // handleRigLatencyChanged drops any latency callback that the steps above raise.
    endTransition();
    return true;
}
