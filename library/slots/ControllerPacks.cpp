// The pack selector of each slot: the models of the slot's local pack or TONE3000 tone,
// the selected one, and stepping through them with a short pause before the load, so a
// quick run of steps loads only the model of the last.

#include "service/Controller.h"

#include "library/FileChecks.h"
#include "library/LibraryStore.h"
#include "library/LocalLibrary.h"
#include "library/slots/LocalPackBuilds.h"
#include "library/slots/PackSelections.h"
#include "service/CachedTones.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr int deferredLoadMilliseconds = 45;

// A negative index wraps to a huge unsigned value, so one comparison checks both ends: -1 becomes
// 4294967295 and fails against a count of 3.
bool inRange (int index, int count)
{
    return (unsigned) index < (unsigned) count;
}

} // namespace

// A list in loadedPackModelsByTone wins over the cached one, even when it is empty. The method
// takes no lock itself; getLoadedModelPackSelection calls it while holding the lock.
juce::Array<Model> Controller::getCachedModelsForTone (std::int64_t toneId) const
{
    if (const auto found = loadedPackModelsByTone.find (toneId); found != loadedPackModelsByTone.end())
        return found->second;
    if (const auto* known = cachedTones->modelsOf (toneId))
        return *known;
    return {};
}

// Copies what it needs of the slot under the lock, then works on the copies with the lock
// released. A local pack is answered from the snapshot alone; a service tone needs a second locked
// read, because its id is known only from the first.
LoadedModelPackSelection Controller::getLoadedModelPackSelection (LoadedAssetSlot slot) const
{
    const auto index = (int) slot;
    PackSelections::SlotSnapshot snapshot;
    snapshot.slot = slot;
    {
        const juce::ScopedLock guard (lock);
        snapshot.info = getLoadedAssetInfo (slot);
        if (inRange (index, 3))
            snapshot.slotPath = slotRecords[(size_t) index].filePath;
        snapshot.slotFiles = loadedSlotFiles;
        snapshot.authState = viewState.authState;
        if (const auto found = pendingSlotDownloads.find (slot); found != pendingSlotDownloads.end())
            snapshot.pending = found->second;
        if (const auto found = loadedPacks.find (slot); found != loadedPacks.end())
            snapshot.pack = found->second;
        if (const auto found = pendingSlotLoads.find (slot); found != pendingSlotLoads.end())
            snapshot.pendingIndex = found->second;
    }

    if (snapshot.pack.local)
        return PackSelections::ofLocalPack (std::move (snapshot));

    const auto toneId = snapshot.info.serviceToneId();
    if (toneId == 0)
        return {};

    juce::Array<Model> models;
    bool fetching = false, complete = false;
    {
        const juce::ScopedLock guard (lock);
        models = getCachedModelsForTone (toneId);
        fetching = pendingModelRequests.count (toneId) != 0;
        // A tone listed in restoredOnlyPackTones has models to show, yet its list still counts as
        // incomplete.
        complete = loadedPackModelsByTone.count (toneId) != 0 && restoredOnlyPackTones.count (toneId) == 0;
    }

    if (libraryStore != nullptr)
        for (auto& model : models)
            model = PackSelections::withLibraryRecord (model, libraryStore->applyToModel (model));

    return PackSelections::ofServiceTone (snapshot, std::move (models), fetching, complete);
}

// Records a step without loading anything. A step that finds no loadable model returns before
// touching the slot, so a load already waiting or a folder being read carries on.
void Controller::schedulePendingSlotLoad (LoadedAssetSlot slot, int step)
{
    const auto selection = getLoadedModelPackSelection (slot);
    if (! selection.hasPack || selection.models.isEmpty())
        return;

    const auto chosen = PackSelections::steppedLoadableIndex (selection, step);
    if (! chosen.has_value())
        return;

    // A step is the slot's newest choice: a folder still being read for it gives way.
    localPackBuilds->cancel (slot);

    {
        const juce::ScopedLock guard (lock);
        pendingSlotLoads[slot] = *chosen;
    }

    notifyListenersSoon();
    // Starting a running timer resets its countdown: steps at 0, 30 and 60 ms lead to one load at
    // about 105 ms. The slots share this timer, so a step in one also postpones a load waiting in
    // another.
    startTimer (deferredLoadMilliseconds);
}

void Controller::timerCallback()
{
    // The waiting loads are moved out first because loadPackModelIntoSlot erases from
    // pendingSlotLoads, which must not happen to the map being walked.
    std::map<LoadedAssetSlot, int> due;
    {
        const juce::ScopedLock guard (lock);
        due.swap (pendingSlotLoads);
    }

    // The timer repeats until stopped. Stopping it before the loads keeps a step scheduled during
    // them from losing its countdown.
    stopTimer();

    for (const auto& [slot, index] : due)
        loadPackModelIntoSlot (slot, index);
}

void Controller::cancelPendingSlotLoad (LoadedAssetSlot slot)
{
    // A folder still being read for the slot gives way to whatever the slot gets now.
    localPackBuilds->cancel (slot);

    bool noneLeft;
    {
        const juce::ScopedLock guard (lock);
        pendingSlotLoads.erase (slot);
        noneLeft = pendingSlotLoads.empty();
    }

    // Another slot may still be waiting on the shared timer, so it stops only once no slot is
    // left.
    if (noneLeft)
        stopTimer();
}

// The index was chosen before the pause and the pack may have changed since, so its range and the
// model's loadability are checked again here.
void Controller::loadPackModelIntoSlot (LoadedAssetSlot slot, int index)
{
    cancelPendingSlotLoad (slot);

    const auto selection = getLoadedModelPackSelection (slot);
    if (! inRange (index, selection.models.size()))
        return;

    const auto model = selection.models[index];
    if (! PackSelections::isLoadable (model, selection.authState))
        return;

    LoadedAssetInfo info;
    // This has to be a copy: recordSlotFile erases the slot's entry in loadedPacks during the
    // load, while pack.models is still needed to record the pack afterwards.
    LoadedPack pack;
    {
        const juce::ScopedLock guard (lock);
        info = getLoadedAssetInfo (slot);
        if (const auto found = loadedPacks.find (slot); found != loadedPacks.end())
            pack = found->second;
    }

    if (pack.local)
    {
        {
            const juce::ScopedLock guard (lock);
            const auto found = loadedPacks.find (slot);
            pack = found != loadedPacks.end() ? found->second : LoadedPack();
        }

        if (! pack.local || ! isExistingFile (model.localFilePath))
            return;

        // juce::File expects an absolute path, so other text becomes an empty File. The model's
        // file is then still loaded, but loadLocalFileIntoSlot records no pack for it.
        const juce::File directory (juce::File::isAbsolutePath (pack.directory) ? juce::File (pack.directory) : juce::File());
        if (pack.models.isEmpty() && directory.isDirectory())
            pack.models = buildLocalPack (directory, localTargetForSlot (slot));

        loadLocalFileIntoSlot (slot, model.localFilePath, directory, pack.models);
        return;
    }

    const auto toneId = info.serviceToneId();
    if (toneId != 0)
        downloadModelForLoadedPackSlot (slot, toneId, model);
}

} // namespace Karvo::Pelorin::Tone3000
