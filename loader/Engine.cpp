/*
 * Runs one amp-model slot: it takes model bytes or a finished model, gets it into the hand-over
 * the audio thread plays from, and keeps the dry signal's delay matched to the model's latency.
 * Loads, installs, refusals, cancels and releases first take a number through beginRequest, and
 * work that carries an older number drops out at the tests along the way. Bytes are built on the
 * preparation thread or on the calling thread; both ways, and models built elsewhere, meet in
 * publishPreparedModel, which stores the slot's fields and then queues a swap or installs
 * directly. The swap's steps come back through observe, which sets the status flags and refreshes
 * the latency that processLatencyDelay ramps to.
 */
#include "Engine.h"

#include "DecibelGain.h"
#include "DelayLineBlock.h"
#include "ModelLoader.h"
#include "SlotLatency.h"
#include "ValueTreeStreamCheck.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Karvo::NeuralAmpLoader
{
namespace
{
const juce::Identifier stateType ("extdsp_NeuralAmpLoader");
// Part of the saved format, like the property names below: setState ignores a block whose model
// child or data property it can't find under these names, so renaming either loses models saved
// earlier.
const juce::Identifier modelType ("Model");
const juce::Identifier nameProperty ("name");
const juce::Identifier dataProperty ("data");
const juce::Identifier sizeProperty ("slimmableSize");
constexpr double rampSeconds = 0.02;

// Equal within the smallest normal double, or within epsilon of the larger magnitude.
bool delaysEqual (double a, double b) noexcept
{
    const double difference = std::abs (a - b);
    return difference <= std::numeric_limits<double>::min()
           || difference <= std::numeric_limits<double>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace

Engine::Engine()
{
    preparation.setLargestFileBytes (maxModelTextBytes);
    // Two counters are in play: file.generation is the coordinator's own number and feeds the
    // cancel test here, while file.ownerGeneration in the completion below is the engine's request
    // number.
    preparation.setLoadFunction ([this] (const Preparation::LoadedFile& file) {
        const auto requestGeneration = file.generation;
        return loadResamplingNamDSP (
            *this, file.data, [this, requestGeneration] { return ! preparation.isCurrent (requestGeneration); },
            file.slimmableSize);
    });

    preparation.setCompletionFunction ([this] (Preparation::LoadedFile&& file, std::unique_ptr<ResamplingNamDSP> model) {
        // Only an early way out, taken without `lock`; publishPreparedModel repeats the test under
        // it before it writes anything.
        if (file.ownerGeneration != generation.load())
            return; // the model dies here, on the preparation thread

        publishPreparedModel (file.data, file.name, std::move (model), file.slimmableSize, file.ownerGeneration, false);
    });

    preparation.setBusyFunction ([this] (bool busy) { preparationBusyChanged (busy); });
}

Engine::~Engine()
{
    // Comes first because the load and completion functions capture this engine and must not run
    // while it is being taken apart.
    preparation.stopLoading();

    // Makes every swap still running stale; once objectLock has been held, no observer is
    // inside the engine any more, and none will enter it.
    beginRequest();
    const juce::ScopedLock objectScope (audioObject.getObjectLock());
}

void Engine::prepareToPlay (double sampleRate, int blockSize)
{
    // Stored before anything is rebuilt, since the model loader reads both values for the models
    // it builds.
    hostSampleRate.store (sampleRate);
    hostBlockSize.store (blockSize);
    loadMeasurer.reset (sampleRate, blockSize);

    if (stereoScratch.getNumChannels() != 2 || stereoScratch.getNumSamples() != blockSize)
        stereoScratch.setSize (2, blockSize);

    if (quadScratch.getNumChannels() != 4 || quadScratch.getNumSamples() != blockSize)
        quadScratch.setSize (4, blockSize);

    audioObject.prepare (sampleRate, blockSize);

    // Has to follow audioObject.prepare: the latency and the capacity are read from the current
    // model, which has just been prepared for this host rate.
    const int capacity = refreshLatencyFields();
    latencyDelay.prepare (sampleRate, blockSize, capacity);
    delayTargetSamples.store (appliedLatencySamples.load());

    audioObject.fallbackProcessor = [] (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) {
        if (! buffer.hasBeenCleared())
            buffer.clear();
    };

    // At 48000 Hz this is 960 steps. JUCE's reset also makes each ramp jump to its present target,
    // so no fade carries over from before the prepare.
    const int rampSteps = static_cast<int> (std::floor (sampleRate * rampSeconds));
    blendRamp.reset (rampSteps);
    flagRamp.reset (rampSteps);
    mixRamp.reset (rampSteps);
    gainRamp.reset (rampSteps);
    delayRamp.reset (rampSteps);
    delayRamp.setCurrentAndTargetValue (appliedLatencySamples.load());

    // The load a release cut short is not lost: it runs again, in the background, for the
    // settings prepared now.
    if (loadInterruptedByRelease.exchange (false))
    {
        // Copied out under `lock` and loaded after it is released: loadModelData assigns
        // modelData, so it must not be handed a reference to it, and it calls the preparation
        // thread, which must not happen with `lock` held.
        juce::MemoryBlock data;
        juce::String name;
        double size = -1.0;

        {
            const juce::ScopedLock scope (lock);
            data = juce::MemoryBlock (modelData);
            name = modelName;
            size = slimmableSize;
        }

        if (! data.isEmpty())
            loadModelData (data, name, false, size);
    }
}

void Engine::releaseResources()
{
    // Tested before the request below makes the load stale. A slot being emptied has hasModel
    // false and needs no rerun, so it isn't marked.
    if (loading.load() && hasModel.load())
        loadInterruptedByRelease.store (true);

    const auto requestGeneration = beginRequest();
    preparation.cancelPending();
    settleGainIfCurrent (requestGeneration);
    audioObject.releaseResources();

    {
        // Whoever held it (a swap's observer, the rig's rendering) has finished.
        const juce::ScopedLock objectScope (audioObject.getObjectLock());
    }

    stereoScratch = juce::AudioBuffer<double>();
    quadScratch = juce::AudioBuffer<double>();
}

void Engine::setMixAndGainImmediately (double mixPercent, double gainDb)
{
    blendRamp.setCurrentAndTargetValue (1.0f);
    flagRamp.setCurrentAndTargetValue (0.0f);
    // 50 % gives 0.5 and 150 % is held at 1.0; on the next line -20 dB gives 0.1 and -100 dB gives
    // 0.
    mixRamp.setCurrentAndTargetValue (juce::jlimit (0.0, 1.0, mixPercent * 0.01));
    gainRamp.setCurrentAndTargetValue (Karvo::Pelorin::gainFromDecibels (gainDb));

    // Ramp and target get the same value, so the next block finds no change to glide to, and the
    // reset keeps audio from before the jump out of the output.
    const int applied = appliedLatencySamples.load();
    delayRamp.setCurrentAndTargetValue (applied);
    delayTargetSamples.store (applied);
    latencyDelay.reset();
}

void Engine::processLatencyDelay (juce::AudioBuffer<double>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels < 1 || numSamples < 1)
        return;

    auto* line = latencyDelay.lineForBlock();

    if (line == nullptr)
        return; // not prepared yet

    // The target may already belong to a newer model while the line is still too short for it.
    // Until a longer line arrives the delay stops at this line's maximum; a later block then sees
    // the higher maximum and ramps on.
    const double maximumDelay = line->getMaximumDelayInSamples();
    const int target = delayTargetSamples.load();
    const double delay = target >= 0 ? std::min (maximumDelay, static_cast<double> (target)) : 0.0;

    // Setting a new target starts a full ramp from the present value, so it is done only when the
    // delay really differs.
    if (! delaysEqual (delay, delayRamp.getTargetValue()))
        delayRamp.setTargetValue (delay);

    // A buffer flagged as cleared can leave here holding older audio from the line, and JUCE's
    // buffer operations skip buffers that still carry the flag.
    buffer.setNotClear();
    const int delayedChannels = std::min (numChannels, GrowingDelayLine::numChannels);
    auto* const* channels = buffer.getArrayOfWritePointers();

    // Settled on a whole delay (the usual case): block copies through the line.
    if (! delayRamp.isSmoothing())
    {
        const double sampleDelay = juce::jlimit (0.0, maximumDelay, delayRamp.getTargetValue());

        for (int channel = 0; channel < delayedChannels; ++channel)
        {
            // A false return has touched neither line nor samples, so the loop below can run the
            // whole channel from its start without pushing anything twice.
            if (Karvo::DelayLineBlock::process (*line, channel, channels[channel], numSamples, sampleDelay))
                continue;

            for (int i = 0; i < numSamples; ++i)
            {
                line->pushSample (channel, channels[channel][i]);
                channels[channel][i] = line->popSample (channel, sampleDelay, true);
            }
        }

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // Drawn once per sample, outside the channel loop, so that both channels get the same
        // delay; drawing it per channel would also run the ramp at double speed.
        const double sampleDelay = juce::jlimit (0.0, maximumDelay, delayRamp.getNextValue());

        for (int channel = 0; channel < delayedChannels; ++channel)
        {
            line->pushSample (channel, channels[channel][i]);
            channels[channel][i] = line->popSample (channel, sampleDelay, true);
        }
    }
}

void Engine::loadModelData (const juce::MemoryBlock& data, const juce::String& name, bool allowSynchronous,
                            double size)
{
    // A newer request supersedes whatever a release cut short.
    loadInterruptedByRelease.store (false);

    std::uint64_t requestGeneration = 0;

    {
        const juce::ScopedLock scope (lock);
        // Copy-constructed: JUCE's copy assignment hands null pointers to memcpy when the
        // block is empty (an emptied slot), which UBSan rejects.
        modelData = juce::MemoryBlock (data);
        modelName = name;
        slimmableSize = size;
        // Taken in the same hold of `lock` as the bytes are stored, so that two racing loads can't
        // leave the bytes of one under the number of the other.
        requestGeneration = beginRequest();
    }

    // A swap of an earlier request may have faded the slot out; the previous model plays
    // on at full gain until this request's own swap.
    settleGainIfCurrent (requestGeneration);

    loadFailed.store (false);
    // Set before the model exists: observe later reads a finished swap with nothing installed as a
    // failure when this is true, and as an emptied slot when it is false.
    hasModel.store (! data.isEmpty());

    bool synchronous = false;

    // Without a message manager the load is built and installed on this thread, whatever
    // allowSynchronous says.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        synchronous = true;
        setLoading (! data.isEmpty());
    }
    else if (! data.isEmpty() && ! allowSynchronous)
    {
        setLoading (true);
    }
    else
    {
        // Reached for empty data too. With audio running, emptying the slot still goes through a
        // swap instead of a direct install.
        synchronous = ! audioObject.isAudioAlive();
        setLoading (! data.isEmpty());
    }

    if (! synchronous && ! data.isEmpty())
    {
        // Stored before the request goes out, because the preparation thread may report a failure
        // at once and preparationBusyChanged compares against this number.
        preparationGeneration.store (requestGeneration);

        if (! preparation.requestLoad (data, name, requestGeneration, size))
            recordFailure(); // the preparation thread is stopping

        return;
    }

    // This thread does the work itself, so a load still waiting on the preparation thread is no
    // longer wanted. The model is then built with no lock held.
    preparation.cancelPending();
    std::unique_ptr<ResamplingNamDSP> model;

    if (! data.isEmpty())
        model = loadResamplingNamDSP (*this, data, {}, size);

    publishPreparedModel (data, name, std::move (model), size, requestGeneration, synchronous);
}

void Engine::refuseModelData()
{
    // A newer request supersedes whatever a release cut short.
    loadInterruptedByRelease.store (false);

    std::uint64_t requestGeneration = 0;

    {
        const juce::ScopedLock scope (lock);
        // The bytes go although the old model plays on, so a state saved from now on holds no
        // model.
        modelData = juce::MemoryBlock();
        modelName = juce::String();
        slimmableSize = -1.0;
        requestGeneration = beginRequest();
    }

    preparation.cancelPending();
    settleGainIfCurrent (requestGeneration);
    recordFailure(); // the previous model plays on
    // recordFailure notifies only when the loading flag changes, and here it may already have been
    // clear.
    notifyStateChanged (false);
}

void Engine::acceptLoadedModel (const juce::MemoryBlock& data, const juce::String& name,
                                std::unique_ptr<ResamplingNamDSP>& model, double size)
{
    // A newer request supersedes whatever a release cut short.
    loadInterruptedByRelease.store (false);

    // Empty data without a model passes on purpose: that pair empties the slot. Bytes without a
    // model return before a number is taken, so a load under way goes on.
    if (! data.isEmpty() && model == nullptr)
        return;

    std::uint64_t requestGeneration = 0;

    {
        const juce::ScopedLock scope (lock);
        requestGeneration = beginRequest();
    }

    preparation.cancelPending();
    // No settleGainIfCurrent is needed before this, as the direct road ends by settling the gain
    // itself.
    publishPreparedModel (data, name, std::move (model), size, requestGeneration, true);
}

void Engine::cancelPendingLoads()
{
    // A newer request supersedes whatever a release cut short.
    loadInterruptedByRelease.store (false);

    std::uint64_t requestGeneration = 0;

    {
        const juce::ScopedLock scope (lock);
        requestGeneration = beginRequest();
    }

    preparation.cancelPending();
    settleGainIfCurrent (requestGeneration);
    // Cleared before setLoading, so that a listener told of the end of loading doesn't read an old
    // failure.
    loadFailed.store (false);
    setLoading (false);
}

void Engine::updateLatencyCompensation()
{
    // The fields, the delay target among them, change before the line grows; processLatencyDelay
    // limits the delay to the line it has in the meantime.
    latencyDelay.growTo (refreshLatencyFields());
}

int Engine::getLatencySamples() const
{
    // Held while the model is used, so that a swap can't replace and destroy it halfway through.
    const juce::ScopedLock objectScope (audioObject.getObjectLock());
    const auto* model = audioObject.getCurrentObject();
    return model != nullptr ? modelLatencyInHostSamples (*model) : -1;
}

void Engine::getState (juce::MemoryBlock& destination) const
{
    juce::ValueTree state (stateType);
    state.setProperty (nameProperty, "Neural Amp Loader", nullptr);

    {
        const juce::ScopedLock scope (lock);

        // An empty slot writes no model child, and setState returns early on such a block, so
        // loading it does not empty a slot that holds a model.
        if (! modelData.isEmpty())
        {
            juce::ValueTree model (modelType);
            model.setProperty (nameProperty, modelName, nullptr);
            model.setProperty (dataProperty, juce::var (modelData), nullptr);
            model.setProperty (sizeProperty, slimmableSize, nullptr);
            state.appendChild (model, nullptr);
        }
    }

    // Appends behind what destination already holds instead of replacing it.
    juce::MemoryOutputStream stream (destination, true);
    state.writeToStream (stream);
}

void Engine::setState (const void* data, int sizeInBytes, bool allowSynchronous)
{
    // Slot states come from projects and presets: JUCE's reader trusts their counts.
    if (data == nullptr || sizeInBytes <= 0
        || ! Karvo::Pelorin::isSafeValueTreeStream (data, static_cast<std::size_t> (sizeInBytes)))
        return;

    const auto state = juce::ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));

    if (! state.isValid())
        return;

    const auto model = state.getChildWithName (modelType);

    if (! model.isValid())
        return;

    const auto& bytes = model.getProperty (dataProperty);

    if (! bytes.isBinaryData())
        return;

    // A block without the size property loads the full model, which is what -1.0 requests.
    const double size = model.hasProperty (sizeProperty) ? static_cast<double> (model.getProperty (sizeProperty)) : -1.0;
    loadModelData (*bytes.getBinaryData(), model.getProperty (nameProperty).toString(), allowSynchronous, size);
}

