// Every stored form of the records keeps exactly its keys, in its order and with its JSON
// types, and reads back every field it stores: the recent-models file, the tone and model
// JSON of the saved browser state and the library index entry, which also holds fields of
// its tone and model under keys of its own. The keys below are the forms' own lists,
// written out here rather than taken from the field tables, so that a change of a table
// that would change a stored file fails here.

#include "library/LibraryIndexFields.h"
#include "library/LibraryIndexJson.h"
#include "library/LibraryIndexText.h"
#include "library/RecentModelsJson.h"
#include "library/slots/SlotStateProperties.h"
#include "service/BoundedJson.h"
#include "service/ModelFields.h"
#include "service/ToneFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <span>
#include <type_traits>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

// One key of a written object: its name and the JSON type of its value.
struct Key
{
    const char* name;
    const char* type; // "string", "number", "bool" or "array"
};

juce::String jsonType (const juce::var& value)
{
    if (value.isString())
        return "string";
    if (value.isBool())
        return "bool";
    if (value.isArray())
        return "array";
    if (value.isInt() || value.isInt64() || value.isDouble())
        return "number";
    return "other";
}

// The object holds exactly `keys`, in their order, each with its type.
void expectKeys (const juce::var& object, std::span<const Key> keys)
{
    ASSERT_NE (object.getDynamicObject(), nullptr);
    const auto& properties = object.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), (int) keys.size());

    int index = 0;
    for (const auto& key : keys)
    {
        EXPECT_EQ (properties.getName (index).toString(), key.name) << "at " << index;
        EXPECT_EQ (jsonType (properties.getValueAt (index)), key.type) << key.name;
        ++index;
    }
}

constexpr Key recentToneKeys[] {
    { "category", "string" },        { "id", "number" },
    { "title", "string" },           { "description", "string" },
    { "userName", "string" },        { "userAvatarUrl", "string" },
    { "gear", "string" },            { "format", "string" },
    { "imageUrl", "string" },        { "favorited", "bool" },
    { "created", "bool" },           { "makes", "array" },
    { "tags", "array" },             { "a1ModelsCount", "number" },
    { "a2ModelsCount", "number" },   { "irsCount", "number" },
    { "customModelsCount", "number" }, { "downloadsCount", "number" },
    { "favoritesCount", "number" },  { "availableModelsCount", "number" },
};

constexpr Key recentModelKeys[] {
    { "category", "string" }, { "id", "number" },     { "toneId", "number" }, { "name", "string" },
    { "modelUrl", "string" }, { "gear", "string" },   { "format", "string" }, { "size", "string" },
    { "architectureVersion", "string" },              { "supportsLite", "bool" },
};

constexpr Key stateToneKeys[] {
    { "category", "string" },           { "id", "string" },
    { "title", "string" },              { "description", "string" },
    { "userName", "string" },           { "userAvatarUrl", "string" },
    { "gear", "string" },               { "format", "string" },
    { "imageUrl", "string" },           { "localImagePath", "string" },
    { "manual", "bool" },               { "favorited", "bool" },
    { "created", "bool" },              { "favoriteSyncInProgress", "bool" },
    { "hasDownloadedModels", "bool" },  { "hasSavedModels", "bool" },
    { "makes", "array" },               { "tags", "array" },
    { "a1ModelsCount", "number" },      { "a2ModelsCount", "number" },
    { "irsCount", "number" },           { "customModelsCount", "number" },
    { "downloadsCount", "number" },     { "favoritesCount", "number" },
    { "availableModelsCount", "number" },
};

constexpr Key stateModelKeys[] {
    { "category", "string" },      { "id", "string" },     { "toneId", "string" },  { "name", "string" },
    { "modelUrl", "string" },      { "gear", "string" },   { "format", "string" },  { "size", "string" },
    { "architectureVersion", "string" }, { "localFilePath", "string" }, { "manual", "bool" },
    { "collection", "string" },    { "supportsLite", "bool" },
};

