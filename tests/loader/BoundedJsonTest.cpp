// The checked JSON reading: which texts reach a parser. Valid texts of any shape pass;
// nesting past the bound, numbers JUCE's reader would overflow on and invalid UTF-8 (cut
// short at the very end included, where a UTF-8 iterator steps past the text) do not.

#include "loader/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Karvo::Pelorin::findJsonTextFault;
using Karvo::Pelorin::JsonTextFault;

// Checks the scan that runs ahead of the parser. A result of none does not promise valid JSON: the
// row with a space between the minus sign and 12 passes, though JSON's grammar forbids that space.
TEST (BoundedJsonTest, eachFaultIsFoundAndOnlyOutsideStrings)
{
    struct Case
    {
        const char* label;
        // A std::string carries its own length, so the row with a NUL keeps the digits behind it.
        // A plain C string would end at the NUL and hide them.
        std::string text;
        JsonTextFault fault;
    };

    // Limits are tested from both sides: 18 integer digits pass and 19 fail, 9 exponent digits
    // pass and 10 fail, 64 levels pass and 65 fail. The sign is not counted as a digit, and a long
    // fraction is accepted. The 65-level row has no closing brackets, as the fault lies in the
    // opening ones.
    const Case cases[] = {
        { "a record", R"({"id": 42, "gain": -3.5e-2, "tags": ["a", "b"]})", JsonTextFault::none },
        { "18 integer digits", R"({"n": -123456789012345678})", JsonTextFault::none },
        { "19 integer digits", R"({"n": 1234567890123456789})", JsonTextFault::numberUnreadable },
        { "a long fraction", R"({"n": 0.12345678901234567890123456789})", JsonTextFault::none },
        { "9 exponent digits", R"({"n": 1e-123456789})", JsonTextFault::none },
        { "10 exponent digits", R"({"n": 1E+1234567890})", JsonTextFault::numberUnreadable },
        { "a minus sign, white space and digits", R"({"n": - 12})", JsonTextFault::none },
        { "a minus sign at the end of the text", R"({"n": -)", JsonTextFault::numberUnreadable },
        { "a minus sign before a NUL and digits", std::string ("{\"n\": -\0 1111111111111111111111}", 30), JsonTextFault::numberUnreadable },
        { "a point without a digit", R"({"n": 1.})", JsonTextFault::numberUnreadable },
        { "an exponent without a digit", R"({"n": 1e+})", JsonTextFault::numberUnreadable },
        { "long digit runs inside a string", R"({"n": "12345678901234567890123e12345678901"})", JsonTextFault::none },
        { "64 levels", std::string (64, '[') + std::string (64, ']'), JsonTextFault::none },
        { "65 levels", std::string (65, '['), JsonTextFault::tooDeep },
        { "brackets in a string", R"({"t": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})", JsonTextFault::none },
        { "UTF-8 of every length", "{\"t\": \"\x7F \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB8\"}", JsonTextFault::none },
        { "a sequence cut short at the end", "{\"t\": \"\xF0\x9F", JsonTextFault::invalidUtf8 },
        { "a lone continuation byte", "{\"t\": \"\x80\"}", JsonTextFault::invalidUtf8 },
        { "an overlong form", "{\"t\": \"\xC0\xAF\"}", JsonTextFault::invalidUtf8 },
        { "a surrogate", "{\"t\": \"\xED\xA0\x80\"}", JsonTextFault::invalidUtf8 },
        { "above U+10FFFF", "{\"t\": \"\xF4\x90\x80\x80\"}", JsonTextFault::invalidUtf8 },
        { "an escape before a multi-byte character", "{\"t\": \"\\\xC3\xA9\", \"u\": [[1]]}", JsonTextFault::none },
    };

    // The length is passed along with the pointer, so the scan does not depend on a terminator. A
    // failing row prints its label and the remaining rows still run.
    for (const auto& row : cases)
        EXPECT_EQ (findJsonTextFault (row.text.data(), row.text.size()), row.fault) << row.label;
}

TEST (BoundedJsonTest, rawBytesAreCheckedBeforeTheyBecomeAString)
{
    const std::string record = R"({"format": "nam", "size": 3})";
    const auto parsed = Karvo::Pelorin::parseBoundedJson (juce::MemoryBlock (record.data(), record.size()));
    // Stops here if parsing failed, before the property is read.
    ASSERT_TRUE (parsed.isObject());
    EXPECT_EQ (static_cast<int> (parsed["size"]), 3);

    // One text per kind of refusal: a character cut short, a million open braces, an integer
    // beyond 18 digits, and no text at all. All give a void value, so a caller can tell failure
    // from a parsed object without learning which fault it was.
    for (const auto& text : { std::string ("{\"a\": \"\xE2\x82"), std::string (1000000, '{'),
                                    std::string ("[99999999999999999999999]"), std::string() })
        EXPECT_TRUE (Karvo::Pelorin::parseBoundedJson (juce::MemoryBlock (text.data(), text.size())).isVoid());
}

} // namespace