void Engine::publishPreparedModel (const juce::MemoryBlock& data, const juce::String& name,
                                   std::unique_ptr<ResamplingNamDSP> model, double size,
                                   std::uint64_t requestGeneration, bool installDirectly)
{
    {
        // Loads, refusals, installs and cancels take their numbers under `lock`, so none of them
        // can slip in between the test and the writes below. releaseResources does not take it,
        // which is one reason the builder tests the number again.
        const juce::ScopedLock scope (lock);

        if (requestGeneration != generation.load())
            return;

        if (! data.isEmpty() && model == nullptr)
        {
            recordFailure(); // the previous model plays on
            notifyStateChanged (false);
            return;
        }

        // Skipped when the caller passed the slot's own block, which already holds the bytes. On
        // the acceptLoadedModel road this is the first time they are stored.
        if (&data != &modelData)
            modelData = juce::MemoryBlock (data);

        modelName = name;
        slimmableSize = size;
        loadFailed.store (false);
        hasModel.store (! data.isEmpty() && model != nullptr);
        setLoading (hasModel.load());
    }

    // A model built for host settings that a prepare has replaced since is prepared again
    // for the current ones as it is installed.
    const auto preparedIn = model != nullptr ? model->hostPreparation : audioObject.currentPreparation();

    // Shared by the copies of the builder; handed out once, and only to the current request.
    auto sharedModel = std::make_shared<std::unique_ptr<ResamplingNamDSP>> (std::move (model));

    // std::function needs a copyable callable and a unique_ptr can't be copied, hence the shared
    // holder. If the request has gone stale the model stays in the holder and dies with its last
    // copy.
    HandOver::Builder builder = [this, requestGeneration, sharedModel]() -> std::unique_ptr<ResamplingNamDSP> {
        if (generation.load() != requestGeneration)
            return nullptr;

        return std::move (*sharedModel);
    };

    HandOver::Observer observer = [this, requestGeneration] (const UpdateState& state, const ResamplingNamDSP* installed) {
        if (generation.load() == requestGeneration)
            observe (state, installed);
    };

    HandOver::RequestTest stillWanted = [this, requestGeneration] { return generation.load() == requestGeneration; };

    // A queued swap returns at once; its steps reach observe later, from an updater thread.
    if (! installDirectly)
    {
        audioObject.update (std::move (builder), std::move (observer), std::move (stillWanted));
        return;
    }

    // The direct road reports the same steps as a swap, under objectLock like a swap does.
    const auto& objectLock = audioObject.getObjectLock();

    {
        const juce::ScopedLock objectScope (objectLock);
        observer (UpdateState::started, audioObject.getCurrentObject());
    }

    // builder() gives null when the request is stale, and stillWanted keeps that null from
    // replacing a newer model. objectLock is free between the two observer blocks, so a newer
    // request may arrive here; each later step therefore tests the number again.
    audioObject.setObject (builder(), 0, stillWanted, preparedIn);

    const juce::ScopedLock objectScope (objectLock);
    observer (UpdateState::installed, audioObject.getCurrentObject());
    observer (UpdateState::finished, audioObject.getCurrentObject());

    // A direct install has no fade-in, so a slot that an earlier swap had faded out would
    // otherwise stay quiet.
    if (stillWanted())
        audioObject.settleGain();
}

