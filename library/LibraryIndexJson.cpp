#include "library/LibraryIndexJson.h"

#include "library/LibraryFiles.h"
#include "service/RecordWords.h"

#include <string>
#include <type_traits>

namespace Karvo::Pelorin::Tone3000::LibraryIndexJson
{
namespace
{

// The entry's keys, made once: naming a key by its text looks it up in the string pool,
// under its lock, on every use, and a large index names them millions of times.
struct Keys
{
    const juce::Identifier collection { "collection" };
    const juce::Identifier category { "category" };
    const juce::Identifier toneId { "toneId" };
    const juce::Identifier modelId { "modelId" };
    const juce::Identifier sourceUrl { "sourceUrl" };
    const juce::Identifier path { "path" };
    const juce::Identifier displayName { "displayName" };
    const juce::Identifier toneTitle { "toneTitle" };
    const juce::Identifier toneDescription { "toneDescription" };
    const juce::Identifier userName { "userName" };
    const juce::Identifier userAvatarUrl { "userAvatarUrl" };
    const juce::Identifier imageUrl { "imageUrl" };
    const juce::Identifier makes { "makes" };
    const juce::Identifier tags { "tags" };
    const juce::Identifier searchText { "searchText" };
    const juce::Identifier format { "format" };
    const juce::Identifier gear { "gear" };
    const juce::Identifier size { "size" };
    const juce::Identifier architecture { "architecture" };
    const juce::Identifier sourceType { "sourceType" };
    const juce::Identifier supportsLite { "supportsLite" };
    const juce::Identifier imageCachePath { "imageCachePath" };
    const juce::Identifier a1ModelsCount { "a1ModelsCount" };
    const juce::Identifier a2ModelsCount { "a2ModelsCount" };
    const juce::Identifier irsCount { "irsCount" };
    const juce::Identifier customModelsCount { "customModelsCount" };
    const juce::Identifier downloadsCount { "downloadsCount" };
    const juce::Identifier favoritesCount { "favoritesCount" };
    const juce::Identifier availableModelsCount { "availableModelsCount" };
    const juce::Identifier metadataOnly { "metadataOnly" };
    const juce::Identifier createdAtMilliseconds { "createdAtMilliseconds" };
    const juce::Identifier updatedAtMilliseconds { "updatedAtMilliseconds" };
};

const Keys& keys()
{
    static const Keys made;
    return made;
}

// A text as juce::JSON writes it: printable ASCII as it is (quote and backslash escaped),
// the usual control escapes, anything else as \u escapes of its UTF-16 form. Runs of plain
// bytes are copied whole; only the rest is decoded character by character.
void appendQuoted (std::string& out, const juce::String& text)
{
    out += '"';
    const char* p = text.toRawUTF8();

    for (;;)
    {
        const char* run = p;
        while (*p >= 32 && *p < 127 && *p != '"' && *p != '\\')
            ++p;
        out.append (run, (size_t) (p - run));

        if (*p == 0)
            break;

        juce::CharPointer_UTF8 character (p);
        const auto c = character.getAndAdvance();
        p = character.getAddress();

        switch (c)
        {
            case '\"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
            {
                const auto escape = [&out] (unsigned short unit) {
                    out += "\\u";
                    out += juce::String::toHexString ((int) unit).paddedLeft ('0', 4).toStdString();
                };
                if (juce::CharPointer_UTF16::getBytesRequiredFor (c) > 2)
                {
                    juce::CharPointer_UTF16::CharType units[2];
                    juce::CharPointer_UTF16 utf16 (units);
                    utf16.write (c);
                    escape ((unsigned short) units[0]);
                    escape ((unsigned short) units[1]);
                }
                else
                {
                    escape ((unsigned short) c);
                }
                break;
            }
        }
    }

    out += '"';
}

} // namespace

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

// Every key of the entry with its value, in the index's order: texts as juce::String, ids
// and times as LibraryFiles::int64ToJson gives them, counts as std::int32_t, flags as bool,
// lists as juce::StringArray. toJson and appendJsonText both walk it, so they never differ.
template <typename Field>
void forEachField (const LibraryAsset& asset, Field&& set)
{
    const auto& k = keys();

    set (k.collection, juce::String (modelCollectionWord (asset.collection)));
    set (k.category, juce::String (assetCategoryCode (asset.category)));
    set (k.toneId, LibraryFiles::int64ToJson (asset.toneId));
    set (k.modelId, LibraryFiles::int64ToJson (asset.modelId));
    set (k.sourceUrl, asset.sourceUrl);
    set (k.path, asset.path);
    set (k.displayName, asset.displayName);
    set (k.toneTitle, asset.toneTitle);
    set (k.toneDescription, asset.toneDescription);
    set (k.userName, asset.userName);
    set (k.userAvatarUrl, asset.userAvatarUrl);
    set (k.imageUrl, asset.imageUrl);
    set (k.makes, asset.makes);
    set (k.tags, asset.tags);
    set (k.searchText, asset.searchText);
    set (k.format, asset.format);
    set (k.gear, asset.gear);
    set (k.size, asset.size);
    set (k.architecture, asset.architecture);
    set (k.sourceType, asset.sourceType);
    set (k.supportsLite, asset.supportsLite);
    set (k.imageCachePath, asset.imageCachePath);
    set (k.a1ModelsCount, asset.a1ModelsCount);
    set (k.a2ModelsCount, asset.a2ModelsCount);
    set (k.irsCount, asset.irsCount);
    set (k.customModelsCount, asset.customModelsCount);
    set (k.downloadsCount, asset.downloadsCount);
    set (k.favoritesCount, asset.favoritesCount);
    set (k.availableModelsCount, asset.availableModelsCount);
    set (k.metadataOnly, asset.metadataOnly);
    set (k.createdAtMilliseconds, LibraryFiles::int64ToJson (asset.createdAtMilliseconds));
    set (k.updatedAtMilliseconds, LibraryFiles::int64ToJson (asset.updatedAtMilliseconds));
}


juce::var toJson (const LibraryAsset& asset)
{
    auto object = std::make_unique<juce::DynamicObject>();
    forEachField (asset, [&object] (const juce::Identifier& key, const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype (value)>, juce::StringArray>)
            object->setProperty (key, toJsonArray (value));
        else
            object->setProperty (key, value);
    });
    return juce::var (object.release());
}

