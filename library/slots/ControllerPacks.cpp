// The pack selector of each slot: the models of the slot's local pack or TONE3000 tone,
// the selected one, and stepping through them with a short pause before the load, so a
// quick run of steps loads only the model of the last.

#include "service/Controller.h"

#include "library/FileChecks.h"
#include "library/LocalLibrary.h"
#include "service/ModelLists.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr int deferredLoadMilliseconds = 45;

bool inRange (int index, int count)
{
    return (unsigned) index < (unsigned) count;
}

// Downloaded, on disk, or downloadable because the user is signed in.
bool isLoadable (const Model& model, AuthState authState)
{
    if (model.downloadState == ModelDownloadState::downloaded || isExistingFile (model.localFilePath))
        return true;

    const bool canDownload = authState == AuthState::refreshing || authState == AuthState::signedIn;
    return canDownload && (model.downloadState == ModelDownloadState::notDownloaded || model.downloadState == ModelDownloadState::error);
}

void markMatchingModels (juce::Array<Model>& models, const LoadedAssetInfo& info, const juce::String& slotPath)
{
    for (auto& model : models)
    {
        if (LoadedAssetInfo::matchesModel (model, info, slotPath))
        {
            model.downloadState = ModelDownloadState::downloaded;
            model.downloadProgress = 0.0;
            model.errorMessage = {};
            model.selected = true;
        }
    }
}

} // namespace

juce::Array<Model> Controller::getCachedModelsForTone (std::int64_t toneId) const
{
    if (const auto found = loadedPackModelsByTone.find (toneId); found != loadedPackModelsByTone.end())
        return found->second;
    if (const auto found = viewState.modelsByTone.find (toneId); found != viewState.modelsByTone.end())
        return found->second;
    return {};
}

LoadedModelPackSelection Controller::getLoadedModelPackSelection (LoadedAssetSlot slot) const
{
    const auto index = (int) slot;
    LoadedAssetInfo info;
    juce::String slotPath;
    std::array<juce::File, 3> slotFiles;
    AuthState authState;
    PendingSlotDownload pending;
    LoadedPack pack;
    int pendingIndex = -1;
    {
        const juce::ScopedLock guard (lock);
        info = getLoadedAssetInfo (slot);
        if (inRange (index, 3))
            slotPath = slotRecords[(size_t) index].filePath;
        slotFiles = loadedSlotFiles;
        authState = viewState.authState;
        if (const auto found = pendingSlotDownloads.find (slot); found != pendingSlotDownloads.end())
            pending = found->second;
        if (const auto found = loadedPacks.find (slot); found != loadedPacks.end())
            pack = found->second;
        if (const auto found = pendingSlotLoads.find (slot); found != pendingSlotLoads.end())
            pendingIndex = found->second;
    }

    LoadedModelPackSelection selection;

    if (pack.local)
    {
        const juce::File directory (juce::File::isAbsolutePath (pack.directory) ? juce::File (pack.directory) : juce::File());
        auto models = pack.models;
        if (models.isEmpty() && directory.isDirectory())
            models = buildLocalPack (directory, localTargetForSlot (slot));

        if (slotPath.isEmpty() && pack.selectedRelativePath.isNotEmpty())
            slotPath = resolveRelativePath (directory, pack.selectedRelativePath).getFullPathName();

        refreshLocalFileFlags (models.begin(), models.size(), slotFiles[0], slotFiles[1], slotFiles[2]);
        markMatchingModels (models, info, slotPath);

        selection.hasPack = ! models.isEmpty();
        selection.isModelListComplete = true;
        selection.isTone3000Pack = false;
        selection.title = directory.getFileName();
        selection.selectedIndex = inRange (pendingIndex, models.size()) ? pendingIndex
                                                                         : findModelIndex (models, info.model, fileFromPath (slotPath));
        selection.models = models;
        return selection;
    }

    const auto toneId = info.serviceToneId();
    if (toneId == 0)
        return selection;

    juce::Array<Model> models;
    bool fetching = false, complete = false;
    {
        const juce::ScopedLock guard (lock);
        models = getCachedModelsForTone (toneId);
        fetching = pendingModelRequests.count (toneId) != 0;
        complete = loadedPackModelsByTone.count (toneId) != 0 && restoredOnlyPackTones.count (toneId) == 0;
    }

    if (libraryStore != nullptr)
    {
        for (auto& model : models)
        {
            const auto state = model.downloadState;
            const auto progress = model.downloadProgress;
            const auto error = model.errorMessage;
            model = libraryStore->applyToModel (model);

            if (model.downloadState != ModelDownloadState::downloaded)
            {
                if (state == ModelDownloadState::downloading || state == ModelDownloadState::loading)
                {
                    model.downloadState = state;
                    model.downloadProgress = progress;
                }
                else if (state == ModelDownloadState::error && error.isNotEmpty())
                {
                    model.downloadState = state;
                    model.errorMessage = error;
                }
            }
        }
    }

    refreshLocalFileFlags (models.begin(), models.size(), slotFiles[0], slotFiles[1], slotFiles[2]);
    markMatchingModels (models, info, slotPath);

    selection.hasPack = authState == AuthState::refreshing || authState == AuthState::signedIn || fetching || ! models.isEmpty();
    selection.isLoading = fetching;
    selection.isModelListComplete = complete;
    selection.isTone3000Pack = true;
    selection.authState = authState;
    selection.title = info.tone.title.isNotEmpty() ? info.tone.title : info.model.name;
    selection.selectedIndex = findModelIndex (models, info.model, fileFromPath (slotPath));

    if (pending.active && pending.toneId == toneId)
    {
        selection.isLoading = selection.isLoading || pending.isDownloading || pending.isLoading;
        const auto i = findModelIndex (models, pending.model, pending.model.localFilePath);
        if (inRange (i, models.size()))
        {
            selection.selectedIndex = i;
            auto& shown = models.getReference (i);
            if (pending.isDownloading && shown.downloadState != ModelDownloadState::downloaded)
                shown.downloadState = ModelDownloadState::downloading;
            else if (pending.isLoading)
                shown.downloadState = ModelDownloadState::loading;
        }
    }

    if (inRange (pendingIndex, models.size()))
        selection.selectedIndex = pendingIndex;

    selection.models = models;
    return selection;
}

