#include "service/BoundedJson.h"

#include <gtest/gtest.h>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

TEST (BoundedJson, countsOnlyBracketsOutsideStrings)
{
    struct Case
    {
        const char* text;
        int maxDepth;
        bool exceeds;
    };

    const Case cases[] = {
        { "{\"id\": \"42\", \"tags\": [\"a\"]}", 2, false },
        { "{\"tags\": [[\"a\"]]}", 2, true },
        { "[] [] [] {}", 1, false },                     // siblings do not add up
        { "{\"t\": \"[[[[\"}", 1, false },               // brackets in a string
        { "{\"t\": '[[[['}", 1, false },                 // single quotes, which juce::JSON accepts
        { "{\"t\": \"\\\"[[[[\"}", 1, false },          // an escaped quote does not end the string
        { "{\"t\": \"\\\\\", \"u\": [[1]]}", 2, true },  // an escaped backslash does
        { "]]]]{", 1, false },                           // stray closers do not go below zero
        { "", 0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (jsonNestingExceeds (juce::String (c.text), c.maxDepth), c.exceeds) << c.text;
}

TEST (BoundedJson, parsesRecordsAndRefusesDeepTexts)
{
    const auto record = parseJsonWithNestingLimit ("{\"id\": \"7\", \"format\": \"nam\", \"makes\": [\"Marshall\"]}");
    ASSERT_TRUE (record.isObject());
    EXPECT_EQ (record["format"].toString(), "nam");

    // Deep enough to overflow the stack of juce::JSON::parse.
    EXPECT_TRUE (parseJsonWithNestingLimit ("{\"format\": " + juce::String::repeatedString ("[", 1000000)).isVoid());
    EXPECT_TRUE (parseJsonWithNestingLimit (juce::String::repeatedString ("[", maxStoredJsonNesting + 1)).isVoid());
    EXPECT_TRUE (parseJsonWithNestingLimit (juce::String::repeatedString ("[", maxStoredJsonNesting)
                                            + juce::String::repeatedString ("]", maxStoredJsonNesting))
                     .isArray());
}

} // namespace
