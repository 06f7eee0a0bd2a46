// Reading, writing and rescanning the collection indexes.

#include "library/LibraryStore.h"

#include "library/FolderListing.h"
#include "library/LibraryFiles.h"
#include "library/LibraryIndexJson.h"
#include "library/SafePaths.h"
#include "service/AssetKind.h"
#include "service/RecordWords.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr const char* impulseExtensions = ".wav;.aif;.aiff;.flac";

// The category an entry keeps, or none when its file kind does not fit.
std::optional<AssetCategory> checkedCategory (const LibraryAsset& asset)
{
    if (asset.isTone3000Entry())
        return assetCategoryFromGear (asset.gear, asset.format, true);

    const auto kind = assetKindFromText (asset.format);
    if (kind == AssetKind::unknown)
        return std::nullopt;

    if ((asset.category == AssetCategory::amp || asset.category == AssetCategory::ampCabCombo) && kind != AssetKind::nam)
        return std::nullopt;

    return asset.category;
}

// The id in a scanned file's name "model-<id>-...", 0 when there is none.
std::int64_t idInFileName (const juce::String& nameWithoutExtension)
{
    if (! nameWithoutExtension.startsWith ("model-"))
        return 0;

    const auto rest = nameWithoutExtension.substring (6);
    const auto digits = rest.upToFirstOccurrenceOf ("-", false, false);
    return LibraryFiles::readInt64 (digits);
}

juce::String scannedDisplayName (const juce::String& nameWithoutExtension)
{
    auto name = nameWithoutExtension;

    if (name.startsWith ("model-"))
    {
        const auto afterId = name.substring (6).fromFirstOccurrenceOf ("-", false, false);
        if (afterId.isNotEmpty())
            name = afterId;
    }

    return name.replaceCharacters ("_-", "  ").trim();
}

} // namespace

void LibraryStore::readIndex (const juce::var& root, ModelCollection collection)
{
    auto* entries = root.getDynamicObject() != nullptr ? root["assets"].getArray() : nullptr;
    if (entries == nullptr)
        return;

    for (const auto& entry : *entries)
    {
        if (entry.getDynamicObject() == nullptr)
            continue;

        auto asset = LibraryIndexJson::fromJson (entry, collection);

        const auto category = checkedCategory (asset);
        if (! category.has_value())
            continue;
        asset.category = *category;

        const bool keptWithoutFile = asset.metadataOnly && asset.toneId > 0 && asset.isTone3000Entry();

        if (keptWithoutFile || assetFileExists (asset))
            assets.push_back (std::move (asset));
    }
}

void LibraryStore::writeIndex (ModelCollection collection)
{
    const auto folder = collectionDirectory (collection);
    const auto indexFile = folder.getChildFile (".tone3000-library.json");

    // A collection folder that is a link out of the library is not written through.
    if (! SafePaths::isInside (containmentRoot (collection), indexFile))
        return;

    folder.createDirectory();

    juce::Array<juce::var> entries;
    for (const auto& asset : assets)
        if (asset.collection == collection)
            entries.add (LibraryIndexJson::toJson (asset));

    LibraryFiles::writeJson (indexFile, LibraryIndexJson::indexRoot (entries));
}

bool LibraryStore::scanCollectionFolder (ModelCollection collection)
{
    const juce::String sourceType = collection == ModelCollection::manual ? "manual" : "tone3000";
    const auto collectionFolder = collectionDirectory (collection);
    bool added = false;

    for (int categoryNumber = 0; categoryNumber <= 7; ++categoryNumber)
    {
        const auto category = (AssetCategory) categoryNumber;
        const auto folder = categoryDirectory (collection, category);
        if (! folder.isDirectory())
            continue;

        const bool takesImpulses = category == AssetCategory::pedal || category == AssetCategory::cab;

        for (const auto& candidate : FolderListing::filesFollowingLinks (folder))
        {
            const bool isImpulse = takesImpulses && candidate.hasFileExtension (impulseExtensions);
            if (! isImpulse && ! candidate.hasFileExtension (".nam"))
                continue;

            const auto relativePath = candidate.getRelativePathFrom (collectionFolder).replaceCharacter ('\\', '/');
            if (! SafePaths::isSafeRelativePath (relativePath))
                continue;

            const auto baseName = candidate.getFileNameWithoutExtension();
            const auto nameId = idInFileName (baseName);

            bool known = false;
            for (const auto& asset : assets)
            {
                if (asset.metadataOnly || asset.path.isEmpty())
                    continue;

                const auto file = assetFile (asset);
                if (file == candidate
                    || (file.getParentDirectory() == candidate.getParentDirectory() && asset.modelId != 0 && asset.modelId == nameId))
                {
                    known = true;
                    break;
                }
            }

            if (known)
                continue;

            LibraryAsset asset;
            asset.category = category;
            asset.collection = collection;
            asset.sourceType = sourceType;

            const auto pathHash = (candidate.getFullPathName() + ":" + assetCategoryCode (category)).hashCode64();
            asset.modelId = nameId != 0 ? nameId : LibraryFiles::negativeMagnitude (pathHash);
            asset.toneId = LibraryFiles::negativeMagnitude (asset.modelId);
            asset.path = relativePath;
            asset.displayName = scannedDisplayName (baseName);
            asset.toneTitle = asset.displayName;
            asset.searchText = asset.displayName + " " + baseName + " " + categoryDisplayName (category);
            asset.format = isImpulse ? "ir" : "nam";
            asset.gear = gearListForCategory (category).gears;
            asset.createdAtMilliseconds = asset.updatedAtMilliseconds = LibraryFiles::nowMilliseconds();

            assets.push_back (std::move (asset));
            added = true;
        }
    }

    return added;
}

} // namespace Karvo::Pelorin::Tone3000