constexpr Key indexEntryKeys[] {
    { "collection", "string" },        { "category", "string" },        { "toneId", "number" },
    { "modelId", "number" },           { "sourceUrl", "string" },       { "path", "string" },
    { "displayName", "string" },       { "toneTitle", "string" },       { "toneDescription", "string" },
    { "userName", "string" },          { "userAvatarUrl", "string" },   { "imageUrl", "string" },
    { "makes", "array" },              { "tags", "array" },             { "searchText", "string" },
    { "format", "string" },            { "gear", "string" },            { "size", "string" },
    { "architecture", "string" },      { "sourceType", "string" },      { "supportsLite", "bool" },
    { "imageCachePath", "string" },    { "a1ModelsCount", "number" },   { "a2ModelsCount", "number" },
    { "irsCount", "number" },          { "customModelsCount", "number" }, { "downloadsCount", "number" },
    { "favoritesCount", "number" },    { "availableModelsCount", "number" }, { "metadataOnly", "bool" },
    { "createdAtMilliseconds", "number" }, { "updatedAtMilliseconds", "number" },
};

// Every field of a tone away from its default, the gear and format agreeing with the
// category (readers derive the category from them), an id past a double's precision.
Tone fullTone()
{
    Tone tone;
    tone.category = AssetCategory::cab;
    tone.id = 9007199254740993;
    tone.title = "Big Room";
    tone.description = juce::String::fromUTF8 ("Gr\xc3\xbcn \"quoted\"\nline");
    tone.userName = "kim";
    tone.userAvatarUrl = "https://a/k.png";
    tone.gear = "cab";
    tone.format = "ir";
    tone.imageUrl = "https://i/1.png";
    tone.localImagePath = juce::File ("/nowhere/artwork.png");
    tone.manual = tone.favorited = tone.created = tone.favoriteSyncInProgress = true;
    tone.hasDownloadedModels = tone.hasSavedModels = true;
    tone.makes = { "Marshall", "Vox" };
    tone.tags = { "crunch" };
    tone.a1ModelsCount = 1;
    tone.a2ModelsCount = 2;
    tone.irsCount = 3;
    tone.customModelsCount = 4;
    tone.downloadsCount = 5;
    tone.favoritesCount = std::numeric_limits<std::int32_t>::max();
    tone.availableModelsCount = 7;
    tone.modelsExpanded = tone.modelsRequested = tone.modelsLoading = true;
    tone.modelsError = "No models";
    return tone;
}

Model fullModel()
{
    Model model;
    model.category = AssetCategory::cab;
    model.id = 123456789012345678; // ids of more digits are written as texts in the files
    model.toneId = 9007199254740993;
    model.name = "Room 1";
    model.modelUrl = "https://m/1.wav";
    model.gear = "cab";
    model.format = "ir";
    model.size = "lite";
    model.architectureVersion = "2";
    model.downloadState = ModelDownloadState::loading;
    model.downloadProgress = 0.5;
    model.localFilePath = juce::File ("/nowhere/room.wav");
    model.errorMessage = "failed";
    model.manual = true;
    model.collection = ModelCollection::created;
    model.selected = model.supportsLite = true;
    model.extraText = "extra";
    return model;
}

// Each field of `table` that `form` stores reads back as written; every other field reads
// as its default, but for those `readAnyway` names.
template <const auto& table, typename Record>
void expectRoundTrip (const Record& read, const Record& written, RecordForm form, std::initializer_list<const char*> readAnyway = {})
{
    const Record defaults;
    forEachField<table> ([&]<const auto& field>
    {
        SCOPED_TRACE (field.key);
        const bool readAsDefault = std::find_if (readAnyway.begin(), readAnyway.end(),
                                                 [] (const char* key) { return juce::String (key) == field.key; })
                                == readAnyway.end();
        if (field.isStoredIn (form))
        {
            EXPECT_TRUE (read.*field.member == written.*field.member);
        }
        else if (readAsDefault)
        {
            EXPECT_TRUE (read.*field.member == defaults.*field.member);
        }
    });
}

TEST (RecordFormsTest, theRecentModelsFileKeepsTheToneAndModelFieldsItStores)
{
    RecentPack pack;
    pack.tone = fullTone();
    pack.models.add (fullModel());
    pack.updatedAtMilliseconds = 1735689600123;

    const auto text = juce::JSON::toString (RecentModelsJson::toJson ({ pack }), true, 15);
    const auto root = parseJsonWithNestingLimit (text);
    expectKeys (root["packs"][0]["tone"], recentToneKeys);
    expectKeys (root["packs"][0]["models"][0], recentModelKeys);

    const auto read = RecentModelsJson::packFromJson (root["packs"][0]);
    ASSERT_TRUE (read.has_value());
    // A tone read from the file has its models in hand.
    expectRoundTrip<ToneFields::all> (read->tone, pack.tone, RecordForm::recentModels, { "modelsRequested" });
    EXPECT_TRUE (read->tone.modelsRequested);
    ASSERT_EQ (read->models.size(), 1);
    expectRoundTrip<ModelFields::all> (read->models[0], pack.models[0], RecordForm::recentModels);
    EXPECT_EQ (read->updatedAtMilliseconds, pack.updatedAtMilliseconds);
}