// Turns the steps of the current request's swap into flags. It runs with objectLock held, so
// nothing called from here may take `lock`; the latency refresh takes objectLock again, which
// JUCE's re-entrant CriticalSection allows.
void Engine::observe (UpdateState state, const ResamplingNamDSP* installed)
{
    switch (state)
    {
        case UpdateState::started:
            setLoading (hasModel.load());
            break;

        case UpdateState::installed:
        {
            // Read before the refresh overwrites it, so that the listener is told of a latency
            // change only when the announced value moved: 64 to 64 reports false, 64 to 0 reports
            // true.
            const int reportedBefore = reportedLatencySamples.load();
            updateLatencyCompensation();
            notifyStateChanged (reportedLatencySamples.load() != reportedBefore);
            break;
        }

        case UpdateState::finished:
            // Bytes were expected to give a model and none is installed. With hasModel false the
            // same null means the slot was emptied as asked, which is a success.
            if (installed == nullptr && hasModel.load())
            {
                loadFailed.store (true);
                hasModel.store (false);
            }
            else
            {
                loadFailed.store (false);
            }

            setLoading (false);
            break;

        case UpdateState::abandoned:
            // An abandoned swap counts as a failure only if it was to bring a model; a request to
            // empty the slot just ends its loading state.
            if (hasModel.load())
            {
                loadFailed.store (true);
                hasModel.store (false);
            }

            setLoading (false);
            break;

        default:
            break;
    }
}

