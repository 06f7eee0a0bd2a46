// The rig's three model slots as the access objects see them: loads, clears, saves,
// reloads at another size, queries and notifications.

#include "Processor.h"

#include "ParameterIds.h"

#include "loader/BoundedJson.h"
#include "loader/ModelTextBound.h"
#include "loader/RegularFile.h"
#include "loader/SampleRates.h"
#include "loader/SlotLatency.h"

#include <cstring>

namespace Karvo::Pelorin
{

//==============================================================================
// Loads.

bool Processor::liteAsksForSmall() const
{
    // A value that is not finite reads as the switch's default, off (small).
    const auto* raw = parameters.getRawParameterValue (ParameterIds::lite);
    // The negated comparison is deliberate: a NaN fails every comparison, so it ends up as small,
    // where a plain "less than 0.5" would make it large. A missing parameter also means small. For
    // example, 0.3 gives small and 0.5 gives large.
    return raw == nullptr || ! (raw->load() >= 0.5f);
}

// Turns the caller's size request into the size the loader gets, and tells whether `lite` decided
// it. Only a slimmable container with no explicit size follows `lite`: a request of -1 then
// becomes 0.0 or 1.0 with usesLite true, a request of 0.25 stays 0.25 with usesLite false, and -1
// for any other model passes through unchanged.
Processor::SizeChoice Processor::chooseSize (double requestedSize, const juce::MemoryBlock& modelBytes) const
{
    if (requestedSize == Access::notSlimmable)
        return { -1.0, false };

    if (requestedSize >= 0.0 && requestedSize <= 1.0)
        return { requestedSize, false };

    // The bytes are checked before they become text: a model file need not be valid UTF-8.
    // A text past the bound is never parsed; the load refuses it.
    if (Karvo::NeuralAmpLoader::isWithinModelTextBound (modelBytes.getSize())
        && Access::isSlimmableContainer (parseBoundedJson (modelBytes)))
        return { liteAsksForSmall() ? 0.0 : 1.0, true };

    return { requestedSize, false };
}

void Processor::loadModelFromFile (ModelSlot slot, const juce::File& file, double slimmableSize)
{
    const int index = indexOf (slot);
    restoredFromState[(size_t) index].store (false);

    // The file is read for its size only when the caller leaves the size to the rig, and
    // only a regular file: the loader refuses anything else below.
    const bool probe = slimmableSize != Access::notSlimmable && ! (slimmableSize >= 0.0 && slimmableSize <= 1.0);
    // Stays empty when no probe is made. That is harmless, because the probe condition is the
    // exact opposite of the two early returns in chooseSize, which looks at the bytes only past
    // them.
    juce::MemoryBlock modelBytes;

    if (probe && isRegularFile (file))
        modelBytes = Karvo::NeuralAmpLoader::readModelFileWithinBound (file);

    const auto choice = chooseSize (slimmableSize, modelBytes);
    usesLiteParameter[(size_t) index].store (choice.usesLite);

    {
        // The record is filled before requestLoad hands the work to the loader thread, so nothing
        // running there meets the record of the previous request. The load cut short is dropped
        // under the same lock, because this request supersedes it and the next prepare must not
        // ask for it again.
        const juce::ScopedLock lock (modelRecordLock);
        loadsCutShort[(size_t) index].reset();
        auto& record = modelRecords[(size_t) index];
        record.file = file;
        // The bytes of a file load are not known yet, and those of an earlier request must not
        // stay beside the new file's name.
        record.data.reset();
        record.name = file.getFileNameWithoutExtension();
        record.slimmableSize = choice.size;
        record.usesLiteParameter = choice.usesLite;
        record.fileExists = file.existsAsFile();
    }

    // A missing file, an empty path, a folder or a stopping loader: the loader marks its
    // last request failed and nothing else happens.
    if (! loaderFor (slot).requestLoad (file, 0, choice.size))
    {
        // The record already describes the refused request, so it is emptied rather than left
        // naming a model that will not arrive.
        clearModelRecord (slot);
        usesLiteParameter[(size_t) index].store (false);
        return;
    }

    // The load is still on its way, so listeners are given whatever model the engine holds at this
    // point. The latency is left out because it follows when the load completes.
    notifyModelListeners (slot, false);
}

void Processor::loadModelFromData (ModelSlot slot, const juce::MemoryBlock& data, const juce::String& name,
                                   double slimmableSize)
{
    const int index = indexOf (slot);
    restoredFromState[(size_t) index].store (false);

    const bool probe = slimmableSize != Access::notSlimmable && ! (slimmableSize >= 0.0 && slimmableSize <= 1.0);
    static const juce::MemoryBlock noBytes;
    // The caller's bytes are handed over only when the size is left to the rig; for an explicit
    // size chooseSize returns before it looks at them.
    const auto choice = chooseSize (slimmableSize, probe ? data : noBytes);
    usesLiteParameter[(size_t) index].store (choice.usesLite);

    {
        const juce::ScopedLock lock (modelRecordLock);
        loadsCutShort[(size_t) index].reset();
        auto& record = modelRecords[(size_t) index];
        // An empty file marks the record as one whose model came from memory; the bytes below are
        // then its only source.
        record.file = juce::File();
        // Copy-constructed: JUCE's copy assignment hands null pointers to memcpy for an
        // empty block.
        record.data = juce::MemoryBlock (data);
        record.name = name;
        record.slimmableSize = choice.size;
        record.usesLiteParameter = choice.usesLite;
        record.fileExists = ! data.isEmpty();
    }

    if (loaderFor (slot).requestLoad (data, name, 0, choice.size))
    {
        notifyModelListeners (slot, false);
        return;
    }

    clearModelRecord (slot);
    usesLiteParameter[(size_t) index].store (false);
}

void Processor::clearModelRecord (ModelSlot slot)
{
    const juce::ScopedLock lock (modelRecordLock);
    modelRecords[(size_t) indexOf (slot)] = ModelRecord();
}

// Works in two stages. Everything on its way is cancelled first, whatever the slot holds, so that
// no late load refills it; only a slot that holds a model or bytes then goes on to empty the
// engine, reset the offset and report the latency.
void Processor::clearModel (ModelSlot slot)
{
    const int index = indexOf (slot);
    auto& engine = engineFor (slot);
    auto& loader = loaderFor (slot);

    restoredFromState[(size_t) index].store (false);

    loader.cancelPending();
    clearModelRecord (slot);
    forgetLoadCutShort (slot);
    reloadPending[(size_t) index].store (false);
    autoPdcEstimatePending[(size_t) index].store (false);
    engine.cancelPendingLoads();
    usesLiteParameter[(size_t) index].store (false);

    bool holdsBytes;
    {
        const juce::ScopedLock lock (engine.lock);
        // The bytes are tested besides hasModel, so an engine that holds data without a playing
        // model is emptied as well.
        holdsBytes = ! engine.modelData.isEmpty();
    }

    // An empty slot: a load that was running has told the listeners through the loader's
    // busy callback when it was cancelled, so nothing more is said.
    if (! engine.hasModel.load() && ! holdsBytes)
        return;

    // Taken before the engine is emptied, since both the latency report and the last notification
    // compare the new total with this one.
    const int totalBefore = totalLatencySamples.load();
    engine.loadModelData ({}, {}, false, -1.0);

    if (auto* parameter = parameters.getParameter (offsetParameterId (slot)))
    {
        // The gesture lets the host see the reset as one complete edit. The value goes through
        // convertTo0to1 because setValueNotifyingHost expects a normalised value, not samples.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (0.0f));
        parameter->endChangeGesture();
    }

    // Stored directly as well, because a muted parameter listener does not pass the change on to
    // the cache.
    cache.store (offsetParameterId (slot), 0.0f);

    {
        // Loader threads push compensation too, so the comparison, the store and the engine's
        // update must stay together under this lock.
        const juce::ScopedLock lock (latencyLock);

        if (engine.pdcOffsetSamples.load() != compensationFor (slot, 0))
        {
            engine.pdcOffsetSamples.store (compensationFor (slot, 0));
            engine.updateLatencyCompensation();
        }
    }

    storeAndReportTotal (totalBefore);
    // Compares the total of the whole rig: if it falls from 96 to 32, the listeners also get
    // latencyChanged; if it stays the same, they get only the model change.
    notifyModelListeners (slot, totalBefore != totalLatencySamples.load());
}

//==============================================================================
// Saving and reloading.

void Processor::saveCurrentModelToFile (ModelSlot slot)
{
    auto& engine = engineFor (slot);

    {
        // Checked only to avoid opening a dialog with nothing to save. The bytes are fetched again
        // once a file is chosen, so a model installed while the dialog is open is the one written.
        const juce::ScopedLock lock (engine.lock);

        if (! engine.hasModel.load() || engine.modelData.isEmpty())
            return;
    }

    const char* title = slot == pedal ? "Save pedal NAM model" : (slot == cab ? "Save cab NAM model" : "Save NAM model");
    auto& chooser = fileChoosers[(size_t) indexOf (slot)];
    // The chooser must outlive this call, because launchAsync returns while the dialog is still
    // open. A second save for the same slot replaces the earlier chooser.
    chooser = std::make_unique<juce::FileChooser> (title, juce::File(), "*.nam", true, false);

    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                          [weak = selfReference, slot] (const juce::FileChooser& finished) {
                              // The rig may be gone by the time the dialog closes, and a cancelled
                              // dialog gives an empty file; both end without a write.
                              if (auto* rig = weak.get())
                                  if (const auto file = finished.getResult(); file != juce::File())
                                      rig->writeCurrentModelToFile (slot, file);
                          });
}

