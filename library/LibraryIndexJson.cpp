#include "library/LibraryIndexJson.h"

#include "library/LibraryFiles.h"
#include "service/RecordWords.h"

namespace Karvo::Pelorin::Tone3000::LibraryIndexJson
{

juce::StringArray readStringArray (const juce::var& object, const juce::Identifier& key)
{
    juce::StringArray texts;
    if (auto* array = object[key].getArray())
        for (const auto& element : *array)
            texts.add (element.toString());
    return texts;
}

juce::var toJsonArray (const juce::StringArray& texts)
{
    juce::Array<juce::var> array;
    for (const auto& text : texts)
        array.add (text);
    return array;
}

juce::var toJson (const LibraryAsset& asset)
{
    auto object = std::make_unique<juce::DynamicObject>();
    const auto set = [&object] (const char* key, const juce::var& value) { object->setProperty (key, value); };

    set ("collection", modelCollectionWord (asset.collection));
    set ("category", assetCategoryCode (asset.category));
    set ("toneId", LibraryFiles::int64ToJson (asset.toneId));
    set ("modelId", LibraryFiles::int64ToJson (asset.modelId));
    set ("sourceUrl", asset.sourceUrl);
    set ("path", asset.path);
    set ("displayName", asset.displayName);
    set ("toneTitle", asset.toneTitle);
    set ("toneDescription", asset.toneDescription);
    set ("userName", asset.userName);
    set ("userAvatarUrl", asset.userAvatarUrl);
    set ("imageUrl", asset.imageUrl);
    set ("makes", toJsonArray (asset.makes));
    set ("tags", toJsonArray (asset.tags));
    set ("searchText", asset.searchText);
    set ("format", asset.format);
    set ("gear", asset.gear);
    set ("size", asset.size);
    set ("architecture", asset.architecture);
    set ("sourceType", asset.sourceType);
    set ("supportsLite", asset.supportsLite);
    set ("imageCachePath", asset.imageCachePath);
    set ("a1ModelsCount", asset.a1ModelsCount);
    set ("a2ModelsCount", asset.a2ModelsCount);
    set ("irsCount", asset.irsCount);
    set ("customModelsCount", asset.customModelsCount);
    set ("downloadsCount", asset.downloadsCount);
    set ("favoritesCount", asset.favoritesCount);
    set ("availableModelsCount", asset.availableModelsCount);
    set ("metadataOnly", asset.metadataOnly);
    set ("createdAtMilliseconds", LibraryFiles::int64ToJson (asset.createdAtMilliseconds));
    set ("updatedAtMilliseconds", LibraryFiles::int64ToJson (asset.updatedAtMilliseconds));
    return juce::var (object.release());
}

LibraryAsset fromJson (const juce::var& entry, ModelCollection indexCollection)
{
    const auto text = [&entry] (const char* key) { return entry[key].toString(); };
    const auto count = [&entry] (const char* key) { return (std::int32_t) LibraryFiles::readLow32 (entry[key]); };
    const auto time = [&entry] (const char* key) { return std::max<std::int64_t> (0, LibraryFiles::readInt64 (entry[key])); };

    LibraryAsset asset;
    const auto collectionWord = text ("collection");
    asset.collection = collectionWord.isEmpty() ? indexCollection : modelCollectionFromWord (collectionWord);
    asset.category = assetCategoryFromCode (text ("category"));
    asset.toneId = LibraryFiles::readInt64 (entry["toneId"]);
    asset.modelId = LibraryFiles::readInt64 (entry["modelId"]);
    asset.sourceUrl = text ("sourceUrl");
    asset.path = text ("path");
    asset.displayName = text ("displayName");
    asset.toneTitle = text ("toneTitle");
    asset.toneDescription = text ("toneDescription");
    asset.userName = text ("userName");
    asset.userAvatarUrl = text ("userAvatarUrl");
    asset.imageUrl = text ("imageUrl");
    asset.makes = readStringArray (entry, "makes");
    asset.tags = readStringArray (entry, "tags");
    asset.searchText = text ("searchText");
    asset.format = text ("format");
    asset.gear = text ("gear");
    asset.size = text ("size");
    asset.architecture = text ("architecture");
    asset.sourceType = text ("sourceType");

    const auto supportsLite = entry["supportsLite"];
    asset.supportsLite = supportsLite.isVoid() ? sizeLabelFromText (asset.size) == "lite" : (bool) supportsLite;

    asset.imageCachePath = text ("imageCachePath");
    asset.a1ModelsCount = count ("a1ModelsCount");
    asset.a2ModelsCount = count ("a2ModelsCount");
    asset.irsCount = count ("irsCount");
    asset.customModelsCount = count ("customModelsCount");
    asset.downloadsCount = count ("downloadsCount");
    asset.favoritesCount = count ("favoritesCount");
    asset.availableModelsCount = count ("availableModelsCount");
    asset.metadataOnly = (bool) entry["metadataOnly"];
    asset.createdAtMilliseconds = time ("createdAtMilliseconds");
    asset.updatedAtMilliseconds = time ("updatedAtMilliseconds");
    return asset;
}

juce::var indexRoot (const juce::Array<juce::var>& entries)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("version", 2);
    object->setProperty ("assets", entries);
    return juce::var (object.release());
}

} // namespace Karvo::Pelorin::Tone3000::LibraryIndexJson
