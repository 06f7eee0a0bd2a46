// The HTTP client against what a server at the internet's edge can send: header bytes that
// are no text, redirects of requests with a body, header values that would split the
// request, encoded bodies, replies without end (a deadline for those held in memory, a
// size bound for downloads) and lines after a body.

#include "support/GzippedText.h"
#include "support/HttpClientFixture.h"
#include "support/ShortDeadlines.h"

#include "service/TokenRequests.h"

namespace
{
using namespace Karvo::Pelorin::Tone3000;
using HttpReplyEdgeTest = servicetest::HttpClientFixture;
using servicetest::ShortDeadlines;

// A JSON object text of the given members, values as they are given.
juce::String jsonObject (std::initializer_list<std::pair<juce::String, juce::var>> members)
{
    // The unique_ptr owns the object while it is being filled. release() then hands it to the var,
    // which counts references and deletes it.
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, value] : members)
        object->setProperty (key, value);
    // The second argument keeps the text on one line. Quotes and special characters in the values
    // are escaped here, so callers can pass raw text.
    return juce::JSON::toString (juce::var (object.release()), true);
}

// The stand-in sends each character of a header (codes up to 255) as that one byte.
juce::String bytesAsCharacters (juce::juce_wchar c, int count)
{
    // In memory a juce::String holds 0xC0 as two UTF-8 bytes, but it is still one character, so a
    // count of 4000 puts 4000 single bytes on the wire.
    return juce::String::repeatedString (juce::String::charToString (c), count);
}

TEST_F (HttpReplyEdgeTest, headerLinesThatAreNoTextAreDroppedAndTheOthersRead)
{
    // A run of lone UTF-8 lead bytes, a name that is one such byte, a value in valid UTF-8.
    const auto headers = jsonObject ({ { "Retry-After", bytesAsCharacters (0xC0, 4000) },
                                       { juce::String::charToString (0xFF), "" },
                                       { "X-Name", juce::String::fromUTF8 ("\xc3\x83\xc2\xa9") },
                                       { "X-Kept", "yes" } });

    // A success and an error reply take the same path through the header reader, so a bad line
    // must cost neither its status nor its body.
    for (const auto* status : { "200", "429" })
    {
        SCOPED_TRACE (status);
        server().script ("/files/headers", juce::String ("[{\"status\": ") + status + ", \"headers\": " + headers + ", \"body\": \"fine\"}]");
        const auto reply = fetch (get ("/files/headers"));

        EXPECT_EQ (reply.statusCode, juce::String (status).getIntValue());
        EXPECT_EQ (reply.body, "fine");
        EXPECT_FALSE (reply.headers.containsKey ("Retry-After"));
        EXPECT_FALSE (reply.headers.containsKey (juce::String::charToString (0xFF)));
        EXPECT_EQ (reply.headers["X-Name"], juce::String::fromUTF8 ("\xc3\xa9"));
        EXPECT_EQ (reply.headers["X-Kept"], "yes");
    }
}

