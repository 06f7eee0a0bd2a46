#include "service/ListReplyTrim.h"

#include <string>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr auto none = std::string::npos;

bool isJsonSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// JUCE's parser also reads values in single quotes, so the pass follows those too.
bool opensString (char c)
{
    return c == '"' || c == '\'';
}

// The index of the quote that closes the string opened at `open`; `none` when it stays open.
size_t endOfString (const char* text, size_t length, size_t open)
{
    for (auto i = open + 1; i < length; ++i)
    {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == text[open])
            return i;
    }
    return none;
}

// The index of the first bracket or comma at or after `from` that lies outside strings;
// `length` when there is none, `none` when a string is left open.
size_t nextStructural (const char* text, size_t length, size_t from)
{
    for (auto i = from; i < length; ++i)
    {
        const auto c = text[i];

        if (opensString (c))
        {
            i = endOfString (text, length, i);
            if (i == none)
                return none;
        }
        else if (c == '{' || c == '[' || c == '}' || c == ']' || c == ',')
        {
            return i;
        }
    }
    return length;
}

bool opensContainer (char c)
{
    return c == '{' || c == '[';
}

// The index of the ']' that closes the array whose elements go on at `from`; `none` when
// the array stays open or a '}' closes it.
size_t endOfArray (const char* text, size_t length, size_t from)
{
    size_t depth = 0;

    for (auto i = nextStructural (text, length, from); i != none && i != length; i = nextStructural (text, length, i + 1))
    {
        if (opensContainer (text[i]))
        {
            ++depth;
        }
        else if (text[i] != ',')
        {
            if (depth == 0)
                return text[i] == ']' ? i : none;
            --depth;
        }
    }

    return none;
}

} // namespace

juce::String keepLeadingListRecords (const juce::String& text, int maximumElements)
{
    const char* const bytes = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();

    size_t start = 0;
    while (start < length && isJsonSpace (bytes[start]))
        ++start;
    if (start == length || bytes[start] != '{')
        return {};

    std::string kept;
    size_t copiedUpTo = 0; // bytes before this index are in `kept` or were cut
    int depth = 0;
    bool inRootArray = false; // within an array that is a member of the root object
    int separators = 0;       // commas met at its own level

    // Keeps the bytes up to `end`, then drops everything up to the array's closing bracket,
    // which the scan meets next and keeps.
    const auto cutArrayAt = [&] (size_t end, size_t& index)
    {
        const auto close = endOfArray (bytes, length, index + 1);
        if (close == none)
            return false;
        kept.append (bytes + copiedUpTo, end - copiedUpTo);
        copiedUpTo = close;
        index = close - 1;
        return true;
    };

    for (auto i = nextStructural (bytes, length, start); i != length; i = nextStructural (bytes, length, i + 1))
    {
        if (i == none)
            return text;

        const auto c = bytes[i];

        if (opensContainer (c))
        {
            if (++depth == 2)
            {
                inRootArray = c == '[';
                separators = 0;
                if (inRootArray && maximumElements <= 0 && ! cutArrayAt (i + 1, i))
                    return text;
            }
        }
        else if (c == '}' || c == ']')
        {
            if (depth == 0)
                return text;
            if (--depth == 1)
                inRootArray = false;
        }
        else if (depth == 2 && inRootArray && ++separators == maximumElements) // a comma
        {
            if (! cutArrayAt (i, i))
                return text;
        }
    }

    if (copiedUpTo == 0)
        return text;

    kept.append (bytes + copiedUpTo, length - copiedUpTo);
    return juce::String::fromUTF8 (kept.data(), (int) kept.size());
}

} // namespace Karvo::Pelorin::Tone3000
