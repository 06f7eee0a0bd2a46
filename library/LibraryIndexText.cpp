#include "library/LibraryIndexText.h"

#include "library/LibraryIndexJson.h"
#include "service/BoundedJson.h"

#include <climits>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace Karvo::Pelorin::Tone3000::LibraryIndexText
{
namespace
{

struct Span
{
    const char* begin;
    const char* end;
};

// The white space JUCE's parser skips, as the C library's classification gives it for
// ASCII; the text is valid UTF-8, so no other byte is a character of its own.
bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Finds where each value of the text ends, as JUCE's recursive parser reads it, without
// building anything: strings open with either quote and honour backslash escapes, objects
// and arrays end at their matching bracket, anything else ends before the next comma or
// closing bracket. Whatever it marks out is then parsed for real, so a text it splits
// wrongly is one the parser refuses.
struct Scanner
{
    Scanner (const char* from, const char* to) : position (from), end (to) {}

    void skipSpace()
    {
        while (position < end && isSpace (*position))
            ++position;
    }

    bool atEnd()
    {
        skipSpace();
        return position >= end;
    }

    bool take (char c)
    {
        skipSpace();
        if (position >= end || *position != c)
            return false;
        ++position;
        return true;
    }

    bool next (char c)
    {
        skipSpace();
        return position < end && *position == c;
    }

    // The extent of the value at the cursor; false when there is none or the text ends inside it.
    bool value (Span& span)
    {
        skipSpace();
        if (position >= end)
            return false;

        const char* start = position;
        const char first = *position;

        if (first == '{' || first == '[')
        {
            if (! skipBrackets())
                return false;
        }
        else if (first == '"' || first == '\'')
        {
            if (! skipString (first))
                return false;
        }
        else
        {
            while (position < end && *position != ',' && *position != '}' && *position != ']')
                ++position;

            const char* last = position;
            while (last > start && isSpace (last[-1]))
                --last;

            if (last == start)
                return false;

            span = { start, last };
            return true;
        }

        span = { start, position };
        return true;
    }

    const char* position;
    const char* end;

private:
    bool skipString (char quote)
    {
        ++position;
        while (position < end)
        {
            const char c = *position++;
            if (c == quote)
                return true;
            if (c == '\\')
            {
                if (position >= end)
                    return false;
                ++position;
            }
        }
        return false;
    }

    bool skipBrackets()
    {
        int depth = 0;
        while (position < end)
        {
            const char c = *position;
            if (c == '"' || c == '\'')
            {
                if (! skipString (c))
                    return false;
                continue;
            }

            ++position;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return true;
        }
        return false;
    }
};

// One value on its own, through JUCE's parser: wrapped in an array that must hold exactly
// it, so nothing after the value inside the span goes unjudged.
bool parseValue (Span span, juce::var& value)
{
    const auto length = span.end - span.begin;
    if (length <= 0 || length > INT_MAX - 2)
        return false;

    juce::var wrapped;
    const auto text = "[" + juce::String::fromUTF8 (span.begin, (int) length) + "]";
    if (juce::JSON::parse (text, wrapped).failed())
        return false;

    const auto* array = wrapped.getArray();
    if (array == nullptr || array->size() != 1)
        return false;

    value = array->getReference (0);
    return true;
}

// Reads one "assets" element as JUCE's parser would, quickly for the plain form our own
// writer gives: an object whose keys and strings hold no escapes and whose other values are
// short integers, booleans, null or arrays of such strings. Anything else (an escape, a
// single quote, a fraction, a nested object, a stray character) is left to JUCE's parser,
// for that value or for the whole element, so the result is always the parser's.
class EntryReader
{
public:
    // The object element at the scanner's cursor, which it leaves after the element; false
    // when JUCE's parser refuses it.
    bool readAt (Scanner& scanner, juce::var& entry)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        p = scanner.position;
        end = scanner.end;

        if (readObject (*object))
        {
            scanner.position = p;
            entry = juce::var (object.release());
            return true;
        }

        Span element;
        return scanner.value (element) && parseValue (element, entry);
    }

private:
    void skipSpace()
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    // The plain string at the cursor (no escape), its quotes dropped; false for anything else.
    bool plainString (const char*& from, const char*& to)
    {
        if (p >= end || *p != '"')
            return false;
        const char* start = p;
        from = ++p;
        while (p < end && *p != '"' && *p != '\\')
            ++p;
        if (p >= end || *p != '"')
        {
            p = start;
            return false;
        }
        to = p++;
        return true;
    }

    // Whether the cursor stands before what may follow a value inside an object or array.
    bool atValueEnd()
    {
        skipSpace();
        return p < end && (*p == ',' || *p == '}' || *p == ']');
    }

    bool readObject (juce::DynamicObject& object)
    {
        skipSpace();
        if (p >= end || *p != '{')
            return false;
        ++p;

        for (;;)
        {
            skipSpace();
            if (p < end && *p == '}')
            {
                ++p;
                return true;
            }

            const char *keyFrom = nullptr, *keyTo = nullptr;
            if (! plainString (keyFrom, keyTo) || keyFrom == keyTo)
                return false;
            skipSpace();
            if (p >= end || *p != ':')
                return false;
            ++p;

            juce::var value;
            if (! readValue (value))
                return false;
            object.setProperty (identifierFor (keyFrom, keyTo), value);

            skipSpace();
            if (p < end && *p == ',')
                ++p;
            else if (p >= end || *p != '}')
                return false;
        }
    }

    bool readValue (juce::var& value)
    {
        skipSpace();
        if (p >= end)
            return false;

        const char c = *p;
        if (c == '"')
        {
            const char *from = nullptr, *to = nullptr;
            if (! plainString (from, to))
                return readOtherValue (value);
            value = juce::String::fromUTF8 (from, (int) (to - from));
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return readInteger (value) || readOtherValue (value);
        if (c == '[')
            return readStringArray (value) || readOtherValue (value);
        for (const auto& [literal, meaning] : { std::pair<const char*, juce::var> { "true", true }, { "false", false }, { "null", {} } })
        {
            const auto length = std::strlen (literal);
            if ((size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0)
            {
                const char* start = p;
                p += length;
                if (atValueEnd())
                {
                    value = meaning;
                    return true;
                }
                p = start;
                break;
            }
        }
        return readOtherValue (value);
    }

    // Up to 18 digits, maybe after a minus, ending where a value ends: the parser's
    // integer (an int when it fits 31 bits, else a 64-bit int).
    bool readInteger (juce::var& value)
    {
        const char* start = p;
        const bool negative = *p == '-';
        if (negative)
            ++p;

        std::int64_t magnitude = 0;
        int digits = 0;
        while (p < end && *p >= '0' && *p <= '9' && digits < 18)
        {
            magnitude = magnitude * 10 + (*p++ - '0');
            ++digits;
        }

        // A 19th digit, a fraction, an exponent or anything else: the parser's own reading.
        if (digits == 0 || (p < end && ! isSpace (*p) && *p != ',' && *p != '}' && *p != ']'))
        {
            p = start;
            return false;
        }

        const auto corrected = negative ? -magnitude : magnitude;
        value = (magnitude >> 31) != 0 ? juce::var ((juce::int64) corrected) : juce::var ((int) corrected);
        return true;
    }

    bool readStringArray (juce::var& value)
    {
        const char* start = p;
        ++p;
        juce::Array<juce::var> strings;

        for (;;)
        {
            skipSpace();
            if (p < end && *p == ']')
            {
                ++p;
                value = strings;
                return true;
            }

            const char *from = nullptr, *to = nullptr;
            if (! plainString (from, to))
                break;
            strings.add (juce::String::fromUTF8 (from, (int) (to - from)));

            skipSpace();
            if (p < end && *p == ',')
                ++p;
            else if (p >= end || *p != ']')
                break;
        }

        p = start;
        return false;
    }

    // A value of another form, through JUCE's parser on its own.
    bool readOtherValue (juce::var& value)
    {
        Scanner scanner (p, end);
        Span span;
        if (! scanner.value (span) || ! parseValue (span, value))
            return false;
        p = span.end;
        return true;
    }

    juce::Identifier identifierFor (const char* from, const char* to)
    {
        const std::string_view key (from, (size_t) (to - from));
        const auto found = identifiers.find (key);
        if (found != identifiers.end())
            return found->second;
        const juce::Identifier made (juce::String::fromUTF8 (from, (int) (to - from)));
        identifiers.emplace (key, made);
        return made;
    }

    const char* p = nullptr;
    const char* end = nullptr;
    // Keys seen so far, by their bytes in the text (which outlives the reader).
    std::unordered_map<std::string_view, juce::Identifier> identifiers;
};

// The elements of an "assets" value at the cursor, each object handed to `take`; a value
// that is no array is only judged. False when the parser refuses the value.
bool readAssets (Scanner& root, EntryReader& reader, const std::function<void (const juce::var&)>& take)
{
    if (! root.take ('['))
    {
        Span value;
        juce::var ignored;
        return root.value (value) && parseValue (value, ignored);
    }

    // A comma may follow the last element.
    while (! root.take (']'))
    {
        juce::var value;
        Span element;
        if (root.next ('{') ? ! reader.readAt (root, value) : ! (root.value (element) && parseValue (element, value)))
            return false;

        if (value.getDynamicObject() != nullptr)
            take (value);

        if (! root.take (',') && ! root.next (']'))
            return false;
    }

    return true;
}

} // namespace

bool readEntries (const juce::MemoryBlock& bytes, const std::function<void (const juce::var& entry)>& take,
                  const std::function<void()>& forget)
{
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    auto size = bytes.getSize();
    juce::String converted;
    const char* text = reinterpret_cast<const char*> (data);

    // As a file read as text: UTF-16 converted, a UTF-8 byte-order mark skipped, and the
    // text ending at its first zero byte.
    if (size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff)))
    {
        converted = juce::String::createStringFromData (data, (int) juce::jmin (size, (size_t) INT_MAX));
        text = converted.toRawUTF8();
        size = std::strlen (text);
    }
    else if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf)
    {
        text += 3;
        size -= 3;
    }

    // An empty file loads as a block without data, whose null pointer memchr may not see.
    if (size == 0)
        return false;

    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, size)))
        size = (size_t) (zero - text);

    if (size == 0 || findJsonTextFault (text, size, maxStoredJsonNesting) != JsonTextFault::none)
        return false;

    // Anything but an object at the root holds no entries.
    Scanner root (text, text + size);
    if (! root.take ('{'))
        return true;

    EntryReader reader;
    bool assetsSeen = false;

    while (! root.take ('}'))
    {
        Span key;
        juce::var name;

        // Keys are double-quoted, decoded (escapes and all) and never empty.
        if (! root.next ('"') || ! root.value (key) || ! parseValue (key, name) || name.toString().isEmpty() || ! root.take (':'))
            return false;

        if (name.toString() == "assets")
        {
            // A later "assets" replaces an earlier one, which must still have been valid.
            if (assetsSeen)
                forget();
            assetsSeen = true;

            if (! readAssets (root, reader, take))
                return false;
        }
        else
        {
            Span value;
            juce::var ignored;
            if (! root.value (value) || ! parseValue (value, ignored))
                return false;
        }

        if (! root.take (',') && ! root.next ('}'))
            return false;
    }

    return true;
}

void writeIndex (juce::OutputStream& out, const std::vector<LibraryAsset>& assets, ModelCollection collection)
{
    // The index without entries gives the text around them: "...[" and "]}".
    const auto empty = juce::JSON::toString (LibraryIndexJson::indexRoot ({}), true, 15);
    out << empty.dropLastCharacters (2);

    // Entries gather in one buffer that goes to the stream whenever it holds enough.
    std::string buffer;
    bool first = true;
    for (const auto& asset : assets)
    {
        if (asset.collection != collection)
            continue;

        if (! first)
            buffer += ", ";
        first = false;
        LibraryIndexJson::appendJsonText (asset, buffer);

        if (buffer.size() >= 1 << 16)
        {
            out.write (buffer.data(), buffer.size());
            buffer.clear();
        }
    }

    out.write (buffer.data(), buffer.size());
    out << empty.getLastCharacters (2);
}

} // namespace Karvo::Pelorin::Tone3000::LibraryIndexText