// The counterpart over a real connection to the scripted redirect test: here the server's own
// record shows whether the target was contacted.
TEST_F (HttpReplyEdgeTest, aRequestWithABodyFollowsNoRedirectThatLeavesItsOrigin)
{
    struct Case
    {
        int status;
        const char* to; // "port", "host" or "scheme-relative host"
        HttpMethod method;
    };

    // Whatever the status: 307 and 308 would send the body again, the others a GET whose
    // reply would be read as this request's.
    const Case cases[] = {
        { 307, "port", HttpMethod::POST }, { 308, "host", HttpMethod::POST }, { 302, "port", HttpMethod::POST },
        { 303, "host", HttpMethod::POST }, { 301, "scheme-relative host", HttpMethod::POST }, { 307, "host", HttpMethod::PUT },
        { 308, "port", HttpMethod::GET }, // a GET that carries a body
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " to another " + c.to + " " + httpMethodWord (c.method));
        server().reset();
        const juce::String to (c.to);
        const auto target = to == "port" ? server().otherPortOrigin() + "/files/elsewhere"
                          : to == "host" ? server().otherHostOrigin() + "/files/elsewhere"
                                         : server().otherHostOrigin().fromFirstOccurrenceOf (":", false, false) + "/files/elsewhere";
        server().script ("/files/token", "[{\"status\": " + juce::String (c.status) + ", \"headers\": {\"Location\": " + juce::JSON::toString (target)
                                             + "}, \"body\": \"moved\"}]");
        // The target has a reply ready, so a redirect that was followed would end in success with
        // this token and not in some other failure that looks like a refusal.
        server().script ("/files/elsewhere", R"([{"body": "{\"access_token\": \"theirs\"}"}])");

        auto request = makeFormUrlEncodedRequest (juce::URL (server().origin() + "/files/token").withParameter ("refresh_token", "secret"));
        // The helper's method is replaced by the case's, which is how the PUT and GET rows come
        // about.
        request.method = c.method;
        // For a GET the body is set outright. That makes it a request with a body although its
        // method normally has none, and it must then be held to the same rule as a POST.
        if (c.method == HttpMethod::GET)
            request.body = "refresh_token=secret";

        const auto reply = fetch (request);
        EXPECT_EQ (reply.statusCode, c.status);
        EXPECT_EQ (reply.statusClass, HttpStatusClass::networkError);
        EXPECT_TRUE (reply.body.isEmpty());
        EXPECT_TRUE (reply.errorMessage.isEmpty());
        // One request at the first address and none at the target: the redirect is not followed at
        // all, which is more than dropping the target's reply. By then the form's secret would
        // already have been sent.
        EXPECT_EQ (server().requests ("/files/token").size(), 1);
        EXPECT_TRUE (server().requests ("/files/elsewhere").isEmpty());
    }
}

