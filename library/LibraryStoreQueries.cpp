// What the library holds: usable entries, the entry behind a model or a file, and
// whether a tone or a collection has usable entries.

#include "library/LibraryStore.h"

#include "service/AssetKind.h"
#include "service/RecordWords.h"

namespace Karvo::Pelorin::Tone3000
{

// Filters the entries for the lookups below and for collectLibraryTones. Gear text outranks the
// stored category, which counts only for an entry with a file and no gear.
bool LibraryStore::isAssetCompatible (const LibraryAsset& asset)
{
    // A metadata-only entry is judged by gear and format alone; its stored category is not looked
    // at.
    if (asset.metadataOnly)
        return assetCategoryFromGear (asset.gear, asset.format, false).has_value();

    const auto kind = assetKindFromText (asset.format);
    if (kind == AssetKind::unknown)
        return false;

    if (asset.gear.isNotEmpty())
        return assetCategoryFromText (asset.gear, asset.format).has_value();

    // Without gear, a pedal or cab takes either known kind, but an amp or combo must be a nam
    // model. An amp entry holding an impulse response is therefore refused.
    switch (asset.category)
    {
        case AssetCategory::pedal:
        case AssetCategory::cab: return true;
        case AssetCategory::ampCabCombo:
        case AssetCategory::amp: return kind == AssetKind::nam;
        default: return false;
    }
}

Model LibraryStore::applyToModel (Model model)
{
    if (const auto* asset = findAssetForModel (model))
    {
        model.category = asset->category;
        // An empty gear leaves the model's own in place, while the format below is taken over even
        // when empty.
        if (asset->gear.isNotEmpty())
            model.gear = asset->gear;
        model.format = asset->format;
        model.collection = asset->collection;
        model.localFilePath = assetFile (*asset);
    }
    else
    {
        model.localFilePath = categoryDirectory (ModelCollection::temporary, model.category).getChildFile (fileNameForModel (model));
    }

    // The state comes from the disk at this moment, so an entry whose file is gone gives its path
    // together with notDownloaded.
    model.downloadState = model.localFilePath.existsAsFile() ? ModelDownloadState::downloaded : ModelDownloadState::notDownloaded;
    return model;
}

// The first matching favorites entry in index order wins. The category must already agree, since
// it is compared and never changed here.
Model LibraryStore::resolveFavoriteModel (Model model)
{
    for (const auto& asset : assets)
    {
        if (asset.collection != ModelCollection::favorites || ! isAssetCompatible (asset) || asset.metadataOnly
            || asset.path.isEmpty() || asset.category != model.category)
            continue;

        // Formats are compared only when both are known; a blank on either side does not rule the
        // entry out.
        if (asset.format.isNotEmpty() && model.format.isNotEmpty() && asset.format != model.format)
            continue;

        const auto file = assetFile (asset);
        if (file == juce::File() || ! file.existsAsFile())
            continue;

        // Id 0 means no id. Without that test, a model lacking one would match the first entry
        // that also has modelId 0.
        const bool isItsEntry = (model.id != 0 && model.id == asset.modelId)
                             || (model.localFilePath != juce::File() && sameFilePath (model.localFilePath, file));
        if (! isItsEntry)
            continue;

        if (asset.gear.isNotEmpty())
            model.gear = asset.gear;
        if (asset.format.isNotEmpty())
            model.format = asset.format;
        model.collection = asset.collection;
        model.localFilePath = file;
        model.downloadState = ModelDownloadState::downloaded;
        return model;
    }

    // Without a match the path is cleared, so a file the model had elsewhere is not taken for its
    // favorites copy.
    model.collection = ModelCollection::favorites;
    model.localFilePath = juce::File();
    model.downloadState = ModelDownloadState::notDownloaded;
    return model;
}

std::optional<LibraryAsset> LibraryStore::findAssetByFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return std::nullopt;

    for (const auto& asset : assets)
        if (isAssetCompatible (asset) && ! asset.metadataOnly && asset.path.isNotEmpty() && assetFile (asset) == file)
            return asset;

    return std::nullopt;
}

bool LibraryStore::hasAssetForTone (std::int64_t toneId, ModelCollection collection)
{
    // collectLibraryTones passes its grouping key here, which need not be a real tone id. Id 0
    // would otherwise match the entries that have no tone.
    if (toneId < 1)
        return false;

    for (const auto& asset : assets)
        if (asset.collection == collection && asset.toneId == toneId && isAssetCompatible (asset)
            && (asset.metadataOnly || assetFileExists (asset)))
            return true;

    return false;
}

bool LibraryStore::hasAssetsInCollection (ModelCollection collection)
{
    for (const auto& asset : assets)
        if (asset.collection == collection && isAssetCompatible (asset) && (asset.metadataOnly || assetFileExists (asset)))
            return true;

    return false;
}

} // namespace Karvo::Pelorin::Tone3000
