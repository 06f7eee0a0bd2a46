// The exchange's reading of what a transport hands on, over a scripted transport: header
// lines as bytes, status lines only before a body, the redirects a request with a body
// may take, and encodings.

#include "service/HttpExchange.h"
#include "service/HttpHeaderLines.h"
#include "service/ScriptedTransport.h"

#include <gtest/gtest.h>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

// Only the address is set, so the method stays at its default. The redirect test relies on that
// default being a request without a body.
HttpRequest getOf (const juce::String& address)
{
    HttpRequest request;
    request.url = juce::URL (address);
    return request;
}

// The check for a value does not end the test. An exchange that gave none falls back to an empty
// HttpResponse, so the caller's own checks fail instead of an empty optional being read.
HttpResponse exchange (const HttpRequest& request, ScriptedTransport& transport)
{
    const auto reply = runHttpExchange (request, transport, {});
    EXPECT_TRUE (reply.has_value());
    return reply.value_or (HttpResponse());
}

TEST (HttpExchange, readsAHeaderLineOnlyWhenItsBytesAreText)
{
    struct Case
    {
        // A std::string, not a const char*, so that a line can hold a NUL. The X-Nul case passes
        // its length of 12 for the same reason: without it the text would end after "X-Nul: a".
        std::string line;
        const char* name; // nullptr: dropped
        const char* value;
    };

    const Case cases[] = {
        { "Retry-After: 120\r\n", "Retry-After", "120" },
        { "X-Spaced :\t two words \r\n", "X-Spaced", "two words" },
        { "X-Empty:\r\n", "X-Empty", "" },
        { "X-Name: \xc3\xa9\r\n", "X-Name", "\xc3\xa9" },
        { "X-Colons: a:b:c", "X-Colons", "a:b:c" },
        { "Retry-After: " + std::string (12, '\xc0') + "\r\n", nullptr, nullptr }, // lone lead bytes
        { "\xff:\r\n", nullptr, nullptr },
        { "X-Overlong: \xc0\x80\r\n", nullptr, nullptr }, // a NUL in two bytes
        { "X-Cut: \xe2\x82\r\n", nullptr, nullptr },
        { std::string ("X-Nul: a\0b\r\n", 12), nullptr, nullptr },
        { "X-Break: a\rb\r\n", nullptr, nullptr },
        { "X-Delete: a\x7f\r\n", nullptr, nullptr },
        { ": no name\r\n", nullptr, nullptr },
        { "no colon at all\r\n", nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.line.data(), (int) c.line.size()));
        ScriptedTransport transport;
        // The line break at the end is cut off, while one inside stays: "X-Break: a\rb\r\n" is
        // handed on as "X-Break: a\rb". X-After follows each tested line to show that dropping one
        // line does not end the reading of the rest.
        transport.addReplyHeaders (200, { c.line.substr (0, c.line.find_last_not_of ("\r\n") + 1), "X-After: kept" });
        transport.addBody ("body");
        const auto reply = exchange (getOf ("https://example.test/"), transport);

        EXPECT_EQ (reply.body, "body");
        EXPECT_EQ (reply.headers["X-After"], "kept");
        // Two headers are the tested one and X-After, one is X-After alone. The count also catches
        // a bad line that was kept under some altered name.
        EXPECT_EQ (reply.headers.size(), c.name != nullptr ? 2 : 1);
        if (c.name != nullptr)
        {
            EXPECT_EQ (reply.headers[c.name], juce::String::fromUTF8 (c.value));
        }
    }
}

// If the late status line began a new reply, the body and X-Before already read would be lost. If
// the lines after it were read as headers, X-After would show up in a reply that is already
// complete.
TEST (HttpExchange, aStatusLineAfterTheBodyStartsNoReplyAndTrailersAreNotHeaders)
{
    ScriptedTransport transport;
    transport.addReplyHeaders (200, { "X-Before: 1" }, 3);
    transport.addBody ("abc");
    transport.addHeaderLine ("HTTP/1.1 200 OK\r\n");
    transport.addHeaderLine ("X-After: 1\r\n");
    transport.addHeaderLine ("\r\n");

    const auto reply = exchange (getOf ("https://example.test/"), transport);
    EXPECT_EQ (reply.statusClass, HttpStatusClass::success);
    EXPECT_EQ (reply.body, "abc");
    EXPECT_EQ (reply.headers["X-Before"], "1");
    EXPECT_FALSE (reply.headers.containsKey ("X-After"));
}

