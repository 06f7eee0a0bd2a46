/*
 * Fills Tone and Model records from parsed replies in two passes. The field tables drive the
 * first: readServiceFields walks a table and, for an entry with a service key, lets the member's
 * type pick the readServiceValue overload. The second pass handles what lies outside the tables,
 * such as the nested user object and the chain of size fallbacks. It must come second, because the
 * fallbacks test which fields the first pass left empty.
 */
#include "service/ToneJson.h"

#include "service/JsonValues.h"
#include "service/ModelFields.h"
#include "service/RecordWords.h"
#include "service/ToneFields.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

juce::String text (const juce::var& json, const char* key)
{
    return jsonMember (json, key).toString();
}

// Expects lower-case words. The first hit wins, so "standard lite" gives "lite"; no hit gives an
// empty text, and the caller tries its next source.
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

// The service's values, converted as juce::var does, with integers clamped (service/JsonValues.h).
void readServiceValue (const juce::var& json, const char* key, juce::String& value) { value = text (json, key); }
void readServiceValue (const juce::var& json, const char* key, std::int64_t& value) { value = jsonInt64 (jsonMember (json, key)); }
void readServiceValue (const juce::var& json, const char* key, std::int32_t& value) { value = jsonInt32 (jsonMember (json, key)); }
void readServiceValue (const juce::var& json, const char* key, bool& value) { value = static_cast<bool> (jsonMember (json, key)); }
void readServiceValue (const juce::var& json, const char* key, juce::StringArray& value) { value = readNamedTextList (json, key); }

// Every field of `record` that the service sends under a key of its own, as it stands.
template <const auto& table, typename Record>
void readServiceFields (const juce::var& json, Record& record)
{
    // The constexpr test drops entries without a service key at compile time, so a member whose
    // type has no readServiceValue overload can still stand in the table.
    forEachField<table> ([&json, &record]<const auto& field>
    {
        if constexpr (field.isSentByTheService())
            readServiceValue (json, field.serviceKey, record.*field.member);
    });
}

} // namespace

juce::StringArray readNamedTextList (const juce::var& json, const char* key)
{
    juce::StringArray names;

    // getArray gives null for anything but an array, so a missing or mistyped member yields an
    // empty list.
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
    readServiceFields<ToneFields::all> (json, tone);
    // The second key can only add the mark, not take away one the table has read.
    tone.favorited = tone.favorited || static_cast<bool> (jsonMember (json, "favorite"));

    if (const auto* images = jsonMember (json, "images").getArray(); images != nullptr && ! images->isEmpty())
        tone.imageUrl = images->getReference (0).toString();

    // When a user object is present, its values replace what the table read, even if they are
    // empty.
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
    readServiceFields<ModelFields::all> (json, model);

    if (model.gear.isEmpty())
        model.gear = std::move (fallbackGear);

    if (model.format.isEmpty())
        model.format = normalizeFormat (category, std::move (fallbackFormat));

    if (model.architectureVersion.isEmpty())
        model.architectureVersion = architecture;

    if (model.size.isEmpty())
        model.size = text (json, "model_size");

    if (model.size.isEmpty())
        model.size = text (json, "size_label");

    // Both texts are searched before normalizeArchitecture rewrites the version below. "Nano"
    // without a version becomes "nano nano" and gives "nano".
    if (model.size.isEmpty())
        model.size = sizeFromArchitectureWords ((architecture + " " + model.architectureVersion).trim().toLowerCase());

    if (model.size.isEmpty())
    {
        // Last resort: 0.5 gives "lite" and 0.75 gives "standard". A missing value converts to 0
        // and leaves the size empty.
        const auto maxValue = static_cast<double> (jsonMember (json, "max_value"));

        if (maxValue > 0.0 && maxValue <= 0.5)
            model.size = "lite";
        else if (maxValue > 0.5)
            model.size = "standard";
    }

    // The label is normalised first, since supportsLite compares it with the exact word.
    model.size = sizeLabelFromText (model.size);
    model.supportsLite = model.size == "lite";
    model.architectureVersion = normalizeArchitecture (model.architectureVersion);
    return model;
}

} // namespace Karvo::Pelorin::Tone3000