void Engine::preparationBusyChanged (bool busy)
{
    // Only the end of a failed load matters here, as a finished model is reported through
    // publishPreparedModel.
    if (busy || ! preparation.lastRequestFailed())
        return;

    // Under `lock`, where every new request takes its number: a failure that arrives after
    // a newer request (a direct install, say) must not mark that one failed.
    const juce::ScopedLock scope (lock);

    // If request 7 went to the preparation thread and a direct install then took 8, the failure of
    // 7 is dropped. The same holds for a load cut off by cancelPendingLoads or releaseResources,
    // since both advance the number.
    if (generation.load() != preparationGeneration.load())
        return;

    recordFailure();
    notifyStateChanged (false);
}

std::uint64_t Engine::beginRequest()
{
    // Swap steps test the number under this same lock, so it can't change between such a test and
    // the install or fade that follows. Callers may already hold `lock`, but the reverse order
    // could deadlock.
    const juce::ScopedLock objectScope (audioObject.getObjectLock());
    // Incremented before it is returned, so the first request is 1 and the initial 0 belongs to
    // none.
    return ++generation;
}

void Engine::settleGainIfCurrent (std::uint64_t requestGeneration)
{
    // Test and settling share one hold of the lock; apart, a newer request's fade could start in
    // between and be cut short.
    const juce::ScopedLock objectScope (audioObject.getObjectLock());

    if (generation.load() == requestGeneration)
        audioObject.settleGain();
}