bool Processor::writeCurrentModelToFile (ModelSlot slot, const juce::File& file)
{
    auto& engine = engineFor (slot);
    juce::MemoryBlock bytes;

    {
        // The lock covers only the copy, so slow disk access does not hold up a thread that needs
        // the engine.
        const juce::ScopedLock lock (engine.lock);
        bytes = juce::MemoryBlock (engine.modelData);
    }

    if (bytes.isEmpty())
        return false;

    juce::FileOutputStream stream (file, 32768);

    if (! stream.openedOk())
        return false;

    // JUCE opens an existing file positioned at its end. Without the rewind and the truncation, 10
    // new bytes over a 50-byte file would be appended, giving 60.
    stream.setPosition (0);
    stream.truncate();
    const bool written = stream.write (bytes.getData(), bytes.getSize());
    // Flushed before the status is read: small writes may sit in the stream's buffer, and a full
    // disk would show up only here.
    stream.flush();
    return written && stream.getStatus().wasOk();
}

void Processor::reloadSlot (ModelSlot slot)
{
    const int index = indexOf (slot);
    auto& access = accessFor (slot);

    // A slot loaded at an explicit size does not follow `lite`, and neither an empty slot nor a
    // model of fixed size has another size to load.
    if (! usesLiteParameter[(size_t) index].load() || ! access.hasModel() || ! access.isCurrentModelSlimmable())
        return;

    const bool wantSmall = liteAsksForSmall();
    auto& engine = engineFor (slot);

    // The engine's size is decisive only while the loader is idle. With a load running, that size
    // may soon be replaced, so the comparison is skipped and the request is made anyway.
    if (! loaderFor (slot).isBusy())
    {
        double currentSize;
        {
            const juce::ScopedLock lock (engine.lock);
            currentSize = engine.slimmableSize;
        }

        // A negative size means that none was chosen and does not count as small; 0.0 to 0.5 does,
        // and 1.0 does not.
        const bool currentSmall = currentSize >= 0.0 && currentSize <= 0.5;

        if (currentSmall == wantSmall)
            return;
    }

    juce::MemoryBlock bytes;
    juce::String name;
    {
        const juce::ScopedLock lock (engine.lock);
        bytes = juce::MemoryBlock (engine.modelData);
        name = engine.modelName;
    }

    loadModelFromData (slot, bytes, name, wantSmall ? 0.0 : 1.0);
    // The explicit size passed above makes loadModelFromData clear this flag. It is set again so
    // that the next change of `lite` still reaches the slot.
    usesLiteParameter[(size_t) index].store (true);
}

