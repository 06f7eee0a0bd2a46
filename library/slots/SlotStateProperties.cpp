/*
 * Converts a slot's records and labels to properties of a state tree and back. For tone and model,
 * the field tables drive both directions: each stored field goes out through the toStateJson
 * overload for its type and comes in through the matching StateJsonReader::read, so a new field
 * type needs both. The read path parses the text, fills a record, then decides from its content
 * whether the record counts as held. The functions share no state beyond the tree passed to them.
 */
#include "library/slots/SlotStateProperties.h"

#include "library/FileChecks.h"
#include "library/LibraryIndexJson.h"
#include "service/AssetKind.h"
#include "service/BoundedJson.h"
#include "service/BrowserStateKeys.h"
#include "service/JsonValues.h"
#include "service/ModelFields.h"
#include "service/RecordWords.h"
#include "service/ToneFields.h"

#include <optional>

namespace Karvo::Pelorin::Tone3000::SlotStateProperties
{
namespace
{

// The records' codec in the saved state: ids as signed decimal texts (so no reader loses
// digits to a double), files as full paths, categories and collections by their words.
juce::var toStateJson (AssetCategory category) { return assetCategoryCode (category); }
// A double holds whole numbers exactly only up to 2^53, so 9007199254740993 written as a number
// could come back as 9007199254740992.
juce::var toStateJson (std::int64_t id) { return juce::String (id); }
juce::var toStateJson (std::int32_t count) { return count; }
juce::var toStateJson (bool flag) { return flag; }
juce::var toStateJson (const juce::String& text) { return text; }
juce::var toStateJson (const juce::File& file) { return file.getFullPathName(); }
juce::var toStateJson (const juce::StringArray& texts) { return LibraryIndexJson::toJsonArray (texts); }
juce::var toStateJson (ModelCollection collection) { return modelCollectionWord (collection); }

// Reads one object of the saved state, which is outside input: a missing key reads as
// empty, 0 or false, ids from text or numbers, counts clamped, lists without empty texts,
// paths only when absolute, a record without a category as the slot's default one.
struct StateJsonReader
{
    // Held by reference, so a reader must not outlive the parsed value it was made from.
    const juce::var& json;
    AssetCategory defaultCategory;

    juce::String text (const char* key) const { return json[key].toString(); }

    void read (const char* key, AssetCategory& category) const
    {
        const auto code = text (key);
        // Only an empty code takes the default. Any other text goes through assetCategoryFromCode,
        // and toneFromStateJson later tests the model's result with isKnownCategory.
        category = code.isNotEmpty() ? assetCategoryFromCode (code) : defaultCategory;
    }

    void read (const char* key, std::int64_t& id) const
    {
        if (! isJsonObject (json) || ! json.hasProperty (key))
            id = 0;
        else if (const auto value = json[key]; value.isInt() || value.isInt64())
            id = static_cast<juce::int64> (value);
        else
            id = leadingInt64 (value.toString());
    }

    void read (const char* key, std::int32_t& count) const { count = json.hasProperty (key) ? jsonInt32 (json[key]) : 0; }
    void read (const char* key, bool& flag) const { flag = json.hasProperty (key) && (bool) json[key]; }
    void read (const char* key, juce::String& value) const { value = text (key); }
    void read (const char* key, juce::File& file) const { file = fileFromPath (text (key)); }
    void read (const char* key, ModelCollection& collection) const { collection = modelCollectionFromWord (text (key)); }