// The headers gathered for the 302 have to go when the 200 begins. Otherwise its Retry-After of 9
// would pass for something the final reply asked for.
TEST (HttpExchange, aFollowedRedirectLeavesOnlyTheLastRepliesHeaders)
{
    ScriptedTransport transport;
    transport.addReplyHeaders (302, { "Location: /there", "Retry-After: 9" });
    transport.addReplyHeaders (200, { "X-Final: yes" });
    transport.addBody ("arrived");

    const auto reply = exchange (getOf ("https://example.test/here"), transport);
    EXPECT_EQ (reply.statusCode, 200);
    EXPECT_EQ (reply.body, "arrived");
    EXPECT_FALSE (reply.headers.containsKey ("Retry-After"));
    EXPECT_EQ (reply.headers["X-Final"], "yes");
}

TEST (HttpExchange, aRequestWithABodyStopsAtTheEndOfARedirectThatLeavesItsOrigin)
{
    struct Case
    {
        std::string location;
        bool leaves;
    };

    const Case cases[] = {
        { "https://other.test/token", true },
        { "https://example.test:444/token", true },
        { "//other.test/token", true },
        { "http://example.test/token", true },
        { "https://EXAMPLE.test:443/token", false },
        { "/token", false },
        { "token?x=1", false },
        { "https://other.test\xff/token", true }, // no text: still read, as its bytes
        { "https://exa mple.test/", true },       // not an address at all
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.location);
        // The run without a body is the control: the same Location then lets the exchange reach
        // the 200, so it is the request's body that makes the difference.
        for (const bool withBody : { true, false })
        {
            ScriptedTransport transport;
            // Both replies are scripted in every case, so a redirect followed by mistake shows up
            // as a 200 with the other server's token.
            transport.addReplyHeaders (307, { "Location: " + c.location });
            transport.addReplyHeaders (200, {});
            transport.addBody ("{\"access_token\": \"theirs\"}");

            auto request = getOf ("https://example.test/api/token");
            // No body text is set: being a POST is enough for the request to count as one with a
            // body.
            if (withBody)
                request.method = HttpMethod::POST;

            const auto reply = exchange (request, transport);
            if (withBody && c.leaves)
            {
                EXPECT_EQ (reply.statusCode, 307);
                EXPECT_EQ (reply.statusClass, HttpStatusClass::networkError);
                EXPECT_TRUE (reply.body.isEmpty());
            }
            else
            {
                EXPECT_EQ (reply.statusCode, 200);
                EXPECT_EQ (reply.body, "{\"access_token\": \"theirs\"}");
            }
        }
    }
}

// As an ordinary header this line would be dropped for its \xff byte. If the encoding were
// forgotten with it, the coded bytes would be handed on as a successful body.
TEST (HttpExchange, aContentEncodingThatIsNoTextStillCounts)
{
    ScriptedTransport transport;
    transport.addReplyHeaders (200, { "Content-Encoding: \xffgzip" });
    transport.addBody ("\x1f\x8b compressed");

    const auto reply = exchange (getOf ("https://example.test/"), transport);
    EXPECT_EQ (reply.statusClass, HttpStatusClass::networkError);
    EXPECT_TRUE (reply.body.isEmpty());
}

TEST (HttpExchange, aHeaderIsSentOnlyWithoutLineBreaksAndAnEncodingMustBeIdentity)
{
    EXPECT_TRUE (isSendableHeader ("Authorization", "Bearer a.b-c_d~e+f/g="));
    // Text beyond ASCII and a tab are both allowed in a value.
    EXPECT_TRUE (isSendableHeader ("X-Name", juce::String::fromUTF8 ("\xc3\xa9\t")));
    EXPECT_FALSE (isSendableHeader ("Authorization", "Bearer a\r\nX: y"));
    EXPECT_FALSE (isSendableHeader ("Authorization", "Bearer a\nX: y"));
    EXPECT_FALSE (isSendableHeader ("X\r", "y"));
    EXPECT_FALSE (isSendableHeader ("", "y"));

    // The value is read as a list separated by commas, ignoring case and spaces around each entry.
    // An empty list counts as identity, and a single other coding, as in "identity, br", is enough
    // to fail.
    for (const auto* identity : { "", " ", "identity", "Identity", " identity , IDENTITY " })
        EXPECT_TRUE (isIdentityContentEncoding (identity)) << identity;
    for (const auto* coded : { "gzip", "x-gzip", "identity, br", "deflate", "compress", "zstd" })
        EXPECT_FALSE (isIdentityContentEncoding (coded)) << coded;
}

} // namespace
