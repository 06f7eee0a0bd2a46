#include "BoundedJson.h"

#include "Utf8Validation.h"

#include <cstring>

namespace Karvo::Pelorin
{
namespace
{
// JUCE's parser accumulates an integer part in 64 bits and an exponent in 32.
constexpr int maxIntegerDigits = 18;
constexpr int maxExponentDigits = 9;

bool isDigit (unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isJsonSpace (unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether JUCE's reader could not read the number starting at text[i] safely: too many
// digits, or a sign, point or exponent with no digit after it (after a lone "-" the reader
// takes the next character as a digit even when it ends the text, and reads on). i is left
// on the number's last character.
bool numberUnreadable (const unsigned char* text, std::size_t& i, std::size_t size)
{
    if (text[i] == '-')
    {
        // JUCE skips white space between the sign and the digits.
        for (++i; i < size && isJsonSpace (text[i]); ++i) {}

        if (i == size || ! isDigit (text[i]))
            return true;
    }

    int integerDigits = 0;
    for (; i < size && isDigit (text[i]); ++i)
        if (++integerDigits > maxIntegerDigits)
            return true;

    if (i < size && text[i] == '.')
    {
        if (++i == size || ! isDigit (text[i]))
            return true;

        for (; i < size && isDigit (text[i]); ++i) {}
    }

    if (i < size && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < size && (text[i] == '+' || text[i] == '-'))
            ++i;

        if (i == size || ! isDigit (text[i]))
            return true;

        int exponentDigits = 0;
        for (; i < size && isDigit (text[i]); ++i)
            if (++exponentDigits > maxExponentDigits)
                return true;
    }

    --i;
    return false;
}
} // namespace

JsonTextFault findJsonTextFault (const char* rawText, std::size_t size, int maxDepth)
{
    const auto* text = reinterpret_cast<const unsigned char*> (rawText);
    int depth = 0;
    unsigned char quote = 0;
    bool escaped = false;

    for (std::size_t i = 0; i < size; ++i)
    {
        const auto c = text[i];

        if (c >= 0x80)
        {
            const auto length = utf8SequenceLength (text, i, size);

            if (length == 0)
                return JsonTextFault::invalidUtf8;

            i += length - 1;
            escaped = false;
            continue;
        }

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return JsonTextFault::tooDeep;
        }
        else if ((c == '}' || c == ']') && depth > 0)
        {
            --depth;
        }
        else if (isDigit (c) || c == '-')
        {
            if (numberUnreadable (text, i, size))
                return JsonTextFault::numberUnreadable;
        }
    }

    return JsonTextFault::none;
}

bool jsonNestingExceeds (const juce::String& text, int maxDepth)
{
    const auto* bytes = text.toRawUTF8();
    return findJsonTextFault (bytes, std::strlen (bytes), maxDepth) == JsonTextFault::tooDeep;
}

juce::var parseBoundedJson (const juce::String& text, int maxDepth)
{
    const auto* bytes = text.toRawUTF8();

    if (findJsonTextFault (bytes, std::strlen (bytes), maxDepth) != JsonTextFault::none)
        return {};

    return juce::JSON::parse (text);
}

juce::var parseBoundedJson (const juce::MemoryBlock& bytes, int maxDepth)
{
    if (bytes.isEmpty())
        return {};

    const auto* text = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    // A NUL ends the text, as it would end the string made from it.
    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, size)))
        size = static_cast<std::size_t> (end - text);

    if (size == 0 || findJsonTextFault (text, size, maxDepth) != JsonTextFault::none)
        return {};

    return juce::JSON::parse (juce::String::fromUTF8 (text, static_cast<int> (size)));
}

} // namespace Karvo::Pelorin
