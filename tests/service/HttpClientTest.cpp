// The HTTP client against the stand-in server: classification, downloads, stopping,
// request counting and what is sent.

#include "support/ManualClock.h"
#include "support/ReplyBox.h"
#include "support/ServiceTestBase.h"

#include "service/HttpClient.h"
#include "service/ServiceEndpoints.h"

namespace
{
using namespace Karvo::Pelorin::Tone3000;
using servicetest::ReplyBox;

class HttpClientTest : public servicetest::ServiceTestBase
{
protected:
    HttpResponse fetch (HttpRequest request)
    {
        ReplyBox box;
        client.submit (std::move (request), box.completion());
        EXPECT_TRUE (box.waitFor (1));
        return box.size() > 0 ? box.at (0) : HttpResponse();
    }

    HttpRequest get (const juce::String& path)
    {
        HttpRequest request;
        request.url = juce::URL (server().origin() + path);
        return request;
    }

    juce::File freshFile() const
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("download", ".nam");
    }

    HttpClient client;
};

TEST_F (HttpClientTest, classifiesStatusesAndKeepsErrorBodies)
{
    struct Case
    {
        int status;
        HttpStatusClass expected;
    };

    const Case cases[] = {
        { 200, HttpStatusClass::success },      { 204, HttpStatusClass::success },
        { 400, HttpStatusClass::badRequest },   { 422, HttpStatusClass::badRequest },
        { 401, HttpStatusClass::unauthorized }, { 403, HttpStatusClass::forbidden },
        { 404, HttpStatusClass::notFound },     { 408, HttpStatusClass::timeout },
        { 429, HttpStatusClass::rateLimited },  { 402, HttpStatusClass::unknown },
        { 405, HttpStatusClass::unknown },      { 409, HttpStatusClass::unknown },
        { 410, HttpStatusClass::unknown },      { 451, HttpStatusClass::unknown },
        { 500, HttpStatusClass::serverError },  { 503, HttpStatusClass::serverError },
        { 504, HttpStatusClass::timeout },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        server().script ("/files/status", "[{\"status\": " + juce::String (c.status) + ", \"body\": \"{\\\"error\\\": \\\"x\\\"}\"}]");
        const auto reply = fetch (get ("/files/status"));
        EXPECT_EQ (reply.statusCode, c.status);
        EXPECT_EQ (reply.statusClass, c.expected);

        // A reply that came back as a stream carries its body and no client message; JUCE
        // hands no stream for some statuses, and then the client says so itself.
        if (reply.errorMessage.isEmpty())
            EXPECT_EQ (reply.body, c.status == 204 ? "" : "{\"error\": \"x\"}");
        else
            EXPECT_EQ (reply.errorMessage, "Network request failed with HTTP " + juce::String (c.status) + ".");
    }
}

TEST_F (HttpClientTest, unreachableServerIsANetworkError)
{
    HttpRequest request;
    request.url = juce::URL ("https://127.0.0.1:1/api/v1/user");
    const auto reply = fetch (request);
    EXPECT_EQ (reply.statusCode, 0);
    EXPECT_EQ (reply.statusClass, HttpStatusClass::networkError);
    EXPECT_EQ (reply.errorMessage, "Network request failed before receiving a response.");
}

TEST_F (HttpClientTest, aStalledReplyEndsAsANetworkError)
{
    // JUCE's curl time-out is a stall rule in whole seconds: one second without data ends it.
    server().script ("/files/stall", R"([{"delay": 4, "body": "late"}])");
    auto request = get ("/files/stall");
    request.timeoutMs = 1000;
    const auto reply = fetch (request);
    EXPECT_EQ (reply.statusClass, HttpStatusClass::networkError);
    EXPECT_TRUE (reply.body.isEmpty());
}

TEST_F (HttpClientTest, sendsMethodHeadersAndBodyExactly)
{
    auto request = HttpRequest::makeJsonPost (juce::URL (server().origin() + "/files/post"), "{\"state\": \"s\"}");
    EXPECT_EQ (request.headers.size(), 1);
    request.headers.set ("content-type", "application/json; charset=utf-8");
    EXPECT_EQ (request.headers.size(), 1); // keys ignore case
    fetch (request);

    auto getWithBody = get ("/files/get-body");
    getWithBody.body = "payload";
    fetch (getWithBody);

    auto form = get ("/files/form");
    form.method = HttpMethod::POST;
    form.url = form.url.withParameter ("grant_type", "refresh_token").withParameter ("a b", "c&d");
    fetch (form);

    const auto post = server().requests ("/files/post");
    ASSERT_EQ (post.size(), 1);
    EXPECT_EQ (post[0]["method"].toString(), "POST");
    EXPECT_EQ (post[0]["body"].toString(), "{\"state\": \"s\"}");
    EXPECT_EQ (post[0]["headers"]["content-type"].toString(), "application/json; charset=utf-8");

    const auto withBody = server().requests ("/files/get-body");
    ASSERT_EQ (withBody.size(), 1);
    EXPECT_EQ (withBody[0]["method"].toString(), "GET");
    EXPECT_EQ (withBody[0]["body"].toString(), "payload");

    const auto formPost = server().requests ("/files/form");
    ASSERT_EQ (formPost.size(), 1);
    EXPECT_EQ (formPost[0]["body"].toString(), "grant_type=refresh_token&a%20b=c%26d");
    EXPECT_EQ (formPost[0]["query"].getDynamicObject()->getProperties().size(), 0);
}