void Controller::schedulePendingSlotLoad (LoadedAssetSlot slot, int step)
{
    const auto selection = getLoadedModelPackSelection (slot);
    if (! selection.hasPack || selection.models.isEmpty())
        return;

    const auto count = selection.models.size();
    auto i = selection.selectedIndex;
    const auto start = step > 0 ? -1 : 0;
    bool chosen = false;

    for (int attempt = 0; attempt < count; ++attempt)
    {
        if (step != 0)
        {
            const auto from = inRange (i, count) ? i : start;
            i = (int) (((long long) from + step) % count);
            if (i < 0)
                i += count;
        }

        if (inRange (i, count) && isLoadable (selection.models.getReference (i), selection.authState))
        {
            chosen = true;
            break;
        }
    }

    if (! chosen)
        return;

    {
        const juce::ScopedLock guard (lock);
        pendingSlotLoads[slot] = i;
    }

    notifyListenersSoon();
    startTimer (deferredLoadMilliseconds);
}

void Controller::timerCallback()
{
    std::map<LoadedAssetSlot, int> due;
    {
        const juce::ScopedLock guard (lock);
        due.swap (pendingSlotLoads);
    }

    stopTimer();

    for (const auto& [slot, index] : due)
        loadPackModelIntoSlot (slot, index);
}

void Controller::cancelPendingSlotLoad (LoadedAssetSlot slot)
{
    bool noneLeft;
    {
        const juce::ScopedLock guard (lock);
        pendingSlotLoads.erase (slot);
        noneLeft = pendingSlotLoads.empty();
    }

    if (noneLeft)
        stopTimer();
}

void Controller::loadPackModelIntoSlot (LoadedAssetSlot slot, int index)
{
    cancelPendingSlotLoad (slot);

    const auto selection = getLoadedModelPackSelection (slot);
    if (! inRange (index, selection.models.size()))
        return;

    const auto model = selection.models[index];
    if (! isLoadable (model, selection.authState))
        return;

    LoadedAssetInfo info;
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
