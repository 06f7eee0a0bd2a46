// The cut of a list reply's text before it is parsed: what is kept of each array under
// the root object, and texts the pass must follow or leave to the parser.

#include "service/ListReplyTrim.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

TEST (ListReplyTrim, keepsTheLeadingRecordsOfEachRootArrayAndEverythingElse)
{
    struct Case
    {
        const char* text;
        int maximum;
        const char* kept;
    };

    const Case cases[] = {
        { R"({"page": 2, "data": [1, 2, 3, 4], "total_pages": 5})", 2, R"({"page": 2, "data": [1, 2], "total_pages": 5})" },
        { R"({"data": [1, 2]})", 2, R"({"data": [1, 2]})" },
        { R"({"data": [1, 2]})", 5, R"({"data": [1, 2]})" },
        { R"({"data": []})", 1, R"({"data": []})" },
        { R"({"data": [1, 2, 3]})", 0, R"({"data": []})" },
        { R"({"data": [1, 2, 3]})", -4, R"({"data": []})" },
        // Records are whole values: nested commas and brackets, and brackets, commas and
        // escaped quotes inside strings, in either quote JUCE reads.
        { R"({"data": [{"a": [1, 2], "b": {"c": 3}}, [4, 5], 6]})", 2, R"({"data": [{"a": [1, 2], "b": {"c": 3}}, [4, 5]]})" },
        { R"({"data": ["x,]", "y\",[", 'z,]', "w"]})", 3, R"({"data": ["x,]", "y\",[", 'z,]']})" },
        { R"({"data": ["a\\", "b"]})", 1, R"({"data": ["a\\"]})" },
        { R"({"data": ["\"", '\'', 1, 2]})", 2, R"({"data": ["\"", '\'']})" },
        // Every array member of the root is cut, whatever its key; objects and deeper
        // arrays are left whole.
        { R"({"d\u0061ta": [1, 2, 3], "data": [4, 5, 6], "o": {"x": [7, 8, 9]}})", 1,
          R"({"d\u0061ta": [1], "data": [4], "o": {"x": [7, 8, 9]}})" },
        // A root that is no object, and what the pass cannot follow, stay as they are.
        { R"([1, 2, 3])", 1, R"([1, 2, 3])" },
        { "", 1, "" },
        { "42", 1, "42" },
        { R"({"data": [1, 2, "open)", 1, R"({"data": [1, 2, "open)" },
        { R"({"data": [1, 2, "open\)", 1, R"({"data": [1, 2, "open\)" },
        { R"({"data": [1, 2, 3)", 1, R"({"data": [1, 2, 3)" },
        { R"({"data": [1, 2}, 3]})", 1, R"({"data": [1, 2}, 3]})" },
        { R"({"data": [1]}]])", 1, R"({"data": [1]}]])" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (keepLeadingListRecords (juce::String::fromUTF8 (c.text), c.maximum), juce::String::fromUTF8 (c.kept))
            << c.text << " / " << c.maximum;
}

TEST (ListReplyTrim, aPageOfAHundredThousandRecordsParsesAsItsFirstRecords)
{
    std::string text = "{\"page\":1,\"data\":[";
    for (int i = 1; i <= 100000; ++i)
        text += (i > 1 ? ",{\"id\":" : "{\"id\":") + std::to_string (i) + ",\"title\":\"T" + std::to_string (i) + " [a, b]\"}";
    text += "],\"total_pages\":3}";

    const auto whole = juce::String::fromUTF8 (text.data(), (int) text.size());
    EXPECT_LT (keepLeadingListRecords (whole, 25).length(), 1000);

    const auto root = parseListReply (whole, 25);
    ASSERT_TRUE (root["data"].isArray());
    ASSERT_EQ (root["data"].size(), 25);
    EXPECT_EQ ((int) root["data"][24]["id"], 25);
    EXPECT_EQ (root["data"][24]["title"].toString(), "T25 [a, b]");
    EXPECT_EQ ((int) root["total_pages"], 3);
}

TEST (ListReplyTrim, aReplyWhoseRootIsNoObjectIsNotParsed)
{
    for (const auto* text : { "[{\"id\": 1}]", "  \r\n ", "42", "\"data\"", "not json", "" })
        EXPECT_TRUE (parseListReply (text, 25).isVoid()) << text;

    EXPECT_EQ (parseListReply (" \n{\"data\": [1, 2, 3]}", 2)["data"].size(), 2);
}

// A failed reply keeps its body for its error text; a successful one is cut.
TEST (ListReplyTrim, onlyASuccessfulReplysBodyIsCut)
{
    HttpResponse reply;
    reply.body = R"({"data": [1, 2, 3], "error": "busy"})";
    reply.statusClass = HttpStatusClass::serverError;
    keepLeadingListRecords (reply, 1);
    EXPECT_EQ (reply.body, R"({"data": [1, 2, 3], "error": "busy"})");

    reply.statusClass = HttpStatusClass::success;
    keepLeadingListRecords (reply, 1);
    EXPECT_EQ (reply.body, R"({"data": [1], "error": "busy"})");
}

} // namespace
