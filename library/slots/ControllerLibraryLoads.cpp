// Library models into the slots: the slot their category names, the record of what the
// slot now holds, the recent pack, and the cached copies of a model whose download state
// changes.

#include "service/Controller.h"

#include "library/FileChecks.h"
#include "library/RecentModelsStore.h"
#include "library/slots/LoadedAssetRecords.h"
#include "library/slots/RigSlotLoader.h"
#include "service/AssetKind.h"
#include "service/CachedTones.h"
#include "service/FavoriteRecords.h"
#include "service/ModelLists.h"
#include "service/RecordWords.h"
#include "service/ToneFilters.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

using Karvo::NeuralAmpLoader::Access;

// Looks at the id and four text fields only. A tone that has just a local image counts as empty
// here, which is why callers combine this with hasNoImage.
bool isEmptyTone (const Tone& tone)
{
    return tone.id == 0 && tone.title.isEmpty() && tone.description.isEmpty() && tone.userName.isEmpty() && tone.imageUrl.isEmpty();
}

// Tells whether a path is set, not whether the file exists; isExistingFile answers that.
bool hasNoImage (const Tone& tone)
{
    return tone.localImagePath == juce::File();
}

// Takes `candidate` as the best tone by the rules of artwork: a tone with an existing
// image is kept against one without.
void considerTone (Tone& best, juce::File& artwork, const Tone& candidate, std::int64_t modelToneId)
{
    // With a model tone id of 7, a candidate with id 9 is skipped. A model tone id of 0 lets every
    // candidate through.
    if (candidate.id != modelToneId && modelToneId != 0)
        return;

    if (isEmptyTone (candidate) && hasNoImage (candidate))
        return;

    const bool bestHasImage = isExistingFile (best.localImagePath);
    const bool candidateHasImage = isExistingFile (candidate.localImagePath);

    // The current best survives only when it has an existing image and the candidate has none;
    // otherwise the later candidate wins. Given A with an image, B without and C with one, the
    // result is C.
    if ((isEmptyTone (best) && hasNoImage (best)) || ! bestHasImage || candidateHasImage)
        best = candidate;

    // Artwork keeps the first existing image found, so it may come from a different candidate than
    // the final best tone: in the case of A, B and C it stays A's.
    if (candidateHasImage && ! isExistingFile (artwork))
        artwork = candidate.localImagePath;
}

// Answers with the model's own category or nothing; loadLibraryModelIntoSlot gives up on nothing.
std::optional<AssetCategory> acceptedCategory (const Model& model, AssetKind kind)
{
    // Gear text only has to be recognised together with the format. The category it maps to is not
    // used; the model's own is returned.
    if (model.gear.isNotEmpty())
        return assetCategoryFromText (model.gear, model.format).has_value() ? std::optional (model.category) : std::nullopt;

    // Without gear text, pedals and cabs pass with any kind, while amps and amp-cab combos pass
    // only as NAM files.
    switch (model.category)
    {
        case AssetCategory::pedal:
        case AssetCategory::cab: return model.category;
        case AssetCategory::ampCabCombo:
        case AssetCategory::amp: return kind == AssetKind::nam ? std::optional (model.category) : std::nullopt;
        default: return std::nullopt;
    }
}

} // namespace

// Gathers candidates from the slot records first and the cached tones second, so on equal artwork
// the cached tone wins. `artwork` is also a result: it receives the first existing image. The lock
// is held throughout, as both sources are shared.
Tone Controller::slotToneForModel (const Model& model, juce::File& artwork) const
{
    Tone best;
    const juce::ScopedLock guard (lock);

    for (const auto& record : slotRecords)
    {
        // The identity must be positive, so a model with tone id 0 takes nothing from the slots.
        const auto identity = record.info.serviceToneId();
        if (identity > 0 && identity == model.toneId)
            considerTone (best, artwork, record.info.tone, model.toneId);
    }

    cachedTones->forEach (model.toneId, [&] (const Tone& tone) { considerTone (best, artwork, tone, model.toneId); });

    // Still empty means no candidate was accepted, so a minimal tone is built from the model and
    // `artwork` is as the caller passed it.
    if (isEmptyTone (best) && hasNoImage (best))
    {
        best.category = model.category;
        best.id = model.toneId;
        best.title = model.name;
        best.localImagePath = artwork;
    }

    // A star toggled since the tone was listed, or settled by the service, shows in the
    // slot as the browser shows it.
    favoriteRecords->applyTo (best);
    return best;
}