void appendJsonText (const LibraryAsset& asset, std::string& out)
{
    out += '{';
    bool first = true;
    forEachField (asset, [&out, &first] (const juce::Identifier& key, const auto& value) {
        using Value = std::decay_t<decltype (value)>;
        if (! first)
            out += ", ";
        first = false;
        appendQuoted (out, key.toString());
        out += ": ";

        if constexpr (std::is_same_v<Value, juce::StringArray>)
        {
            out += '[';
            for (int i = 0; i < value.size(); ++i)
            {
                if (i > 0)
                    out += ", ";
                appendQuoted (out, value[i]);
            }
            out += ']';
        }
        else if constexpr (std::is_same_v<Value, juce::String>)
            appendQuoted (out, value);
        else if constexpr (std::is_same_v<Value, bool>)
            out += value ? "true" : "false";
        else if constexpr (std::is_same_v<Value, juce::var>)
        {
            if (value.isString())
                appendQuoted (out, value.toString());
            else
                out += std::to_string ((juce::int64) value);
        }
        else
            out += std::to_string (value);
    });
    out += '}';
}

LibraryAsset fromJson (const juce::var& entry, ModelCollection indexCollection)
{
    const auto text = [&entry] (const juce::Identifier& key) { return entry[key].toString(); };
    const auto count = [&entry] (const juce::Identifier& key) { return (std::int32_t) LibraryFiles::readLow32 (entry[key]); };
    const auto time = [&entry] (const juce::Identifier& key) { return std::max<std::int64_t> (0, LibraryFiles::readInt64 (entry[key])); };
    const auto& k = keys();

    LibraryAsset asset;
    const auto collectionWord = text (k.collection);
    asset.collection = collectionWord.isEmpty() ? indexCollection : modelCollectionFromWord (collectionWord);
    asset.category = assetCategoryFromCode (text (k.category));
    asset.toneId = LibraryFiles::readInt64 (entry[k.toneId]);
    asset.modelId = LibraryFiles::readInt64 (entry[k.modelId]);
    asset.sourceUrl = text (k.sourceUrl);
    asset.path = text (k.path);
    asset.displayName = text (k.displayName);
    asset.toneTitle = text (k.toneTitle);
    asset.toneDescription = text (k.toneDescription);
    asset.userName = text (k.userName);
    asset.userAvatarUrl = text (k.userAvatarUrl);
    asset.imageUrl = text (k.imageUrl);
    asset.makes = readStringArray (entry, k.makes);
    asset.tags = readStringArray (entry, k.tags);
    asset.searchText = text (k.searchText);
    asset.format = text (k.format);
    asset.gear = text (k.gear);
    asset.size = text (k.size);
    asset.architecture = text (k.architecture);
    asset.sourceType = text (k.sourceType);

    const auto supportsLite = entry[k.supportsLite];
    asset.supportsLite = supportsLite.isVoid() ? sizeLabelFromText (asset.size) == "lite" : (bool) supportsLite;

    asset.imageCachePath = text (k.imageCachePath);
    asset.a1ModelsCount = count (k.a1ModelsCount);
    asset.a2ModelsCount = count (k.a2ModelsCount);
    asset.irsCount = count (k.irsCount);
    asset.customModelsCount = count (k.customModelsCount);
    asset.downloadsCount = count (k.downloadsCount);
    asset.favoritesCount = count (k.favoritesCount);
    asset.availableModelsCount = count (k.availableModelsCount);
    asset.metadataOnly = (bool) entry[k.metadataOnly];
    asset.createdAtMilliseconds = time (k.createdAtMilliseconds);
    asset.updatedAtMilliseconds = time (k.updatedAtMilliseconds);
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
