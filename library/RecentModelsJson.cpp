/*
 * Turns recent packs into a JSON tree and single elements of it back into packs. Both directions
 * walk the same field tables, so keys and members cannot drift apart, and overloads chosen by
 * member type convert each value. Reading is stricter than writing: categories are derived again
 * from gear and format, and entries that cannot be listed are dropped.
 */
#include "library/RecentModelsJson.h"

#include "library/LibraryFiles.h"
#include "library/LibraryIndexJson.h"
#include "service/AssetKind.h"
#include "service/ModelFields.h"
#include "service/RecordWords.h"
#include "service/ToneFields.h"

namespace Karvo::Pelorin::Tone3000::RecentModelsJson
{
namespace
{

// The file's codec: ids exactly (LibraryFiles::int64ToJson), counts as JSON integers,
// categories by their codes, lists as arrays of strings; read back with any number form.
juce::var toRecentJson (AssetCategory category) { return assetCategoryCode (category); }
// The member's type picks the overload, so a stored field of a new type needs both a toRecentJson
// and a readRecentValue.
juce::var toRecentJson (std::int64_t id) { return LibraryFiles::int64ToJson (id); }
juce::var toRecentJson (std::int32_t count) { return count; }
juce::var toRecentJson (bool flag) { return flag; }
juce::var toRecentJson (const juce::String& text) { return text; }
juce::var toRecentJson (const juce::StringArray& texts) { return LibraryIndexJson::toJsonArray (texts); }

// The readers assign even when the key is missing: a missing text becomes empty and a missing flag
// false, whatever the record's default was.
void readRecentValue (const juce::var& object, const char* key, AssetCategory& category) { category = assetCategoryFromCode (object[key].toString()); }
void readRecentValue (const juce::var& object, const char* key, std::int64_t& id) { id = LibraryFiles::readInt64 (object[key]); }
void readRecentValue (const juce::var& object, const char* key, std::int32_t& count) { count = (std::int32_t) LibraryFiles::readLow32 (object[key]); }
void readRecentValue (const juce::var& object, const char* key, bool& flag) { flag = (bool) object[key]; }
void readRecentValue (const juce::var& object, const char* key, juce::String& text) { text = object[key].toString(); }
void readRecentValue (const juce::var& object, const char* key, juce::StringArray& texts) { texts = LibraryIndexJson::readStringArray (object, key); }

// The record's fields that the file keeps, every key always written, in the record's order.
template <const auto& table, typename Record>
juce::var recordToJson (const Record& record)
{
    auto object = std::make_unique<juce::DynamicObject>();
    // The test runs at compile time, so a field left out of this form needs no overload for its
    // type.
    forEachField<table> ([&object, &record]<const auto& field>
    {
        if constexpr (field.isStoredIn (RecordForm::recentModels))
            object->setProperty (field.key, toRecentJson (record.*field.member));
    });
    // The var takes over the reference-counted object; until then the unique_ptr owns it.
    return juce::var (object.release());
}

template <const auto& table, typename Record>
Record recordFromJson (const juce::var& object)
{
    Record record;
    forEachField<table> ([&object, &record]<const auto& field>
    {
        if constexpr (field.isStoredIn (RecordForm::recentModels))
            readRecentValue (object, field.key, record.*field.member);
    });
    return record;
}

Model modelFromJson (const juce::var& object)
{
    auto model = recordFromJson<ModelFields::all, Model> (object);
    // A missing size key means "standard", while a size that is present goes through
    // sizeLabelFromText. The flag below depends on this result, so the order matters.
    model.size = object.hasProperty (ModelFields::size.key) ? sizeLabelFromText (model.size) : juce::String ("standard");
    // A "lite" size can switch the flag on, but a saved true is never switched off.
    model.supportsLite = model.supportsLite || model.size == "lite";
    return model;
}

} // namespace

// Applies the rule LibraryStore::isAssetCompatible has for entries with files, so a change to one
// usually concerns the other. Gear that maps to no category refuses the model, even if its stored
// category is valid.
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

// Packs and their models keep the order given. Nothing is filtered here; packFromJson does that
// when reading.
juce::var toJson (const std::vector<RecentPack>& packs)
{
    juce::Array<juce::var> packArray;

    for (const auto& pack : packs)
    {
        juce::Array<juce::var> models;
        for (const auto& model : pack.models)
            models.add (recordToJson<ModelFields::all> (model));

        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("tone", recordToJson<ToneFields::all> (pack.tone));
        // Written as text, not as a number; packFromJson reads it back through readInt64.
        object->setProperty ("updatedAtMilliseconds", juce::String (pack.updatedAtMilliseconds));
        object->setProperty ("models", models);
        packArray.add (juce::var (object.release()));
    }

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("version", 1);
    root->setProperty ("packs", packArray);
    return juce::var (root.release());
}

// Gives no pack when the element is not an object, when its tone has no positive id or no
// category, or when no model survives the checks.
std::optional<RecentPack> packFromJson (const juce::var& element)
{
    if (element.getDynamicObject() == nullptr)
        return std::nullopt;

    RecentPack pack;
    const auto toneObject = element["tone"];
    pack.tone = toneObject.getDynamicObject() != nullptr ? recordFromJson<ToneFields::all, Tone> (toneObject) : Tone();
    pack.tone.modelsRequested = true;
    // A negative time is raised to 0, so "-5" reads as 0.
    pack.updatedAtMilliseconds = std::max<std::int64_t> (0, LibraryFiles::readInt64 (element["updatedAtMilliseconds"]));

    const auto toneCategory = assetCategoryFromText (pack.tone.gear, pack.tone.format);
    if (! toneCategory.has_value() || pack.tone.id <= 0)
        return std::nullopt;
    // The category derived from gear and format replaces the stored code.
    pack.tone.category = *toneCategory;

    if (auto* models = element["models"].getArray())
    {
        for (const auto& modelObject : *models)
        {
            if (modelObject.getDynamicObject() == nullptr)
                continue;

            auto model = modelFromJson (modelObject);
            // Blanks are filled from the tone before the category is derived and the model is
            // checked, since both steps read gear and format. A model saved without either can
            // thus still be listed.
            if (model.gear.isEmpty())
                model.gear = pack.tone.gear;
            if (model.format.isEmpty())
                model.format = pack.tone.format;
            // If nothing can be derived, the stored category stays, and isListableModel falls back
            // on it when gear is empty.
            if (const auto category = assetCategoryFromText (model.gear, model.format))
                model.category = *category;

            // A bad model is skipped by itself; the rest of the pack is still read.
            if (model.id <= 0 || ! isListableModel (model))
                continue;

            // Only a missing tone id is filled in; a different non-zero id is kept.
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