// Prepares the tone, summary, record and artwork first, then asks the rig to load, and writes the
// slot record only once a slot has accepted the file. An unknown format, a refused category or a
// failed load returns silently and leaves the old record in place.
void Controller::loadLibraryModelIntoSlot (const Model& model, bool recordInRecents)
{
    juce::File artwork;
    const auto best = slotToneForModel (model, artwork);

    const auto kind = assetKindFromText (model.format);
    if (kind == AssetKind::unknown)
        return;

    const auto category = acceptedCategory (model, kind);
    if (! category.has_value())
        return;

    const auto file = model.localFilePath;
    const auto summary = librarySlotSummary (model, best);

    LoadedAssetInfo info;
    info.hasTone = ! (isEmptyTone (best) && hasNoImage (best));
    info.tone = best;
    info.hasModel = model.id != 0 || model.toneId != 0 || model.name.isNotEmpty() || model.modelUrl.isNotEmpty() || file != juce::File();
    info.model = model;

    const auto artworkPath = isExistingFile (artwork) ? artwork.getFullPathName() : juce::String();
    const auto stored = LoadedAssetRecords::completeLoadedAssetInfo (info, file.getFullPathName(), artworkPath, summary,
                                                                     model.toneId, model.category);
    auto png = LoadedAssetRecords::loadArtworkPngData (artwork);

    const auto size = isArchitectureTwoText (model.architectureVersion) ? Access::sizeFromLiteParameter : Access::notSlimmable;
    // The loader's answer names the slot; the record below is indexed by it and not by anything
    // the caller asked for.
    const auto slot = rigSlotLoader->loadLibraryFile (file, *category, kind, size);
    if (! slot.has_value())
        return;

    BrowserSource source;
    {
        // All fields change under one lock, so loadedAssetSummary, which copies them under the
        // same lock, cannot pair one model's path with another's info.
        const juce::ScopedLock guard (lock);
        auto& record = slotRecords[(size_t) *slot];
        record.artworkToneId = model.toneId;
        record.artworkFile = artwork;
        record.artworkPng = std::move (png); // moved: JUCE copies an empty block through a null pointer
        record.summary = summary;
        record.info = stored;
        record.filePath = file.getFullPathName();
        // Drops whatever pick was pending for this slot, whichever model it named.
        pendingSlotDownloads.erase (*slot);
        loadedPacks.erase (*slot);
        // Reads the paths and infos back from slotRecords, so it must follow the assignments
        // above.
        syncLoadedSlotFiles();
        source = viewState.source;
    }

    // Recorded before the reload below, so a visible recent list is rebuilt with this model in it.
    if (recordInRecents)
        recordRecentPack (model, best);

    if (source == BrowserSource::recent)
        reloadRecentModels ("Showing recent models.");
    else
        publishStateChange();
}

LoadedAssetSummary Controller::librarySlotSummary (const Model& model, const Tone& tone)
{
    const auto file = model.localFilePath;
    // The tone's title is preferred, then the model's name, then the file name without extension.
    // A title of only spaces trims to empty, so a model named "Crunch" shows as "Crunch".
    auto displayName = tone.title.trim();
    if (displayName.isEmpty())
        displayName = model.name;
    if (displayName.isEmpty() && file != juce::File())
        displayName = file.getFileNameWithoutExtension();

    // Despite the field's name, the model's name is preferred here; the real file name is used
    // only when that is blank.
    auto fileName = model.name.trim();
    if (fileName.isEmpty())
        fileName = file.getFileName();

    LoadedAssetSummary summary;
    summary.displayName = displayName;
    summary.fileName = fileName;
    summary.category = model.category;
    summary.hasCategory = true;
    summary.supportsLite = model.supportsLite;
    summary.usesLiteParameter = isArchitectureTwoText (model.architectureVersion);
    return summary;
}