    void read (const char* key, juce::StringArray& texts) const
    {
        // Cleared first, so a missing key or a value that is no array leaves an empty list. The
        // array ["a", "", 5] gives "a" and "5".
        texts.clear();
        if (const auto* array = json[key].getArray())
            for (const auto& element : *array)
                if (const auto value = element.toString(); value.isNotEmpty())
                    texts.add (value);
    }
};

// The table is a template argument, which lets the storage test run at compile time: a field not
// marked for the saved state generates no code here and needs no toStateJson overload.
template <const auto& table, typename Record>
juce::String recordToJsonText (const Record& record)
{
    auto object = std::make_unique<juce::DynamicObject>();
    forEachField<table> ([&object, &record]<const auto& field>
    {
        if constexpr (field.isStoredIn (RecordForm::savedState))
            object->setProperty (field.key, toStateJson (record.*field.member));
    });
    // The var takes over the released object through its reference count and frees it after the
    // text is made.
    return juce::JSON::toString (juce::var (object.release()));
}

// The record read from the JSON text under `key`; none when the text is no JSON object.
template <const auto& table, typename Record>
std::optional<Record> recordFromJsonText (const juce::ValueTree& tree, const juce::Identifier& key, AssetCategory defaultCategory)
{
    const auto text = tree[key].toString();
    if (text.isEmpty())
        return std::nullopt;

    // The nesting limit keeps a deeply nested text from exhausting the stack in a recursive parse.
    // A failed parse gives no object and ends at the next test.
    const auto json = parseJsonWithNestingLimit (text);
    if (! isJsonObject (json))
        return std::nullopt;

    // Fields not marked for the saved state keep the defaults they get here.
    Record record;
    const StateJsonReader reader { json, defaultCategory };
    forEachField<table> ([&reader, &record]<const auto& field>
    {
        if constexpr (field.isStoredIn (RecordForm::savedState))
            reader.read (field.key, record.*field.member);
    });
    return record;
}

} // namespace

void toneAndModelToJson (juce::ValueTree& tree, const LoadedAssetInfo& info, const juce::Identifier& toneKey,
                         const juce::Identifier& modelKey)
{
    // The null last argument is the undo manager, so writing the state creates no undo step.
    if (info.hasTone)
        tree.setProperty (toneKey, recordToJsonText<ToneFields::all> (info.tone), nullptr);

    if (info.hasModel)
        tree.setProperty (modelKey, recordToJsonText<ModelFields::all> (info.model), nullptr);
}

// The has flags are set from the identifying fields first, and the later checks can only take them
// away. A rejected record's fields stay filled in, so callers must go by the flags.
LoadedAssetInfo toneFromStateJson (const juce::ValueTree& tree, const juce::Identifier& toneKey, const juce::Identifier& modelKey,
                                   AssetCategory defaultCategory)
{
    LoadedAssetInfo info;

    if (auto tone = recordFromJsonText<ToneFields::all, Tone> (tree, toneKey, defaultCategory))
    {
        info.tone = std::move (*tone);
        const auto& t = info.tone;
        // One filled field is enough: a tone with id 0 and only a title is held, while the text
        // "{}" reads as no tone.
        info.hasTone = ! (t.id == 0 && t.title.isEmpty() && t.description.isEmpty() && t.userName.isEmpty() && t.imageUrl.isEmpty()
                          && t.localImagePath == juce::File());
    }

    if (auto model = recordFromJsonText<ModelFields::all, Model> (tree, modelKey, defaultCategory))
    {
        info.model = std::move (*model);
        auto& m = info.model;
        // Taken from the disk at the time of reading, so a model whose file was deleted since the
        // save comes back as not downloaded but keeps its record.
        m.downloadState = isExistingFile (m.localFilePath) ? ModelDownloadState::downloaded : ModelDownloadState::notDownloaded;
        info.hasModel = ! (m.toneId == 0 && m.id == 0 && m.name.isEmpty() && m.modelUrl.isEmpty() && m.localFilePath == juce::File());
    }

    if (info.hasTone)
    {
        // Replaces the category read from the JSON, so for a tone the saved code and the default
        // category have no lasting effect.
        if (const auto mapped = assetCategoryFromText (info.tone.gear, info.tone.format))
            info.tone.category = *mapped;
        else
            info.hasTone = false;
    }

    if (info.hasModel)
    {
        const auto kind = assetKindFromText (info.model.format);
        const auto c = info.model.category;
        const bool ampLike = c == AssetCategory::ampCabCombo || c == AssetCategory::amp;
        const bool known = isKnownCategory (c);
        // The two amp categories take only nam, the other known ones nam or ir: an amp model with
        // format "ir" is dropped, a cab model with the same format is kept.
        info.hasModel = known && (ampLike ? kind == AssetKind::nam : (kind == AssetKind::nam || kind == AssetKind::ir));
    }

    return info;
}

void writeLocalPackLocation (juce::ValueTree& tree, const LoadedPack& pack, const juce::Identifier& directoryKey,
                             const juce::Identifier& selectedKey)
{
    // The absolute-path test must come before the File is built, since juce::File expects an
    // absolute path and asserts on others in debug builds.
    if (! pack.local || ! juce::File::isAbsolutePath (pack.directory) || ! juce::File (pack.directory).isDirectory())
        return;

    tree.setProperty (directoryKey, pack.directory, nullptr);
    if (pack.selectedRelativePath.isNotEmpty())
        tree.setProperty (selectedKey, pack.selectedRelativePath, nullptr);
}

// Nothing is removed here: an empty label, missing artwork or a tone id of 0 leaves its key as the
// tree already had it.
void writeSlotSummaryProperties (juce::ValueTree& tree, const LoadedAssetSummary& summary, const juce::String& artworkPath,
                                 std::int64_t toneId, const char* prefix)
{
    using namespace BrowserStateKeys;

    if (summary.displayName.isNotEmpty())
        tree.setProperty (slotKey (prefix, displayName), summary.displayName, nullptr);
    if (summary.fileName.isNotEmpty())
        tree.setProperty (slotKey (prefix, fileName), summary.fileName, nullptr);
    if (summary.hasCategory)
        tree.setProperty (slotKey (prefix, category), assetCategoryCode (summary.category), nullptr);
    tree.setProperty (displayNameFlagKey (prefix, supportsLiteSuffix), summary.supportsLite, nullptr);
    tree.setProperty (displayNameFlagKey (prefix, usesLiteParameterSuffix), summary.usesLiteParameter, nullptr);
    // The key is qualified because the parameter of the same name hides the one brought in by the
    // using directive; toneId below needs the same.
    if (isExistingFile (fileFromPath (artworkPath)))
        tree.setProperty (slotKey (prefix, BrowserStateKeys::artworkPath), artworkPath, nullptr);
    if (toneId != 0)
        tree.setProperty (slotKey (prefix, BrowserStateKeys::toneId), juce::String (toneId), nullptr);
}

LoadedAssetSummary readStateSummaryHint (const juce::ValueTree& tree, const char* prefix)
{
    using namespace BrowserStateKeys;

    LoadedAssetSummary summary;
    summary.displayName = tree[slotKey (prefix, displayName)].toString();
    summary.fileName = tree[slotKey (prefix, fileName)].toString();
    // No default category is put in here, unlike in the record reader: without a code hasCategory
    // stays false, so the restore can tell unknown from known.
    if (const auto code = tree[slotKey (prefix, category)].toString(); code.isNotEmpty())
    {
        summary.category = assetCategoryFromCode (code);
        summary.hasCategory = true;
    }
    // A missing property is a void var, which converts to false.
    summary.supportsLite = (bool) tree[displayNameFlagKey (prefix, supportsLiteSuffix)];
    summary.usesLiteParameter = (bool) tree[displayNameFlagKey (prefix, usesLiteParameterSuffix)];
    return summary;
}

juce::File readStateArtworkPath (const juce::ValueTree& tree, const juce::Identifier& key)
{
    const auto file = fileFromPath (tree[key].toString());
    // Checked again on reading, as the image may have gone since the path was saved.
    return isExistingFile (file) ? file : juce::File();
}

} // namespace Karvo::Pelorin::Tone3000::SlotStateProperties
