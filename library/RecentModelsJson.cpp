#include "library/RecentModelsJson.h"

#include "library/LibraryFiles.h"
#include "library/LibraryIndexJson.h"
#include "service/AssetKind.h"
#include "service/RecordWords.h"

namespace Karvo::Pelorin::Tone3000::RecentModelsJson
{
namespace
{

juce::var toneToJson (const Tone& tone)
{
    auto object = std::make_unique<juce::DynamicObject>();
    const auto set = [&object] (const char* key, const juce::var& value) { object->setProperty (key, value); };

    set ("category", assetCategoryCode (tone.category));
    set ("id", LibraryFiles::int64ToJson (tone.id));
    set ("title", tone.title);
    set ("description", tone.description);
    set ("userName", tone.userName);
    set ("userAvatarUrl", tone.userAvatarUrl);
    set ("gear", tone.gear);
    set ("format", tone.format);
    set ("imageUrl", tone.imageUrl);
    set ("favorited", tone.favorited);
    set ("created", tone.created);
    set ("makes", LibraryIndexJson::toJsonArray (tone.makes));
    set ("tags", LibraryIndexJson::toJsonArray (tone.tags));
    set ("a1ModelsCount", tone.a1ModelsCount);
    set ("a2ModelsCount", tone.a2ModelsCount);
    set ("irsCount", tone.irsCount);
    set ("customModelsCount", tone.customModelsCount);
    set ("downloadsCount", tone.downloadsCount);
    set ("favoritesCount", tone.favoritesCount);
    set ("availableModelsCount", tone.availableModelsCount);
    return juce::var (object.release());
}

juce::var modelToJson (const Model& model)
{
    auto object = std::make_unique<juce::DynamicObject>();
    const auto set = [&object] (const char* key, const juce::var& value) { object->setProperty (key, value); };

    set ("category", assetCategoryCode (model.category));
    set ("id", LibraryFiles::int64ToJson (model.id));
    set ("toneId", LibraryFiles::int64ToJson (model.toneId));
    set ("name", model.name);
    set ("modelUrl", model.modelUrl);
    set ("gear", model.gear);
    set ("format", model.format);
    set ("size", model.size);
    set ("architectureVersion", model.architectureVersion);
    set ("supportsLite", model.supportsLite);
    return juce::var (object.release());
}

Tone toneFromJson (const juce::var& object)
{
    const auto text = [&object] (const char* key) { return object[key].toString(); };
    const auto count = [&object] (const char* key) { return (std::int32_t) LibraryFiles::readLow32 (object[key]); };

    Tone tone;
    tone.category = assetCategoryFromCode (text ("category"));
    tone.id = LibraryFiles::readInt64 (object["id"]);
    tone.title = text ("title");
    tone.description = text ("description");
    tone.userName = text ("userName");
    tone.userAvatarUrl = text ("userAvatarUrl");
    tone.gear = text ("gear");
    tone.format = text ("format");
    tone.imageUrl = text ("imageUrl");
    tone.favorited = (bool) object["favorited"];
    tone.created = (bool) object["created"];
    tone.makes = LibraryIndexJson::readStringArray (object, "makes");
    tone.tags = LibraryIndexJson::readStringArray (object, "tags");
    tone.a1ModelsCount = count ("a1ModelsCount");
    tone.a2ModelsCount = count ("a2ModelsCount");
    tone.irsCount = count ("irsCount");
    tone.customModelsCount = count ("customModelsCount");
    tone.downloadsCount = count ("downloadsCount");
    tone.favoritesCount = count ("favoritesCount");
    tone.availableModelsCount = count ("availableModelsCount");
    return tone;
}

Model modelFromJson (const juce::var& object)
{
    const auto text = [&object] (const char* key) { return object[key].toString(); };

    Model model;
    model.category = assetCategoryFromCode (text ("category"));
    model.id = LibraryFiles::readInt64 (object["id"]);
    model.toneId = LibraryFiles::readInt64 (object["toneId"]);
    model.name = text ("name");
    model.modelUrl = text ("modelUrl");
    model.gear = text ("gear");
    model.format = text ("format");
    model.size = object.hasProperty ("size") ? sizeLabelFromText (text ("size")) : juce::String ("standard");
    model.architectureVersion = text ("architectureVersion");
    model.supportsLite = (bool) object["supportsLite"] || model.size == "lite";
    return model;
}

} // namespace

bool isListableModel (const Model& model)
{
    const auto kind = assetKindFromText (model.format);
    if (kind == AssetKind::unknown)
        return false;

    if (model.gear.isNotEmpty())
        return assetCategoryFromText (model.gear, model.format).has_value();

    switch (model.category)
    {
        case AssetCategory::pedal:
        case AssetCategory::cab: return true;
        case AssetCategory::ampCabCombo:
        case AssetCategory::amp: return kind == AssetKind::nam;
        default: return false;
    }
}

juce::var toJson (const std::vector<RecentPack>& packs)
{
    juce::Array<juce::var> packArray;

    for (const auto& pack : packs)
    {
        juce::Array<juce::var> models;
        for (const auto& model : pack.models)
            models.add (modelToJson (model));

        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("tone", toneToJson (pack.tone));
        object->setProperty ("updatedAtMilliseconds", juce::String (pack.updatedAtMilliseconds));
        object->setProperty ("models", models);
        packArray.add (juce::var (object.release()));
    }

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("version", 1);
    root->setProperty ("packs", packArray);
    return juce::var (root.release());
}

std::optional<RecentPack> packFromJson (const juce::var& element)
{
    if (element.getDynamicObject() == nullptr)
        return std::nullopt;

    RecentPack pack;
    const auto toneObject = element["tone"];
    pack.tone = toneObject.getDynamicObject() != nullptr ? toneFromJson (toneObject) : Tone();
    pack.tone.modelsRequested = true;
    pack.updatedAtMilliseconds = std::max<std::int64_t> (0, LibraryFiles::readInt64 (element["updatedAtMilliseconds"]));

    const auto toneCategory = assetCategoryFromText (pack.tone.gear, pack.tone.format);
    if (! toneCategory.has_value() || pack.tone.id <= 0)
        return std::nullopt;
    pack.tone.category = *toneCategory;

    if (auto* models = element["models"].getArray())
    {
        for (const auto& modelObject : *models)
        {
            if (modelObject.getDynamicObject() == nullptr)
                continue;

            auto model = modelFromJson (modelObject);
            if (model.gear.isEmpty())
                model.gear = pack.tone.gear;
            if (model.format.isEmpty())
                model.format = pack.tone.format;
            if (const auto category = assetCategoryFromText (model.gear, model.format))
                model.category = *category;

            if (model.id <= 0 || ! isListableModel (model))
                continue;

            if (model.toneId == 0)
                model.toneId = pack.tone.id;

            pack.models.add (model);
        }
    }

    if (pack.models.isEmpty())
        return std::nullopt;

    return pack;
}

} // namespace Karvo::Pelorin::Tone3000::RecentModelsJson
