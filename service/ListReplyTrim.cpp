#include "service/ListReplyTrim.h"

#include "service/BoundedJson.h"

#include <cstring>
#include <optional>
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
size_t endOfString (const char* text, size_t open)
{
    const char stops[] { text[open], '\\', 0 };

    for (auto* p = text + open + 1;; ++p)
    {
        p = std::strpbrk (p, stops);
        if (p == nullptr)
            return none;
        if (*p != '\\')
            return (size_t) (p - text);
        if (*++p == 0) // on the escaped character, which the loop steps past
            return none;
    }
}

// The index of the first bracket or comma at or after `from` that lies outside strings;
// `length` when there is none, `none` when a string is left open. The text ends at its
// NUL, so the C library's searches walk it (fast, and in one call for the sanitizers).
size_t nextStructural (const char* text, size_t length, size_t from)
{
    for (auto i = from; i < length; ++i)
    {
        const auto* found = std::strpbrk (text + i, "\"'{}[],");
        if (found == nullptr)
            return length;

        i = (size_t) (found - text);
        if (! opensString (text[i]))
            return i;

        i = endOfString (text, i);
        if (i == none)
            return none;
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

// Where the root object opens; `none` when the root is something else.
size_t rootObjectStart (const char* bytes, size_t length)
{
    size_t start = 0;
    while (start < length && isJsonSpace (bytes[start]))
        ++start;
    return start < length && bytes[start] == '{' ? start : none;
}

} // namespace

std::optional<juce::String> keepLeadingListRecords (const juce::String& text, int maximumElements)
{
    const char* const bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);

    const auto start = rootObjectStart (bytes, length);
    if (start == none)
        return std::nullopt;

    std::string kept;
    size_t copiedUpTo = 0; // bytes before this index are in `kept` or were cut
    size_t rootEnd = none;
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
            return std::nullopt;

        const auto c = bytes[i];

        if (opensContainer (c))
        {
            if (++depth == 2)
            {
                inRootArray = c == '[';
                separators = 0;
                if (inRootArray && maximumElements <= 0 && ! cutArrayAt (i + 1, i))
                    return std::nullopt;
            }
        }
        else if (c == '}' || c == ']')
        {
            if (--depth == 1)
                inRootArray = false;
            if (depth == 0)
            {
                rootEnd = i;
                break;
            }
        }
        else if (depth == 2 && inRootArray && ++separators == maximumElements) // a comma
        {
            if (! cutArrayAt (i, i))
                return std::nullopt;
        }
    }

    // The root left open, or followed by anything but white space (which JUCE's parser
    // would ignore, so that a text the pass cannot follow would still be read whole).
    if (rootEnd == none || bytes[rootEnd] != '}')
        return std::nullopt;
    for (auto i = rootEnd + 1; i < length; ++i)
        if (! isJsonSpace (bytes[i]))
            return std::nullopt;

    if (kept.size() + (rootEnd + 1 - copiedUpTo) > (size_t) maxKeptListReplyBytes)
        return std::nullopt;

    if (copiedUpTo == 0)
        return rootEnd + 1 == length ? text : juce::String::fromUTF8 (bytes, (int) rootEnd + 1);

    kept.append (bytes + copiedUpTo, rootEnd + 1 - copiedUpTo);
    return juce::String::fromUTF8 (kept.data(), (int) kept.size());
}

juce::var parseListReply (const juce::String& text, int maximumElements)
{
    const auto kept = keepLeadingListRecords (text, maximumElements);
    return kept.has_value() ? parseJsonWithNestingLimit (*kept) : juce::var();
}

void keepLeadingListRecords (HttpResponse& reply, int maximumElements)
{
    if (reply.statusClass == HttpStatusClass::success)
        reply.body = keepLeadingListRecords (reply.body, maximumElements).value_or (juce::String());
}

} // namespace Karvo::Pelorin::Tone3000