//==============================================================================
// Queries.

void Processor::refreshShownModel (ModelSlot slot)
{
    auto& engine = engineFor (slot);
    const auto index = (size_t) indexOf (slot);
    const juce::ScopedLock lock (engine.lock);

    // Assigned only on a difference, so references handed out earlier keep pointing at unchanged
    // storage while the same model stays in the slot.
    if (shownModelNames[index] != engine.modelName)
        shownModelNames[index] = engine.modelName;

    // Compared and copied by hand: JUCE's comparison and copy assignment hand null
    // pointers to memcmp and memcpy for empty blocks.
    const auto& bytes = engine.modelData;
    auto& shown = shownModelData[index];
    const bool same = shown.getSize() == bytes.getSize()
                   && (bytes.isEmpty() || std::memcmp (shown.getData(), bytes.getData(), bytes.getSize()) == 0);

    if (! same)
        shown = juce::MemoryBlock (bytes);
}

Processor::CurrentModel Processor::currentModelOf (ModelSlot slot)
{
    refreshShownModel (slot);
    const auto index = (size_t) indexOf (slot);
    return { shownModelNames[index], shownModelData[index] };
}

bool Processor::slotHasModel (ModelSlot slot) const noexcept
{
    return engineFor (slot).hasModel.load();
}

bool Processor::slotIsLoading (ModelSlot slot) const noexcept
{
    // A load passes through two stages, the loader's and the engine's, and the slot counts as
    // loading during either.
    return loaderFor (slot).isBusy() || engineFor (slot).loading.load();
}

bool Processor::slotIsModelFlagged (ModelSlot) const
{
    // No model of this system carries the slot engine's model flag.
    return false;
}

bool Processor::isModelFlagged()
{
    return slotIsModelFlagged (amp) || slotIsModelFlagged (pedal) || slotIsModelFlagged (cab);
}

