// The trace of the tone list replies: each reply's line and the summary of what its body
// held, tone by tone, as a sink installed by the test receives them.

#include "BrowsingFixture.h"

#include "service/ServiceTrace.h"

#include <mutex>

namespace servicetest
{
namespace
{

// The scripted replies and the requests of the browse source meet at this path.
const juce::String searchPath = "/api/v1/tones/search";

// Collects trace lines; pool threads write lines of their own while the test reads.
struct TraceLines
{
    // The sink captures this object, so it must not stay installed once the object is gone; the
    // destructor replaces it with an empty one.
    TraceLines()
    {
        setServiceTraceSinkForTesting ([this] (const juce::String& line)
        {
            const std::scoped_lock guard (mutex);
            lines.add (line);
        });
    }

    ~TraceLines() { setServiceTraceSinkForTesting ({}); }

    // Returns copies in order of arrival, taken under the lock, so a caller can index the result
    // while further lines come in. A prefix ending in a colon keeps a handler's reply lines apart
    // from its summary lines.
    juce::StringArray startingWith (const juce::String& prefix)
    {
        const std::scoped_lock guard (mutex);
        juce::StringArray found;
        for (const auto& line : lines)
            if (line.startsWith (prefix))
                found.add (line);
        return found;
    }

    // Guards the lines, which the sink appends to from whichever thread traces.
    std::mutex mutex;
    juce::StringArray lines;
};

// Writing the body through JSON::toString quotes and escapes it, so a text that is not JSON itself
// can still be scripted: not json becomes the string "not json" in the script.
juce::String rawReply (const juce::String& body)
{
    return "{\"status\": 200, \"body\": " + juce::JSON::toString (body) + "}";
}

class ListTraceTest : public BrowsingFixture
{
protected:
    // Sends a first page and returns the summary line of its reply.
    juce::String summaryOf (const juce::String& reply, const juce::String& handler = "handleSearchResponse")
    {
        const auto before = trace.startingWith (handler + " summary: ").size();
        script (searchPath, reply);
        controller->submitCurrentSourceRequest (false);
        // When no summary arrives, the placeholder makes the caller's comparison fail with a
        // readable text.
        if (! pumpUntil ([&] { return trace.startingWith (handler + " summary: ").size() > before; }))
            return "<no summary>";
        return trace.startingWith (handler + " summary: ")[before];
    }

