/*
 * Turns a slot's snapshot and a model list into what the pack selector shows, and finds the next
 * model to step to. Both selection builders work on their own copy of the models: they refresh the
 * local file flags, mark the loaded model, then choose the index. A valid pending index in the
 * snapshot overrides every other choice. Stepping relies on the models' download states and the
 * sign-in state stored in the selection.
 */
#include "library/slots/PackSelections.h"

#include "library/FileChecks.h"
#include "library/LocalLibrary.h"
#include "service/ModelLists.h"

namespace Karvo::Pelorin::Tone3000::PackSelections
{
namespace
{

bool inRange (int index, int count)
{
    // A negative index becomes a very large unsigned number, so one comparison refuses both -1 and
    // an index equal to the count.
    return (unsigned) index < (unsigned) count;
}

void markMatchingModels (juce::Array<Model>& models, const LoadedAssetInfo& info, const juce::String& slotPath)
{
    for (auto& model : models)
    {
        // Every matching entry is marked, so duplicates are all selected; entries that do not
        // match keep their flags.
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

LoadedModelPackSelection ofLocalPack (SlotSnapshot snapshot)
{
    const auto& pack = snapshot.pack;
    // juce::File expects an absolute path, so anything else becomes an empty File, which is no
    // directory and leaves the title empty.
    const juce::File directory (juce::File::isAbsolutePath (pack.directory) ? juce::File (pack.directory) : juce::File());
    auto models = pack.models;
    if (models.isEmpty() && directory.isDirectory())
        models = buildLocalPack (directory, localTargetForSlot (snapshot.slot));

    auto& slotPath = snapshot.slotPath;
    // Filled in before the marking and the index search, since both compare against this path. The
    // snapshot was passed by value, so the caller's copy is unchanged.
    if (slotPath.isEmpty() && pack.selectedRelativePath.isNotEmpty())
        slotPath = resolveRelativePath (directory, pack.selectedRelativePath).getFullPathName();

    const auto& files = snapshot.slotFiles;
    refreshLocalFileFlags (models.begin(), models.size(), files[0], files[1], files[2]);
    markMatchingModels (models, snapshot.info, slotPath);

    LoadedModelPackSelection selection;
    selection.hasPack = ! models.isEmpty();
    selection.isModelListComplete = true;
    selection.isTone3000Pack = false;
    selection.title = directory.getFileName();
    selection.selectedIndex = inRange (snapshot.pendingIndex, models.size())
                                ? snapshot.pendingIndex
                                : findModelIndex (models, snapshot.info.model, fileFromPath (slotPath));
    selection.models = models;
    return selection;
}

LoadedModelPackSelection ofServiceTone (const SlotSnapshot& snapshot, juce::Array<Model> models, bool fetching, bool complete)
{
    const auto& files = snapshot.slotFiles;
    const auto& info = snapshot.info;
    const auto authState = snapshot.authState;
    refreshLocalFileFlags (models.begin(), models.size(), files[0], files[1], files[2]);
    markMatchingModels (models, info, snapshot.slotPath);

    LoadedModelPackSelection selection;
    // A signed-in or refreshing user has a pack even while the list is empty.
    selection.hasPack = authState == AuthState::refreshing || authState == AuthState::signedIn || fetching || ! models.isEmpty();
    selection.isLoading = fetching;
    selection.isModelListComplete = complete;
    selection.isTone3000Pack = true;
    selection.authState = authState;
    selection.title = info.tone.title.isNotEmpty() ? info.tone.title : info.model.name;
    selection.selectedIndex = findModelIndex (models, info.model, fileFromPath (snapshot.slotPath));

    const auto& pending = snapshot.pending;
    // A pending download of another tone must not change what this tone shows.
    if (pending.active && pending.toneId == info.serviceToneId())
    {
        selection.isLoading = selection.isLoading || pending.isDownloading || pending.isLoading;
        const auto i = findModelIndex (models, pending.model, pending.model.localFilePath);
        if (inRange (i, models.size()))
        {
            selection.selectedIndex = i;
            auto& shown = models.getReference (i);
            // A model already downloaded is not shown as downloading again, but it can still be
            // shown as loading.
            if (pending.isDownloading && shown.downloadState != ModelDownloadState::downloaded)
                shown.downloadState = ModelDownloadState::downloading;
            else if (pending.isLoading)
                shown.downloadState = ModelDownloadState::loading;
        }
    }

    if (inRange (snapshot.pendingIndex, models.size()))
        selection.selectedIndex = snapshot.pendingIndex;

    // Copied last, so that the state written through `shown` is included.
    selection.models = models;
    return selection;
}

// The library's record wins, and only a passing state is carried over from the cached one. If the
// library says not downloaded and the cache says downloading at 0.4, the result is downloading at
// 0.4; an error without a message is dropped.
Model withLibraryRecord (const Model& cached, Model fromLibrary)
{
    if (fromLibrary.downloadState != ModelDownloadState::downloaded)
    {
        if (cached.downloadState == ModelDownloadState::downloading || cached.downloadState == ModelDownloadState::loading)
        {
            fromLibrary.downloadState = cached.downloadState;
            fromLibrary.downloadProgress = cached.downloadProgress;
        }
        else if (cached.downloadState == ModelDownloadState::error && cached.errorMessage.isNotEmpty())
        {
            fromLibrary.downloadState = cached.downloadState;
            fromLibrary.errorMessage = cached.errorMessage;
        }
    }
    return fromLibrary;
}

bool isLoadable (const Model& model, AuthState authState)
{
    if (model.downloadState == ModelDownloadState::downloaded || isExistingFile (model.localFilePath))
        return true;

    const bool canDownload = authState == AuthState::refreshing || authState == AuthState::signedIn;
    // A model that is already downloading or loading is refused here, so stepping passes over it.
    return canDownload && (model.downloadState == ModelDownloadState::notDownloaded || model.downloadState == ModelDownloadState::error);
}

std::optional<int> steppedLoadableIndex (const LoadedModelPackSelection& selection, int step)
{
    const auto count = selection.models.size();
    auto i = selection.selectedIndex;
    // With nothing selected, a step of 1 begins at -1 and lands on the first model, and a step of
    // -1 begins at 0 and wraps to the last.
    const auto start = step > 0 ? -1 : 0;

    for (int attempt = 0; attempt < count; ++attempt)
    {
        if (step != 0)
        {
            const auto from = inRange (i, count) ? i : start;
            // Widened so that a large step cannot overflow. With five models, 4 plus 1 gives 0,
            // and 0 minus 1 leaves a remainder of -1, which the next lines turn into 4.
            i = (int) (((long long) from + step) % count);
            if (i < 0)
                i += count;
        }

        // With a step of 1 or -1 the last attempt is the selected model itself, so it is returned
        // when no other can be loaded.
        if (inRange (i, count) && isLoadable (selection.models.getReference (i), selection.authState))
            return i;
    }

    return std::nullopt;
}

} // namespace Karvo::Pelorin::Tone3000::PackSelections