double Processor::slotModelSampleRate (ModelSlot slot) const
{
    const auto& engine = engineFor (slot);
    // The lock keeps the current model from being exchanged while its fields are read; without a
    // model the rate is 0.0.
    const juce::ScopedLock lock (engine.audioObject.getObjectLock());
    const auto* model = engine.audioObject.getCurrentObject();
    return model != nullptr ? model->modelSampleRate : 0.0;
}

int Processor::slotLatencyCapacity (ModelSlot slot) const
{
    const auto& engine = engineFor (slot);
    const juce::ScopedLock lock (engine.audioObject.getObjectLock());
    return Karvo::NeuralAmpLoader::latencyDelayCapacityFor (engine.audioObject.getCurrentObject());
}

int Processor::slotModelLatency (ModelSlot slot) const
{
    // What the slot's model delays its signal by: its converter plus the network itself.
    const auto& engine = engineFor (slot);
    // A negative figure for the network is taken as zero, so it cannot reduce the converter's
    // share: 32 and 64 give 96, 32 and -1 give 32.
    return engine.resamplerLatencySamples.load() + std::max (0, engine.getLatencySamples());
}

int Processor::slotPdcEstimate (ModelSlot slot) const
{
    const auto& engine = engineFor (slot);

    // The converter's latency is left out, since the engine adds it to the offset itself. With a
    // converter of 32 and a network of 64, the estimate is 64.
    if (engine.hasModel.load())
        return engine.getLatencySamples();

    // The amp is excluded because it has no impulse response, and impulseFor would answer with the
    // cab's.
    if (slot != amp && impulseFor (slot).holdsImpulseResponse())
        return 0;

    // Means that there is nothing to estimate; applySlotPdcEstimate then leaves the offset
    // parameter as it is.
    return -1;
}

bool Processor::slotIsResampling (ModelSlot slot) const
{
    const auto& engine = engineFor (slot);
    const juce::ScopedLock lock (engine.audioObject.getObjectLock());
    const auto* model = engine.audioObject.getCurrentObject();
    return model != nullptr && model->model != nullptr
        && ! Karvo::NeuralAmpLoader::sampleRatesEqual (model->modelSampleRate, engine.hostSampleRate.load());
}

void Processor::applySlotPdcEstimate (ModelSlot slot)
{
    const int estimate = slotPdcEstimate (slot);

    if (estimate >= 0)
        setPdcOffsetSamplesAsync (slot, estimate);
}

int Processor::slotTotalLatency (ModelSlot slot) const noexcept
{
    return std::max (0, engineFor (slot).appliedLatencySamples.load());
}

float Processor::slotSlimmableSizePercent (ModelSlot slot) const
{
    const auto& engine = engineFor (slot);
    const juce::ScopedLock lock (engine.lock);
    // A negative size, which stands for no chosen size, shows as 0, and sizes above 1 are capped:
    // 0.25 gives 25 and 1.5 gives 100.
    return engine.slimmableSize < 0.0 ? 0.0f : static_cast<float> (std::min (engine.slimmableSize, 1.0) * 100.0);
}

//==============================================================================
// Listeners.

void Processor::addModelListener (ModelSlot slot, ModelListener* listener)
{
    if (listener == nullptr)
        return;

    modelListenersFor (slot).add (listener);
    auto& access = accessFor (slot);
    // The listener starts from the present model and latency, so it needs no separate query after
    // registering.
    listener->currentModelChanged (access, currentModelOf (slot));
    listener->latencyChanged (access, slotTotalLatency (slot));
}

void Processor::removeModelListener (ModelSlot slot, ModelListener* listener)
{
    modelListenersFor (slot).remove (listener);
}

void Processor::notifyModelListeners (ModelSlot slot, bool withLatency)
{
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        manager != nullptr && ! manager->isThisTheMessageThread())
    {
        // The model and the latency are read on delivery, not here. Several changes in quick
        // succession may therefore report the same, latest state more than once.
        juce::MessageManager::callAsync ([weak = selfReference, slot, withLatency] {
            if (auto* rig = weak.get())
                rig->deliverModelNotification (slot, withLatency);
        });
        return;
    }

    deliverModelNotification (slot, withLatency);
}

void Processor::deliverModelNotification (ModelSlot slot, bool withLatency)
{
    auto& access = accessFor (slot);
    auto& listeners = modelListenersFor (slot);
    // Refreshes the message-thread copies before any listener runs, so this must not be called
    // from a loader thread; notifyModelListeners posts it for that reason.
    const auto model = currentModelOf (slot);
    listeners.call ([&access, &model] (ModelListener& l) { l.currentModelChanged (access, model); });

    if (withLatency)
    {
        const int latency = slotTotalLatency (slot);
        listeners.call ([&access, latency] (ModelListener& l) { l.latencyChanged (access, latency); });
    }
}

} // namespace Karvo::Pelorin