    // As a member of the derived class, this is destroyed before the base fixture's own members,
    // so the sink is removed while they still exist.
    TraceLines trace;
};

// Runs bodies from unreadable to full through one controller and compares each summary as a whole,
// so the order and wording of its fields are fixed too.
TEST_F (ListTraceTest, aSearchReplySummarisesItsBodyToneByTone)
{
    signIn();

    // Eight tones are more than a summary samples: it counts all eight but names only the first
    // six.
    juce::StringArray eight;
    for (int id = 1; id <= 8; ++id)
        eight.add (toneJson (id));

    struct Case
    {
        juce::String reply;
        juce::String summary;
    };
    // A root array counts as invalid JSON here, and a data member that is an object counts as
    // missing. Absent page numbers read as 1. Accepted and rejected add up to raw, as in 3 = 1 +
    // 2. The line break in the gear of tone 4 is printed escaped, which keeps the summary on one
    // line.
    const Case cases[] = {
        { rawReply ("not json"), "parse=invalid-json" },
        { rawReply ("[1, 2]"), "parse=invalid-json" },
        { rawReply ("{\"page\": 2}"), "parse=missing-data-array page=2 totalPages=1" },
        { rawReply ("{\"page\": 3, \"total_pages\": 4, \"data\": {}}"), "parse=missing-data-array page=3 totalPages=4" },
        { rawReply ("{\"data\": []}"), "parse=ok page=1 totalPages=1 raw=0 accepted=0 rejected=0" },
        { pageReply ({ toneJson (1), toneJson (2, "outboard"), toneJson (3, "", "") }, 1, 3),
          "parse=ok page=1 totalPages=3 raw=3 accepted=1 rejected=2 samples=[tone{id=1,format=nam,gear=amp,mapped=amp,visible=yes}"
          " | tone{id=2,format=nam,gear=outboard,mapped=no,visible=no} | tone{id=3,format=<empty>,gear=<empty>,mapped=no,visible=no}]" },
        { rawReply ("{\"page\": 2, \"data\": [" + toneJson (4, "a\\nb") + ", " + toneJson (5, "cab", "ir") + "]}"),
          "parse=ok page=2 totalPages=1 raw=2 accepted=1 rejected=1 samples=[tone{id=4,format=nam,gear=a\\nb,mapped=no,visible=no}"
          " | tone{id=5,format=ir,gear=cab,mapped=cab,visible=yes}]" },
        { pageReply (eight, 1, 1),
          "parse=ok page=1 totalPages=1 raw=8 accepted=8 rejected=0 samples=[tone{id=1,format=nam,gear=amp,mapped=amp,visible=yes}"
          " | tone{id=2,format=nam,gear=amp,mapped=amp,visible=yes} | tone{id=3,format=nam,gear=amp,mapped=amp,visible=yes}"
          " | tone{id=4,format=nam,gear=amp,mapped=amp,visible=yes} | tone{id=5,format=nam,gear=amp,mapped=amp,visible=yes}"
          " | tone{id=6,format=nam,gear=amp,mapped=amp,visible=yes}]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        EXPECT_EQ (summaryOf (c.reply), "handleSearchResponse summary: category=all " + c.summary);
    }

    // Each summary follows the reply's own line, which names its revision and category. A
    // body the cut refused reaches the message thread empty; one it kept, as it was cut.
    const auto replies = trace.startingWith ("handleSearchResponse: ");
    // Each case left exactly one reply line, so the index of a line is the index of its case.
    ASSERT_EQ (replies.size(), (int) std::size (cases));
    EXPECT_TRUE (replies[0].startsWith ("handleSearchResponse: revision=")) << replies[0];
    // The first body was refused by the cut, so its line ends at the class and shows no body.
    EXPECT_TRUE (replies[0].endsWith (" category=all status=200 class=success")) << replies[0];
    // The third body has no array to shorten, so it is printed as it was sent.
    EXPECT_TRUE (replies[2].endsWith (" category=all status=200 class=success body=\"{\"page\": 2}\"")) << replies[2];
}

// The pedal and amp-cab tones map to known categories, yet they are rejected because the amp
// category is selected; mapped and visible are therefore separate answers.
TEST_F (ListTraceTest, aCategoryPageCountsTonesOfOtherCategoriesAsRejected)
{
    signIn();
    controller->setBrowserSelectionForTesting (BrowserSource::browse, BrowserCategory::amp, {});
    EXPECT_EQ (summaryOf (pageReply ({ toneJson (1), toneJson (2, "pedal"), toneJson (3, "amp-cab") }, 1, 1)),
               "handleSearchResponse summary: category=amp parse=ok page=1 totalPages=1 raw=3 accepted=1 rejected=2 samples=["
               "tone{id=1,format=nam,gear=amp,mapped=amp,visible=yes} | tone{id=2,format=nam,gear=pedal,mapped=pedal,visible=no}"
               " | tone{id=3,format=nam,gear=amp-cab,mapped=amp-cab-combo,visible=no}]");
    // Only the accepted tone reaches the shown list.
    EXPECT_EQ (state().tones.size(), 1);
}

TEST_F (ListTraceTest, userListRepliesAndFailuresNameTheirListInTheTrace)
{
    signIn();
    // The two replies are used in turn: the page answers the switch to favorites and the 500
    // answers the repeated request. They are scripted first because the switch itself sends a
    // request.
    script ("/api/v1/tones/favorited", pageReply ({ toneJson (5, "amp", "nam", "\"favorited\": true") }, 1, 1) + ", " + statusReply (500));
    controller->setBrowserSource (BrowserSource::favorites);
    ASSERT_TRUE (pumpUntil ([&] { return trace.startingWith ("handleUserToneListResponse summary: ").size() == 1; }));
    EXPECT_EQ (trace.startingWith ("handleUserToneListResponse summary: ")[0],
               "handleUserToneListResponse summary: source=favorites parse=ok page=1 totalPages=1 raw=1 accepted=1 rejected=0 samples=["
               "tone{id=5,format=nam,gear=amp,mapped=amp,visible=yes}]");
    EXPECT_TRUE (trace.startingWith ("handleUserToneListResponse: ")[0].contains (" source=favorites status=200 class=success "));

    controller->submitCurrentSourceRequest (false);
    ASSERT_TRUE (waitForStatus ("TONE3000 is not available right now. Try again later."));
    const auto lines = trace.startingWith ("handleUserToneListResponse: ");
    // The earlier line stays in the trace, so the failure is the second one.
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[1].contains (" source=favorites error status=500 class=serverError")) << lines[1];
    EXPECT_EQ (trace.startingWith ("handleUserToneListResponse summary: ").size(), 1); // a failure has no summary

    script (searchPath, statusReply (404));
    controller->setBrowserSource (BrowserSource::browse);
    ASSERT_TRUE (waitForStatus ("That TONE3000 item is no longer available."));
    const auto search = trace.startingWith ("handleSearchResponse: ");
    ASSERT_EQ (search.size(), 1);
    // A search names its category where a user list names its source, and a failed reply carries
    // the word error before its status.
    EXPECT_TRUE (search[0].contains (" category=all error status=404 class=notFound")) << search[0];
}

} // namespace
} // namespace servicetest