void Controller::recordRecentPack (const Model& model, const Tone& best)
{
    const auto packToneId = best.id > 0 ? best.id : model.toneId;
    // Gear and format fall back separately, so the tone's gear may be judged with the model's
    // format. Manual models and those without a positive model or tone id are not recorded.
    const bool recordable = recentModels != nullptr && packToneId > 0 && model.id > 0
                         && assetCategoryFromGear (best.gear.isNotEmpty() ? best.gear : model.gear,
                                                   best.format.isNotEmpty() ? best.format : model.format, false).has_value()
                         && ! model.manual;
    if (! recordable)
        return;

    auto packTone = best;
    packTone.id = packToneId;
    if (packTone.title.isEmpty())
    {
        packTone.category = model.category;
        packTone.title = model.name;
    }
    if (packTone.format.isEmpty())
        packTone.format = model.format;
    if (packTone.gear.isEmpty())
        packTone.gear = model.gear.isNotEmpty() ? model.gear : gearListForCategory (model.category).gears;
    // Clears what belongs to this session's view, the local image path and the list's expansion,
    // loading and error state, before the pack is stored.
    packTone.localImagePath = juce::File();
    packTone.modelsExpanded = packTone.modelsRequested = packTone.modelsLoading = false;
    packTone.modelsError = {};

    recentModels->recordModel (model, packTone);
}

// Applies the change to every matching copy in both model maps, then derives the tone flags from
// the result. `mutate` runs under the lock and possibly several times, so it must be short and
// repeatable. When nothing matches, nothing is published.
void Controller::updateModel (std::int64_t toneId, const Model& model, const std::function<void (Model&)>& mutate, bool publishSoon)
{
    bool changed = false;
    {
        const juce::ScopedLock guard (lock);

        for (auto* lists : { &loadedPackModelsByTone, &viewState.modelsByTone })
            if (const auto found = lists->find (toneId); found != lists->end())
                for (auto& cached : found->second)
                    if (isSameModel (cached, model))
                    {
                        mutate (cached);
                        changed = true;
                    }

        if (changed)
        {
            refreshSlotFileFlags();

            // Loading counts as downloaded, because a model being loaded already has its file. One
            // temporary downloaded model and one favorites model in loading set both flags;
            // without any known models both become false.
            bool downloaded = false, saved = false;
            if (const auto* known = cachedTones->modelsOf (toneId))
                for (const auto& cached : *known)
                    if (cached.downloadState == ModelDownloadState::downloaded || cached.downloadState == ModelDownloadState::loading)
                    {
                        downloaded = true;
                        saved = saved || cached.collection == ModelCollection::favorites;
                    }

            cachedTones->forEach (toneId, [downloaded, saved] (Tone& tone)
            {
                tone.hasDownloadedModels = downloaded;
                tone.hasSavedModels = saved;
            });

            viewState.tones = tonesForBrowserCategory (viewState.toneListsByCategory, viewState.category);
        }
    }

    if (changed && publishSoon)
        notifyListenersSoon();
    else if (changed)
        publishStateChange();
}

// Each slot has one entry, so a new pick overwrites the previous one. That is how a finishing
// download learns that it was superseded.
void Controller::setPendingSlotDownload (LoadedAssetSlot slot, std::int64_t toneId, const Model& model, bool isDownloading, bool isLoading)
{
    {
        const juce::ScopedLock guard (lock);
        pendingSlotDownloads[slot] = { true, toneId, model, isDownloading, isLoading };
    }
    publishStateChange();
}

// Slot, tone and model must all match an active entry. The lock is re-entrant, so the two methods
// below can call this while holding it.
bool Controller::hasPendingDownloadFor (LoadedAssetSlot slot, std::int64_t toneId, const Model& model) const
{
    const juce::ScopedLock guard (lock);
    const auto found = pendingSlotDownloads.find (slot);
    return found != pendingSlotDownloads.end() && found->second.active && found->second.toneId == toneId
        && isSameModel (found->second.model, model);
}

// Moves the entry from downloading to loading and stores the library's version of the model. The
// check and the change share one lock, so a newer pick cannot slip in between and be overwritten.
void Controller::markPendingSlotDownloadLoading (LoadedAssetSlot slot, std::int64_t toneId, const Model& model)
{
    {
        const juce::ScopedLock guard (lock);
        if (! hasPendingDownloadFor (slot, toneId, model))
            return;

        auto& pending = pendingSlotDownloads[slot];
        pending.model = model;
        pending.isDownloading = false;
        pending.isLoading = true;
    }
    publishStateChange();
}

// An entry that is gone or names another model is left alone, and then no state change is
// published; repeated calls are harmless.
void Controller::clearPendingSlotDownload (LoadedAssetSlot slot, std::int64_t toneId, const Model& model)
{
    {
        const juce::ScopedLock guard (lock);
        if (! hasPendingDownloadFor (slot, toneId, model))
            return;
        pendingSlotDownloads.erase (slot);
    }
    publishStateChange();
}

} // namespace Karvo::Pelorin::Tone3000
