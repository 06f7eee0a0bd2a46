/*
 * Reads a metadata reply, judges it and lays it over the record already held. mergeToneMetadata
 * does not repeat the test of isUsableMetadata, so a caller has to make it first: otherwise an
 * empty gear or format would replace the held one. The functions keep no state and leave their
 * arguments unchanged.
 */
#include "service/ToneMetadataMerge.h"

#include "service/BoundedJson.h"
#include "service/JsonValues.h"
#include "service/RecordWords.h"
#include "service/ToneJson.h"

namespace Karvo::Pelorin::Tone3000
{

Tone toneOfMetadataReply (const juce::String& body, AssetCategory fallbackCategory)
{
    const auto root = parseJsonWithNestingLimit (body);
    if (! isJsonObject (root))
        return {};

    const auto data = jsonMember (root, "data");
    return toneFromApiJson (isJsonObject (data) ? data : root, fallbackCategory);
}

bool isUsableMetadata (const Tone& fresh, std::int64_t toneId)
{
    // An id of 0 means that the reply named none. For tone 42, the ids 0 and 42 pass and 7 does
    // not.
    return fresh.gear.isNotEmpty() && fresh.format.isNotEmpty() && (fresh.id == 0 || fresh.id == toneId);
}

Tone mergeToneMetadata (const Tone& existing, const Tone& fresh)
{
    const auto isFileOnDisk = [] (const juce::File& file) { return file.getFullPathName().isNotEmpty() && file.existsAsFile(); };

    auto merged = fresh;
    if (merged.id == 0)
        merged.id = existing.id;
    // This replaces the category set at parse time; the held one stays when gear and format lead
    // to none.
    merged.category = assetCategoryFromText (merged.gear, merged.format).value_or (existing.category);
    if (merged.title.isEmpty())
        merged.title = existing.title;
    // The held path is taken over without a check that its own file exists.
    if (merged.localImagePath.getFullPathName().isEmpty() || ! isFileOnDisk (merged.localImagePath))
        merged.localImagePath = existing.localImagePath;
    if (merged.availableModelsCount == 0)
        merged.availableModelsCount = existing.availableModelsCount;
    merged.manual = existing.manual;
    merged.created = existing.created;
    merged.favoriteSyncInProgress = existing.favoriteSyncInProgress;
    merged.hasDownloadedModels = existing.hasDownloadedModels;
    merged.hasSavedModels = existing.hasSavedModels;
    merged.favorited = fresh.favorited || existing.favorited;
    merged.modelsExpanded = existing.modelsExpanded;
    merged.modelsRequested = existing.modelsRequested;
    merged.modelsLoading = existing.modelsLoading;
    merged.modelsError = existing.modelsError;
    return merged;
}

} // namespace Karvo::Pelorin::Tone3000
