#include "service/ToneJson.h"

#include "service/JsonValues.h"
#include "service/RecordWords.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

juce::String text (const juce::var& json, const char* key)
{
    return jsonMember (json, key).toString();
}

juce::String sizeFromArchitectureWords (const juce::String& words)
{
    if (words.contains ("lite"))
        return "lite";

    if (words.contains ("full") || words.contains ("standard"))
        return "standard";

    if (words.contains ("feather"))
        return "feather";

    if (words.contains ("nano"))
        return "nano";

    return {};
}

} // namespace

juce::StringArray readNamedTextList (const juce::var& json, const char* key)
{
    juce::StringArray names;

    if (const auto* elements = jsonMember (json, key).getArray())
        for (const auto& element : *elements)
            if (isJsonObject (element))
                if (const auto name = jsonMember (element, "name").toString(); name.isNotEmpty())
                    names.add (name);

    return names;
}

Tone toneFromApiJson (const juce::var& json, AssetCategory category)
{
    Tone tone;
    tone.category = category;
    tone.id = jsonInt64 (jsonMember (json, "id"));
    tone.title = text (json, "title");
    tone.description = text (json, "description");
    tone.gear = text (json, "gear");
    tone.format = text (json, "format");
    tone.a1ModelsCount = jsonInt32 (jsonMember (json, "a1_models_count"));
    tone.a2ModelsCount = jsonInt32 (jsonMember (json, "a2_models_count"));
    tone.irsCount = jsonInt32 (jsonMember (json, "irs_count"));
    tone.customModelsCount = jsonInt32 (jsonMember (json, "custom_models_count"));
    tone.downloadsCount = jsonInt32 (jsonMember (json, "downloads_count"));
    tone.favoritesCount = jsonInt32 (jsonMember (json, "favorites_count"));
    tone.availableModelsCount = jsonInt32 (jsonMember (json, "models_count"));
    tone.favorited = static_cast<bool> (jsonMember (json, "favorited")) || static_cast<bool> (jsonMember (json, "favorite"));
    tone.created = static_cast<bool> (jsonMember (json, "created"));
    tone.makes = readNamedTextList (json, "makes");
    tone.tags = readNamedTextList (json, "tags");

    if (const auto* images = jsonMember (json, "images").getArray(); images != nullptr && ! images->isEmpty())
        tone.imageUrl = images->getReference (0).toString();

    if (const auto user = jsonMember (json, "user"); isJsonObject (user))
    {
        tone.userName = text (user, "username");
        tone.userAvatarUrl = text (user, "avatar_url");
    }

    return tone;
}

Model modelFromApiJson (const juce::var& json, AssetCategory category, juce::String fallbackFormat, juce::String fallbackGear)
{
    Model model;
    const auto architecture = text (json, "architecture");
    model.category = category;
    model.id = jsonInt64 (jsonMember (json, "id"));
    model.toneId = jsonInt64 (jsonMember (json, "tone_id"));
    model.name = text (json, "name");
    model.modelUrl = text (json, "model_url");
    model.gear = text (json, "gear");
    model.format = text (json, "format");

    if (model.gear.isEmpty())
        model.gear = std::move (fallbackGear);

    if (model.format.isEmpty())
        model.format = normalizeFormat (category, std::move (fallbackFormat));

    model.size = text (json, "size");
    model.architectureVersion = text (json, "architecture_version");

    if (model.architectureVersion.isEmpty())
        model.architectureVersion = architecture;

    if (model.size.isEmpty())
        model.size = text (json, "model_size");

    if (model.size.isEmpty())
        model.size = text (json, "size_label");

    if (model.size.isEmpty())
        model.size = sizeFromArchitectureWords ((architecture + " " + model.architectureVersion).trim().toLowerCase());

    if (model.size.isEmpty())
    {
        const auto maxValue = static_cast<double> (jsonMember (json, "max_value"));

        if (maxValue > 0.0 && maxValue <= 0.5)
            model.size = "lite";
        else if (maxValue > 0.5)
            model.size = "standard";
    }

    model.size = sizeLabelFromText (model.size);
    model.supportsLite = model.size == "lite";
    model.architectureVersion = normalizeArchitecture (model.architectureVersion);
    return model;
}

} // namespace Karvo::Pelorin::Tone3000