// Guards against the rule being too strict. Either condition alone, staying at the origin or
// having no body, is enough for the redirect to be followed.
TEST_F (HttpReplyEdgeTest, redirectsThatStayAtTheOriginOrCarryNoBodyAreStillFollowed)
{
    struct Case
    {
        const char* what;
        juce::String location;
        bool withBody;
    };

    const Case cases[] = {
        { "a body, to the same origin by its full address", server().origin() + "/files/there", true },
        { "a body, to the same origin by a path", "/files/there", true },
        { "no body, to another port", server().otherPortOrigin() + "/files/there", false },
        { "no body, to another host name", server().otherHostOrigin() + "/files/there", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        server().reset();
        // A 307 is used because it keeps the method and the body, so the target's record can show
        // whether the body arrived again.
        server().script ("/files/here", "[{\"status\": 307, \"headers\": {\"Location\": " + juce::JSON::toString (c.location) + "}}]");
        server().script ("/files/there", R"([{"body": "arrived"}])");

        auto request = c.withBody ? HttpRequest::makeJsonPost (juce::URL (server().origin() + "/files/here"), "{\"a\": 1}") : get ("/files/here");
        const auto reply = fetch (request);
        EXPECT_EQ (reply.statusClass, HttpStatusClass::success);
        EXPECT_EQ (reply.body, "arrived");

        const auto arrived = server().requests ("/files/there");
        ASSERT_EQ (arrived.size(), 1);
        EXPECT_EQ (arrived[0]["body"].toString(), c.withBody ? "{\"a\": 1}" : "");
    }
}

TEST_F (HttpReplyEdgeTest, aHeaderThatWouldSplitTheRequestIsRefusedBeforeSending)
{
    // A lone CR and a lone LF count as line breaks just as the pair does, and a header's name is
    // checked as well as its value.
    const std::pair<juce::String, juce::String> headers[] = {
        { "Authorization", "Bearer a\r\nX-Injected: yes" },
        { "Authorization", "Bearer a\nX-Injected: yes" },
        { "Authorization", "Bearer a\rX-Injected: yes" },
        { "X-Name\r\nX-Injected", "yes" },
    };

    for (const auto& [name, value] : headers)
    {
        SCOPED_TRACE (name + ": " + value);
        auto request = get ("/files/headers");
        // A good header goes along in each request. One bad header refuses the whole request; it
        // is not left out while the rest is sent.
        request.headers.set ("X-Fine", "yes");
        request.headers.set (name, value);

        const auto reply = fetch (request);
        EXPECT_EQ (reply.statusCode, 0);
        EXPECT_EQ (reply.statusClass, HttpStatusClass::networkError);
        // The caller sees the same reply as for a server that cannot be reached: status 0,
        // networkError and this sentence. Nothing in it tells that a header was the cause.
        EXPECT_EQ (reply.errorMessage, "Network request failed before receiving a response.");
    }

    // Checked once after all four cases, so not one of them reached the server.
    EXPECT_TRUE (server().requests ("/files/headers").isEmpty());

    // The control: the same path and header name, with a value free of line breaks, goes through.
    // The refusals above therefore come from the line breaks.
    server().script ("/files/headers", R"([{"body": "sent"}])");
    auto clean = get ("/files/headers");
    clean.headers.set ("Authorization", "Bearer a");
    EXPECT_EQ (fetch (clean).statusClass, HttpStatusClass::success);
    const auto sent = server().requests ("/files/headers");
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (sent[0]["headers"]["authorization"].toString(), "Bearer a");
}

// A success whose body cannot be read is of no use to the caller, so it becomes a networkError. An
// error is still useful for its class alone: a 401 must stay unauthorized and a 429 rateLimited,
// whatever encoding the body has.
TEST_F (HttpReplyEdgeTest, anEncodedSuccessFailsAndAnEncodedErrorKeepsItsClassWithoutItsBody)
{
    struct Case
    {
        int status;
        const char* encoding;
        bool download;
        HttpStatusClass expected;
    };

    const Case cases[] = {
        { 200, "gzip", false, HttpStatusClass::networkError },  { 200, "gzip", true, HttpStatusClass::networkError },
        { 200, "GZip", true, HttpStatusClass::networkError },   { 200, "br", false, HttpStatusClass::networkError },
        { 200, "identity, gzip", true, HttpStatusClass::networkError },
        { 401, "gzip", false, HttpStatusClass::unauthorized },  { 429, "deflate", false, HttpStatusClass::rateLimited },
        { 404, "gzip", true, HttpStatusClass::notFound },
        { 200, "identity", true, HttpStatusClass::success },    { 200, " Identity ", false, HttpStatusClass::success },
    };

    const juce::String text = "{\"error\": \"download_too_large\", \"model\": \"weights\"}";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " " + c.encoding + (c.download ? " download" : " in memory"));
        // Only a value that is identity and nothing else gets a plain body. "identity, gzip" does
        // not match and is sent compressed.
        const auto identity = juce::String (c.encoding).trim().equalsIgnoreCase ("identity");
        // The coded body is gzip even where the header says br or deflate. That does not matter
        // here, as the header's value alone decides and the body is not decoded.
        const auto body = identity ? "\"body\": " + juce::JSON::toString (text) : "\"bodyBase64\": \"" + servicetest::gzippedBase64 (text) + "\"";
        server().script ("/files/encoded", "[{\"status\": " + juce::String (c.status) + ", \"headers\": {\"Content-Encoding\": \"" + c.encoding
                                               + "\", \"Retry-After\": \"5\"}, " + body + "}]");
        auto request = get ("/files/encoded");
        if (c.download)
            request.downloadFile = freshFile();

        const auto reply = fetch (request);
        EXPECT_EQ (reply.statusCode, c.status);
        EXPECT_EQ (reply.statusClass, c.expected);
        // The headers survive even where the body is withheld, so a rate-limited caller can still
        // learn how long to wait.
        EXPECT_EQ (reply.headers["Retry-After"], "5");

        if (c.expected == HttpStatusClass::success)
        {
            // The text must arrive unchanged, in the file for a download and in the reply's body
            // otherwise.
            EXPECT_EQ (c.download ? request.downloadFile.loadFileAsString() : reply.body, text);
        }
        else
        {
            EXPECT_TRUE (reply.body.isEmpty());
            EXPECT_EQ (reply.downloadedFile, juce::File());
            // Holds for the in-memory cases too, where downloadFile was not set and so names no
            // file.
            EXPECT_FALSE (request.downloadFile.exists());
        }
        request.downloadFile.deleteFile();
    }
}

