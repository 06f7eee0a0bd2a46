#include "library/LibraryIndexJson.h"

#include "library/LibraryFiles.h"
#include "library/LibraryIndexFields.h"
#include "service/RecordWords.h"

#include <string>
#include <type_traits>

namespace Karvo::Pelorin::Tone3000::LibraryIndexJson
{
namespace
{

// An entry's key as a juce::Identifier, made once per field: naming a key by its text looks
// it up in the string pool, under its lock, on every use, and a large index names them
// millions of times.
template <const auto& field>
const juce::Identifier& identifierOf()
{
    static const juce::Identifier identifier { field.key };
    return identifier;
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

namespace
{

// The index's codec: collections and categories by their words, ids and times as
// LibraryFiles::int64ToJson gives them, counts as std::int32_t, flags as bool, lists as
// juce::StringArray; the rest as they stand.
juce::String toIndexValue (ModelCollection collection) { return modelCollectionWord (collection); }
juce::String toIndexValue (AssetCategory category) { return assetCategoryCode (category); }
juce::var toIndexValue (std::int64_t value) { return LibraryFiles::int64ToJson (value); }
template <typename Value>
const Value& toIndexValue (const Value& value) { return value; }

// Every key of the entry with its value, in the index's order (LibraryIndexFields.h);
// toJson and appendJsonText both walk it, so they never differ.
template <typename Visit>
void forEachEntryValue (const LibraryAsset& asset, Visit&& set)
{
    Tone3000::forEachField<LibraryIndexFields::all> ([&asset, &set]<const auto& field>
    {
        set (identifierOf<field>(), toIndexValue (asset.*field.member));
    });
}

// Reads one entry's values: texts by juce::var's conversion, ids by any number form, the
// counts' low 32 bits, lists with empty texts kept, an empty collection word as the index's
// own collection.
struct IndexValueReader
{
    const juce::var& entry;
    ModelCollection indexCollection;

    void read (const juce::Identifier& key, ModelCollection& collection) const
    {
        const auto word = entry[key].toString();
        collection = word.isEmpty() ? indexCollection : modelCollectionFromWord (word);
    }

    void read (const juce::Identifier& key, AssetCategory& category) const { category = assetCategoryFromCode (entry[key].toString()); }
    void read (const juce::Identifier& key, std::int64_t& value) const { value = LibraryFiles::readInt64 (entry[key]); }
    void read (const juce::Identifier& key, std::int32_t& count) const { count = (std::int32_t) LibraryFiles::readLow32 (entry[key]); }
    void read (const juce::Identifier& key, bool& flag) const { flag = (bool) entry[key]; }
    void read (const juce::Identifier& key, juce::String& text) const { text = entry[key].toString(); }
    void read (const juce::Identifier& key, juce::StringArray& texts) const { texts = readStringArray (entry, key); }
};

} // namespace

juce::var toJson (const LibraryAsset& asset)
{
    auto object = std::make_unique<juce::DynamicObject>();
    forEachEntryValue (asset, [&object] (const juce::Identifier& key, const auto& value) {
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
    forEachEntryValue (asset, [&out, &first] (const juce::Identifier& key, const auto& value) {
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
    LibraryAsset asset;
    const IndexValueReader reader { entry, indexCollection };
    Tone3000::forEachField<LibraryIndexFields::all> ([&reader, &asset]<const auto& field>
    {
        reader.read (identifierOf<field>(), asset.*field.member);
    });

    // An entry without the flag tells it by its size; times before 1970 read as unknown.
    if (entry[identifierOf<LibraryIndexFields::supportsLite>()].isVoid())
        asset.supportsLite = sizeLabelFromText (asset.size) == "lite";
    asset.createdAtMilliseconds = std::max<std::int64_t> (0, asset.createdAtMilliseconds);
    asset.updatedAtMilliseconds = std::max<std::int64_t> (0, asset.updatedAtMilliseconds);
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