TEST_F (HttpClientTest, downloadsIntoTheFileOrDeletesIt)
{
    struct Case
    {
        const char* reply;
        HttpStatusClass expected;
        const char* errorMessage;
        bool fileKept;
    };

    const Case cases[] = {
        { R"({"bodyBytes": 200000})", HttpStatusClass::success, "", true },
        { R"({"bodyBytes": 1000, "cutAfter": 900})", HttpStatusClass::networkError, "Downloaded file was incomplete.", false },
        { R"({"bodyBytes": 0})", HttpStatusClass::networkError, "Downloaded file was empty.", false },
        { R"({"status": 404, "body": "{\"error\": \"gone\"}"})", HttpStatusClass::notFound, "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        server().script ("/files/model", juce::String ("[") + c.reply + "]");
        auto request = get ("/files/model");
        request.downloadFile = freshFile();
        std::vector<double> progress;
        request.onProgress = [&progress] (double p) { progress.push_back (p); };

        const auto reply = fetch (request);
        EXPECT_EQ (reply.statusClass, c.expected);
        EXPECT_EQ (reply.errorMessage, c.errorMessage);
        EXPECT_EQ (request.downloadFile.existsAsFile(), c.fileKept);
        EXPECT_EQ (reply.downloadedFile == request.downloadFile, c.fileKept);

        if (c.fileKept)
        {
            EXPECT_EQ (request.downloadFile.getSize(), 200000);
            EXPECT_TRUE (reply.body.isEmpty());
            ASSERT_FALSE (progress.empty());
            EXPECT_EQ (progress.back(), 1.0);
            EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
        }
        else if (c.expected == HttpStatusClass::notFound)
        {
            EXPECT_EQ (reply.body, "{\"error\": \"gone\"}");
        }
    }
}

TEST_F (HttpClientTest, destroyingTheClientStopsADownloadAndDeliversNothing)
{
    // Sent in pieces slowly enough that the client is destroyed mid-way.
    server().script ("/files/slow", R"([{"bodyBytes": 2000000, "delay": 0}])");
    auto request = get ("/files/slow");
    request.downloadFile = freshFile();
    std::atomic<bool> started { false };
    request.onProgress = [&started] (double) { started = true; juce::Thread::sleep (20); };
    std::atomic<int> delivered { 0 };

    {
        HttpClient doomed;
        doomed.submit (request, [&delivered] (HttpResponse) { ++delivered; });
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (! started && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (2);
        ASSERT_TRUE (started);
    }

    EXPECT_EQ (delivered, 0);
    EXPECT_FALSE (request.downloadFile.exists());
}

TEST_F (HttpClientTest, countsOnlyServiceRequests)
{
    client.setClockForTesting (std::make_shared<servicetest::ManualClock>());
    EXPECT_EQ (client.getRequestStats().requestsThisMinute, 0);
    EXPECT_EQ (client.getRequestStats().averagePerMinute, 0.0);

    fetch (get ("/files/other"));
    EXPECT_EQ (client.getRequestStats().requestsThisMinute, 0);

    HttpRequest api;
    api.url = tone3000ApiUrl ("/echo");
    fetch (api);
    HttpRequest proxied;
    proxied.url = juce::URL (server().proxyBase() + routePrefix() + "/api/v1/tones");
    fetch (proxied);

    const auto stats = client.getRequestStats();
    EXPECT_EQ (stats.requestsThisMinute, 2);
    EXPECT_DOUBLE_EQ (stats.averagePerMinute, 2.0); // less than a minute counts as one
}

TEST_F (HttpClientTest, theMinuteCountStartsAgainWithTheFirstCountedRequestOfANewMinute)
{
    auto clock = std::make_shared<servicetest::ManualClock>(); // starts on a minute's first millisecond
    client.setClockForTesting (clock);
    const auto minute = clock->nowMilliseconds();
    HttpRequest api;
    api.url = tone3000ApiUrl ("/echo");

    clock->advanceTo (minute + 59'999); // the minute's last millisecond
    fetch (api);
    fetch (api);
    EXPECT_EQ (client.getRequestStats().requestsThisMinute, 2);

    // A quiet new minute, and a request that is not counted, still show the last minute.
    clock->advanceTo (minute + 60'000);
    EXPECT_EQ (client.getRequestStats().requestsThisMinute, 2);
    fetch (get ("/files/other"));
    EXPECT_EQ (client.getRequestStats().requestsThisMinute, 2);

    fetch (api);
    auto stats = client.getRequestStats();
    EXPECT_EQ (stats.requestsThisMinute, 1);
    EXPECT_DOUBLE_EQ (stats.averagePerMinute, 3.0); // 1 ms after the first still divides by a minute

    // The average divides by the time since the first counted request.
    clock->advanceTo (minute + 59'999 + 150'000);
    stats = client.getRequestStats();
    EXPECT_EQ (stats.requestsThisMinute, 1);
    EXPECT_DOUBLE_EQ (stats.averagePerMinute, 3.0 / 2.5);

    fetch (api);
    fetch (api);
    stats = client.getRequestStats();
    EXPECT_EQ (stats.requestsThisMinute, 2);
    EXPECT_DOUBLE_EQ (stats.averagePerMinute, 5.0 / 2.5);
}

TEST_F (HttpClientTest, followsRedirectsOnlyUpToTheLimit)
{
    server().script ("/files/moved", R"([{"redirect": "same"}, {"redirect": "same"}])");
    auto request = get ("/files/moved");
    EXPECT_EQ (fetch (request).statusClass, HttpStatusClass::success);

    request.maxRedirects = 0;
    const auto reply = fetch (request);
    EXPECT_EQ (reply.statusCode, 302);
    EXPECT_EQ (reply.statusClass, HttpStatusClass::unknown);
}

} // namespace
