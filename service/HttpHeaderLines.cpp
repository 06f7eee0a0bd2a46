/*
 * Sorts one raw header line into status line, field, end of headers or unreadable, and checks
 * headers and encodings held as strings. readHttpHeaderLine works on views alone and copies
 * nothing, so its result lasts only as long as the caller's buffer. It judges a field's bytes with
 * isText before textOf may turn them into a string.
 */
#include "service/HttpHeaderLines.h"

#include "loader/Utf8Validation.h"

#include <algorithm>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

bool isBlank (char c)
{
    return c == ' ' || c == '\t';
}

std::string_view withoutBlanks (std::string_view bytes)
{
    while (! bytes.empty() && isBlank (bytes.front()))
        bytes.remove_prefix (1);
    while (! bytes.empty() && isBlank (bytes.back()))
        bytes.remove_suffix (1);
    return bytes;
}

// Valid UTF-8 with no control character but the tab (no NUL, no line break, no DEL).
bool isText (std::string_view bytes)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
    // below 0x20, and count as a control character.
    const auto control = [] (char c)
    {
        const auto byte = static_cast<unsigned char> (c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    };
    return std::none_of (bytes.begin(), bytes.end(), control) && isValidUtf8 (bytes.data(), bytes.size());
}

// Leaves bytes outside A to Z alone and does not depend on the locale, as std::tolower would.
char lowerAscii (char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}

} // namespace

HttpHeaderLine readHttpHeaderLine (const char* data, std::size_t size)
{
    std::string_view line (data, size);
    // A loop, since "\r\n" is two characters. Blanks stay, so a line of spaces is not taken for
    // the end of the headers.
    while (! line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix (1);

    HttpHeaderLine read;

    if (line.empty())
    {
        read.kind = HttpHeaderLine::Kind::endOfHeaders;
        return read;
    }

    // substr shortens itself on a line under five bytes, and isHeaderNamed then fails on the size.
    if (isHeaderNamed (line.substr (0, 5), "HTTP/"))
    {
        read.kind = HttpHeaderLine::Kind::statusLine;
        return read;
    }

    const auto colon = line.find (':');
    if (colon == std::string_view::npos)
        return read;

    read.name = withoutBlanks (line.substr (0, colon));
    read.value = withoutBlanks (line.substr (colon + 1));
    if (read.name.empty())
        return read;

    read.kind = HttpHeaderLine::Kind::field;
    // A field with bad bytes is still a field; only this flag tells it apart.
    read.isText = isText (read.name) && isText (read.value);
    return read;
}

juce::String textOf (std::string_view textBytes)
{
    // A view has no NUL of its own, so its length goes along.
    return textBytes.empty() ? juce::String() : juce::String::fromUTF8 (textBytes.data(), (int) textBytes.size());
}

bool isHeaderNamed (std::string_view name, std::string_view wanted)
{
    // The sizes are compared first because std::equal reads as many bytes of `wanted` as `name`
    // has.
    return name.size() == wanted.size()
        && std::equal (name.begin(), name.end(), wanted.begin(), [] (char a, char b) { return lowerAscii (a) == lowerAscii (b); });
}

bool isSendableHeader (const juce::String& name, const juce::String& value)
{
    const auto breaksLine = [] (const juce::String& text) { return text.containsAnyOf ("\r\n"); };
    return name.isNotEmpty() && ! breaksLine (name) && ! breaksLine (value);
}

bool isIdentityContentEncoding (const juce::String& value)
{
    // "identity, gzip" fails at its second entry; an empty value or a stray comma passes.
    for (const auto& coding : juce::StringArray::fromTokens (value, ",", {}))
        if (coding.trim().isNotEmpty() && ! coding.trim().equalsIgnoreCase ("identity"))
            return false;
    return true;
}

} // namespace Karvo::Pelorin::Tone3000