TEST (RecordFormsTest, theSavedStateKeepsTheToneAndModelFieldsItStores)
{
    LoadedAssetInfo info;
    info.hasTone = info.hasModel = true;
    info.tone = fullTone();
    info.model = fullModel();

    juce::ValueTree tree ("Tone3000Browser");
    SlotStateProperties::toneAndModelToJson (tree, info, "currentIrToneMetadataJson", "currentIrModelMetadataJson");
    expectKeys (parseJsonWithNestingLimit (tree["currentIrToneMetadataJson"].toString()), stateToneKeys);
    expectKeys (parseJsonWithNestingLimit (tree["currentIrModelMetadataJson"].toString()), stateModelKeys);

    const auto read = SlotStateProperties::toneFromStateJson (tree, "currentIrToneMetadataJson", "currentIrModelMetadataJson",
                                                              AssetCategory::amp);
    ASSERT_TRUE (read.hasTone);
    ASSERT_TRUE (read.hasModel);
    expectRoundTrip<ToneFields::all> (read.tone, info.tone, RecordForm::savedState);
    // The download state is the file's: this one is not on disk.
    expectRoundTrip<ModelFields::all> (read.model, info.model, RecordForm::savedState);
}

TEST (RecordFormsTest, theLibraryIndexKeepsEveryFieldOfAnEntry)
{
    LibraryAsset asset;
    asset.category = AssetCategory::pedal;
    asset.toneId = -123456789012345678; // ids of more digits are written as texts
    asset.modelId = 123456789012345678;
    asset.sourceUrl = "https://m/1.nam";
    asset.path = "Pedals/model-1-Drive.nam";
    asset.displayName = "Drive";
    asset.toneTitle = "Drive Tone";
    asset.toneDescription = juce::String::fromUTF8 ("Gr\xc3\xbcn \"quoted\" \\ tab\t");
    asset.userName = "kim";
    asset.userAvatarUrl = "https://a/k.png";
    asset.imageUrl = "https://i/1.png";
    asset.makes = { "Ibanez", "" };
    asset.tags = { "drive" };
    asset.searchText = "drive tone kim";
    asset.format = "nam";
    asset.gear = "pedal";
    asset.size = "lite";
    asset.architecture = "2";
    asset.sourceType = "tone3000";
    asset.supportsLite = true;
    asset.imageCachePath = ".image-cache/1.png";
    asset.a1ModelsCount = 1;
    asset.a2ModelsCount = 2;
    asset.irsCount = 3;
    asset.customModelsCount = 4;
    asset.downloadsCount = 5;
    asset.favoritesCount = 6;
    asset.availableModelsCount = 7;
    asset.collection = ModelCollection::favorites;
    asset.metadataOnly = true;
    asset.createdAtMilliseconds = 1735689600123;
    asset.updatedAtMilliseconds = 1735689600456;

    juce::MemoryOutputStream out;
    LibraryIndexText::writeIndex (out, { asset }, ModelCollection::favorites);
    const auto block = out.getMemoryBlock();

    juce::Array<juce::var> entries;
    ASSERT_TRUE (LibraryIndexText::readEntries (block, [&] (const juce::var& entry) { entries.add (entry); }, [&] { entries.clear(); }));
    ASSERT_EQ (entries.size(), 1);
    expectKeys (entries[0], indexEntryKeys);

    // Read into another collection's index, the entry keeps the collection it names.
    const auto read = LibraryIndexJson::fromJson (entries[0], ModelCollection::manual);
    forEachField<LibraryIndexFields::all> ([&]<const auto& field>
    {
        SCOPED_TRACE (field.key);
        EXPECT_TRUE (read.*field.member == asset.*field.member);
    });
}

// Which field of a tone or a model each index key holds, and of which key of that record:
// the index's own list.
struct Link
{
    const char* entryKey;
    const char* recordKey;
};