// Returns the capacity instead of applying it, because prepareToPlay builds the line with it while
// updateLatencyCompensation only grows the line.
int Engine::refreshLatencyFields()
{
    int converterLatency = 0;
    int capacity = 0;

    {
        const juce::ScopedLock objectScope (audioObject.getObjectLock());
        const auto* model = audioObject.getCurrentObject();
        converterLatency = model != nullptr ? model->getLatencySamples() : 0;
        capacity = latencyDelayCapacityFor (model);
    }

    resamplerLatencySamples.store (converterLatency);
    // Summed in 64 bits so that a large offset can't overflow. An offset of 100 with a converter
    // latency of 64 gives 164; -200 with 64 gives -136, which becomes 0, as the dry signal can't
    // be moved ahead.
    const auto total = static_cast<long long> (pdcOffsetSamples.load()) + converterLatency;
    const int applied = static_cast<int> (juce::jlimit (0LL, static_cast<long long> (std::numeric_limits<int>::max()), total));
    reportedLatencySamples.store (applied);
    appliedLatencySamples.store (applied);
    delayTargetSamples.store (applied);
    return capacity;
}

void Engine::recordFailure()
{
    // Both result flags are set before setLoading, whose notification may make a listener read
    // them.
    loadFailed.store (true);
    hasModel.store (false);
    setLoading (false);
}

void Engine::setLoading (bool shouldBeLoading)
{
    // The exchange finds the old value and sets the new one in one step, so two threads setting
    // the same value give one notification, and repeating a value gives none.
    if (loading.exchange (shouldBeLoading) != shouldBeLoading)
        notifyStateChanged (false);
}

void Engine::notifyStateChanged (bool latencyChanged)
{
    if (onStateChanged)
        onStateChanged (latencyChanged);
}

} // namespace Karvo::NeuralAmpLoader