TEST_F (HttpReplyEdgeTest, aReplyHeldInMemoryEndsAtItsDeadlineAndAModelDownloadGoesOn)
{
    // Has to stay in scope until the test ends, since every fetch below runs under these times.
    // The in-memory deadline is 1.5 s, short enough to be reached quickly and shorter than the
    // model download further down.
    const ShortDeadlines deadlines (1500, 60000);

    // 300 bytes a second, for ever: well above the stall rule, so only a deadline ends it.
    server().script ("/files/endless", R"([{"endless": true, "trickle": [150, 0.5]}, {"endless": true, "trickle": [150, 0.5]}])");
    // The 30 s wait is far longer than the deadline, so the reply cannot arrive first.
    server().script ("/files/late", R"([{"delay": 30, "body": "late"}])");

    const auto trickled = fetch (get ("/files/endless"));
    // The status that did arrive is kept, while the class says timeout. A caller that looked at
    // the 200 alone would take the cut reply for a success.
    EXPECT_EQ (trickled.statusCode, 200);
    EXPECT_EQ (trickled.statusClass, HttpStatusClass::timeout);
    EXPECT_TRUE (trickled.body.isEmpty());
    EXPECT_TRUE (trickled.errorMessage.isEmpty());

    // Waiting for the headers counts too.
    const auto late = fetch (get ("/files/late"));
    // A server that stalls before its headers is otherwise reported as a networkError, so the
    // class timeout shows that it was the deadline that ended the wait.
    EXPECT_EQ (late.statusClass, HttpStatusClass::timeout);
    EXPECT_TRUE (late.body.isEmpty());

    // A download with a deadline of its own (a picture's) ends at it and leaves no file.
    auto picture = get ("/files/endless");
    picture.downloadFile = freshFile();
    // Without this line the download would have no deadline, and the endless body would keep it
    // going.
    picture.downloadDeadlineMs = 1500;
    const auto cut = fetch (picture);
    EXPECT_EQ (cut.statusClass, HttpStatusClass::timeout);
    EXPECT_FALSE (picture.downloadFile.exists());

    // A model download has none: its body goes on past the in-memory deadline.
    server().script ("/files/slow.nam", R"([{"bodyBytes": 3000, "trickle": [500, 0.5]}])");
    // 3000 bytes in pieces of 500, half a second apart, are six pieces and take at least 2.5 s.
    // That is well past the 1.5 s at which a reply held in memory would have been cut.
    auto model = get ("/files/slow.nam");
    model.downloadFile = freshFile();
    const auto downloaded = fetch (model);
    EXPECT_EQ (downloaded.statusClass, HttpStatusClass::success);
    EXPECT_EQ (model.downloadFile.getSize(), 3000);
    model.downloadFile.deleteFile();
}