constexpr Link entryToneLinks[] {
    { "category", "category" },           { "toneId", "id" },
    { "toneTitle", "title" },             { "toneDescription", "description" },
    { "userName", "userName" },           { "userAvatarUrl", "userAvatarUrl" },
    { "imageUrl", "imageUrl" },           { "makes", "makes" },
    { "tags", "tags" },                   { "format", "format" },
    { "gear", "gear" },                   { "a1ModelsCount", "a1ModelsCount" },
    { "a2ModelsCount", "a2ModelsCount" }, { "irsCount", "irsCount" },
    { "customModelsCount", "customModelsCount" }, { "downloadsCount", "downloadsCount" },
    { "favoritesCount", "favoritesCount" }, { "availableModelsCount", "availableModelsCount" },
};

constexpr Link entryModelLinks[] {
    { "collection", "collection" }, { "category", "category" },       { "toneId", "toneId" },
    { "modelId", "id" },            { "sourceUrl", "modelUrl" },      { "displayName", "name" },
    { "format", "format" },         { "gear", "gear" },               { "size", "size" },
    { "architecture", "architectureVersion" },                         { "supportsLite", "supportsLite" },
};

bool sameKey (const char* a, const char* b)
{
    return juce::String (a) == b;
}

// Each field of the entry that `links` names holds the record's field of the linked key;
// every other field of the entry is its default.
template <const auto& recordTable, typename Record>
void expectEntryHolds (const LibraryAsset& entry, const Record& record, std::span<const Link> links)
{
    const LibraryAsset defaults;
    forEachField<LibraryIndexFields::all> ([&]<const auto& entryField>
    {
        SCOPED_TRACE (entryField.key);
        using Value = std::remove_cvref_t<decltype (entry.*entryField.member)>;
        const auto link = std::find_if (links.begin(), links.end(), [] (const Link& l) { return sameKey (l.entryKey, entryField.key); });
        if (link == links.end())
        {
            EXPECT_TRUE (entry.*entryField.member == defaults.*entryField.member);
            return;
        }

        int found = 0;
        forEachField<recordTable> ([&]<const auto& recordField>
        {
            if constexpr (std::is_same_v<typename std::remove_cvref_t<decltype (recordField)>::ValueType, Value>)
            {
                if (sameKey (recordField.key, link->recordKey))
                {
                    ++found;
                    EXPECT_TRUE (entry.*entryField.member == record.*recordField.member);
                }
            }
        });
        EXPECT_EQ (found, 1);
    });
}

// Every field of the record that no link names is its default.
template <const auto& recordTable, typename Record>
void expectOnlyLinkedFieldsSet (const Record& record, std::span<const Link> links)
{
    const Record defaults;
    forEachField<recordTable> ([&]<const auto& field>
    {
        SCOPED_TRACE (field.key);
        if (std::none_of (links.begin(), links.end(), [] (const Link& l) { return sameKey (l.recordKey, field.key); }))
        {
            EXPECT_TRUE (record.*field.member == defaults.*field.member);
        }
    });
}

TEST (RecordFormsTest, anIndexEntryHoldsTheFieldsOfItsToneAndModelUnderItsOwnKeys)
{
    const auto tone = fullTone();
    LibraryAsset ofTone;
    LibraryIndexFields::copyToneIntoEntry (tone, ofTone);
    expectEntryHolds<ToneFields::all> (ofTone, tone, entryToneLinks);
    Tone toneBack;
    LibraryIndexFields::copyEntryIntoTone (ofTone, toneBack);
    expectEntryHolds<ToneFields::all> (ofTone, toneBack, entryToneLinks);
    expectOnlyLinkedFieldsSet<ToneFields::all> (toneBack, entryToneLinks);

    const auto model = fullModel();
    LibraryAsset ofModel;
    LibraryIndexFields::copyModelIntoEntry (model, ofModel);
    expectEntryHolds<ModelFields::all> (ofModel, model, entryModelLinks);
    Model modelBack;
    LibraryIndexFields::copyEntryIntoModel (ofModel, modelBack);
    expectEntryHolds<ModelFields::all> (ofModel, modelBack, entryModelLinks);
    expectOnlyLinkedFieldsSet<ModelFields::all> (modelBack, entryModelLinks);
}

