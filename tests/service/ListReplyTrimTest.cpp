// The cut of a list reply's text before it is parsed: what is kept of each array under
// the root object, texts the pass must follow, and texts it refuses.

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
        const char* kept; // nullptr: refused
    };

    const Case cases[] = {
        { R"({"page": 2, "data": [1, 2, 3, 4], "total_pages": 5})", 2, R"({"page": 2, "data": [1, 2], "total_pages": 5})" },
        { R"({"data": [1, 2]})", 2, R"({"data": [1, 2]})" },
        { R"({"data": [1, 2]})", 5, R"({"data": [1, 2]})" },
        { R"({"data": []})", 1, R"({"data": []})" },
        { R"({"data": [1, 2, 3]})", 0, R"({"data": []})" },
        { R"({"data": [1, 2, 3]})", -4, R"({"data": []})" },
        { " \r\n{\"data\": [1, 2, 3]} \t\n", 1, " \r\n{\"data\": [1]}" },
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
        // A root that is no object, and what the pass cannot follow, are refused: the
        // parser would read them whole.
        { R"([1, 2, 3])", 1, nullptr },
        { "", 1, nullptr },
        { "42", 1, nullptr },
        { R"({"data": [1, 2, "open)", 1, nullptr },
        { R"({"data": [1, 2, "open\)", 1, nullptr },
        { R"({"data": [1, 2, 3)", 1, nullptr },
        { R"({"data": [1, 2, 3]})", 5, R"({"data": [1, 2, 3]})" },
        { R"({"data": [1, 2, 3])", 5, nullptr },
        { R"({"data": [1, 2}, 3]})", 1, nullptr },
        { R"({"data": [1, 2}, 3]})", 5, nullptr },
        { R"({"data": [1]]})", 5, nullptr },
        { R"({"data": [1]}]])", 1, nullptr },
        { R"({"data": [1, 2]}])", 5, nullptr },
        { R"({"data": [1]} x)", 1, nullptr },
        { R"({"data": [1]}{"data": [2]})", 1, nullptr },
    };

    for (const auto& c : cases)
    {
        const auto kept = keepLeadingListRecords (juce::String::fromUTF8 (c.text), c.maximum);
        if (c.kept == nullptr)
        {
            EXPECT_FALSE (kept.has_value()) << c.text << " / " << c.maximum << " kept " << kept.value_or ("");
        }
        else
        {
            EXPECT_EQ (kept.value_or ("<refused>"), juce::String::fromUTF8 (c.kept)) << c.text << " / " << c.maximum;
        }
    }
}

TEST (ListReplyTrim, aPageTooLongOnceCutIsRefused)
{
    // One record of a million numbers (2 MB, under the in-memory bound) parses for far
    // longer than any page; a page of the same size in many records is cut to its first.
    std::string numbers = "{\"page\":1,\"data\":[{\"id\":1,\"values\":[0";
    while (numbers.size() < (size_t) maxKeptListReplyBytes)
        numbers += ",0";
    numbers += "]}]}";
    EXPECT_FALSE (keepLeadingListRecords (juce::String (numbers), 25).has_value());
    EXPECT_TRUE (parseListReply (juce::String (numbers), 25).isVoid());

    std::string records = "{\"page\":1,\"data\":[{\"id\":0}";
    for (int i = 1; records.size() < (size_t) maxKeptListReplyBytes; ++i)
        records += ",{\"id\":" + std::to_string (i) + "}";
    records += "]}";
    EXPECT_EQ (parseListReply (juce::String (records), 25)["data"].size(), 25);

    // Just at the bound, a page is read.
    std::string atBound = "{\"data\":[\"";
    atBound += std::string ((size_t) maxKeptListReplyBytes - atBound.size() - 3, 'x');
    atBound += "\"]}";
    ASSERT_EQ (atBound.size(), (size_t) maxKeptListReplyBytes);
    EXPECT_EQ (parseListReply (juce::String (atBound), 25)["data"].size(), 1);
}

TEST (ListReplyTrim, aPageOfAHundredThousandRecordsParsesAsItsFirstRecords)
{
    std::string text = "{\"page\":1,\"data\":[";
    for (int i = 1; i <= 100000; ++i)
        text += (i > 1 ? ",{\"id\":" : "{\"id\":") + std::to_string (i) + ",\"title\":\"T" + std::to_string (i) + " [a, b]\"}";
    text += "],\"total_pages\":3}";

    const auto whole = juce::String::fromUTF8 (text.data(), (int) text.size());
    EXPECT_LT (keepLeadingListRecords (whole, 25).value_or (whole).length(), 1000);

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

// A failed reply keeps its body for its error text; a successful one is cut, or emptied
// when the cut refuses it.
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

    reply.body = R"({"data": [1, 2, 3]}])";
    keepLeadingListRecords (reply, 1);
    EXPECT_TRUE (reply.body.isEmpty());
}

} // namespace