TEST_F (HttpReplyEdgeTest, aDownloadStopsAtItsBoundDeletingThePartOrRefusesALargerAnnouncedLengthAtOnce)
{
    // 1,048,576 bytes. The cases sit right at the edge: 1,048,577 bytes are refused and exactly
    // 1,048,576 are kept, so the bound itself is still allowed.
    constexpr std::int64_t bound = 1 << 20;

    struct Case
    {
        juce::String reply;
        bool kept;
    };

    // Without an announced length the client can only count what arrives, so those bodies are cut
    // off on the way and the part already written has to be deleted. The endless body shows that
    // the download stops at the bound without waiting for an end.
    const Case cases[] = {
        { "{\"largeBytes\": " + juce::String (bound + 1) + "}", false },
        { "{\"largeBytes\": " + juce::String (bound + 1) + ", \"unannounced\": true}", false },
        { "{\"endless\": true}", false },
        { "{\"largeBytes\": " + juce::String (bound) + ", \"unannounced\": true}", true },
        { "{\"largeBytes\": " + juce::String (bound) + "}", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        server().script ("/files/big.nam", "[" + c.reply + "]");
        auto request = get ("/files/big.nam");
        request.downloadFile = freshFile();
        request.maxDownloadBytes = bound;
        // Atomic because the callback may run on another thread than the test's.
        std::atomic<bool> progressed { false };
        request.onProgress = [&progressed] (double) { progressed = true; };

        const auto reply = fetch (request);
        EXPECT_EQ (reply.statusClass, c.kept ? HttpStatusClass::success : HttpStatusClass::networkError);
        EXPECT_EQ (request.downloadFile.existsAsFile(), c.kept);
        // getSize() gives 0 for a file that does not exist, so a refused download passes only if
        // no part of it was left behind.
        EXPECT_EQ (request.downloadFile.getSize(), c.kept ? bound : 0);

        // An announced length above the bound is refused before anything is written.
        if (! c.reply.contains ("unannounced") && ! c.reply.contains ("endless") && ! c.kept)
        {
            // Only the first case gets here. Any progress would mean that body bytes were taken in
            // although the announced length had already ruled the download out.
            EXPECT_FALSE (progressed.load());
        }

        request.downloadFile.deleteFile();
    }
}

// The trailer's Content-Encoding is the telling one: read as a header, it would turn this plain
// body into a networkError, as it does for an encoded success.
TEST_F (HttpReplyEdgeTest, trailerLinesAfterTheBodyAreNotReadAsHeaders)
{
    // A chunked body's trailer lines reach the header reader after the body.
    const auto trailed = R"({"body": "the body", "chunked": 3, "headers": {"X-Before": "1"}, "trailerLines": ["X-After: 1", "Content-Encoding: gzip"]})";
    // The reply is scripted twice, once for the fetch into memory and once for the download, since
    // the two deliver the body in different ways.
    server().script ("/files/trailed", juce::String ("[") + trailed + ", " + trailed + "]");

    const auto reply = fetch (get ("/files/trailed"));
    EXPECT_EQ (reply.statusClass, HttpStatusClass::success);
    EXPECT_EQ (reply.body, "the body");
    EXPECT_EQ (reply.headers["X-Before"], "1");
    EXPECT_FALSE (reply.headers.containsKey ("X-After"));

    auto download = get ("/files/trailed");
    download.downloadFile = freshFile();
    const auto downloaded = fetch (download);
    EXPECT_EQ (downloaded.statusClass, HttpStatusClass::success);
    EXPECT_EQ (download.downloadFile.loadFileAsString(), "the body");
    download.downloadFile.deleteFile();

    // One that looks like a status line never turns the body into an empty success (this
    // libcurl refuses the line itself; the reader would not start another reply on it).
    server().script ("/files/trailed", R"([{"body": "the body", "chunked": 3, "trailerLines": ["HTTP/1.1 200 OK"]}])");
    const auto statusLike = fetch (get ("/files/trailed"));
    // Rules out one outcome only, a success with anything but the full body. A failure of any
    // class passes, and so does a success that carries the whole text.
    EXPECT_FALSE (statusLike.statusClass == HttpStatusClass::success && statusLike.body != "the body");
}

} // namespace