// Only what a tone's description says replaces an entry's: a text or a list not empty, a
// count above 0; the entry's identity and what it says of its model and file stay.
TEST (RecordFormsTest, anEntryTakesWhatAToneOrAnotherEntryOfItSays)
{
    LibraryAsset original;
    original.category = AssetCategory::cab;
    original.toneId = 7;
    original.modelId = 8;
    original.displayName = "Room";
    original.toneTitle = "Old title";
    original.userName = "kim";
    original.tags = { "room" };
    original.a1ModelsCount = original.a2ModelsCount = 2;

    Tone says;
    says.id = 99;
    says.category = AssetCategory::pedal;
    says.title = "New title";
    says.makes = { "Vox" };
    says.a1ModelsCount = 5;
    says.a2ModelsCount = -1;

    auto entry = original;
    EXPECT_TRUE (LibraryIndexFields::takeToneDescription (entry, says));
    auto expected = original;
    expected.toneTitle = "New title";
    expected.makes = { "Vox" };
    expected.a1ModelsCount = 5;
    EXPECT_TRUE (LibraryIndexFields::sameEntry (entry, expected));
    EXPECT_FALSE (LibraryIndexFields::sameEntry (entry, original));
    EXPECT_FALSE (LibraryIndexFields::takeToneDescription (entry, says)); // nothing new

    LibraryAsset other;
    other.toneId = 7;
    other.toneDescription = "Said elsewhere";
    other.displayName = "Other";
    EXPECT_TRUE (LibraryIndexFields::takeToneDescription (entry, other));
    expected.toneDescription = "Said elsewhere";
    EXPECT_TRUE (LibraryIndexFields::sameEntry (entry, expected));
}

// A newer copy of a tone keeps what it says and borrows what it lacks from an older one:
// its description and the user's marks, never its identity or this machine's state; for
// a Tone and for a library entry alike.
TEST (RecordFormsTest, missingToneFieldsAreFilledFromAnOlderCopy)
{
    Tone fresh;
    fresh.id = 5;
    fresh.title = "New title";
    const auto older = fullTone();
    fillMissingToneFields (fresh, older);

    forEachField<ToneFields::all> ([&]<const auto& field>
    {
        SCOPED_TRACE (field.key);
        if (juce::String (field.key) == "title" || juce::String (field.key) == "id")
            return; // its own, checked below
        const bool filled = field.role == FieldRole::description || field.role == FieldRole::userMark;
        EXPECT_TRUE (fresh.*field.member == (filled ? older : Tone()).*field.member);
    });
    EXPECT_EQ (fresh.id, 5);
    EXPECT_EQ (fresh.title, "New title");

    LibraryAsset entry;
    entry.toneTitle = "New title";
    entry.downloadsCount = 9;
    LibraryAsset reference;
    reference.category = AssetCategory::cab;
    reference.toneId = 7;
    reference.toneTitle = "Old title";
    reference.toneDescription = "Old description";
    reference.userName = "kim";
    reference.userAvatarUrl = "https://a/k.png";
    reference.imageUrl = "https://i/1.png";
    reference.makes = { "Vox" };
    reference.tags = { "room" };
    reference.format = "ir";
    reference.gear = "cab";
    reference.a1ModelsCount = reference.a2ModelsCount = reference.irsCount = reference.customModelsCount = 2;
    reference.downloadsCount = reference.favoritesCount = reference.availableModelsCount = 3;
    reference.path = "Cabs/room.wav";
    reference.displayName = "Room";
    reference.size = "lite";
    reference.searchText = "room";
    fillMissingToneFields<LibraryIndexFields::all> (entry, reference);

    EXPECT_EQ (entry.toneTitle, "New title");
    EXPECT_EQ (entry.toneDescription, "Old description");
    EXPECT_EQ (entry.userName, "kim");
    EXPECT_EQ (entry.userAvatarUrl, "https://a/k.png");
    EXPECT_EQ (entry.imageUrl, "https://i/1.png");
    EXPECT_EQ (entry.makes, juce::StringArray ("Vox"));
    EXPECT_EQ (entry.tags, juce::StringArray ("room"));
    EXPECT_EQ (entry.format, "ir");
    EXPECT_EQ (entry.gear, "cab");
    EXPECT_EQ (entry.a1ModelsCount + entry.a2ModelsCount + entry.irsCount + entry.customModelsCount, 8);
    EXPECT_EQ (entry.downloadsCount, 9);
    EXPECT_EQ (entry.favoritesCount + entry.availableModelsCount, 6);
    // The entry's identity and the model it describes stay its own.
    EXPECT_EQ (entry.category, AssetCategory::amp);
    EXPECT_EQ (entry.toneId, 0);
    EXPECT_TRUE (entry.path.isEmpty() && entry.displayName.isEmpty() && entry.size.isEmpty() && entry.searchText.isEmpty());
}

} // namespace
} // namespace librarytest
