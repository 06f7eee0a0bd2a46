// The HTTP client against the stand-in server: classification, downloads, stopping in
// every phase, https on every hop, the bound of replies held in memory, bodies cut short,
// request counting and what is sent.

#include "support/HttpClientFixture.h"
#include "support/ManualClock.h"

#include "service/HttpExchange.h"
#include "service/ServiceEndpoints.h"

#include <atomic>
#include <fstream>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

// The process's resident memory, now ("VmRSS:") or at its peak since the last reset
// ("VmHWM:"), in bytes.
std::int64_t residentBytes (const char* field)
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    return status.fromFirstOccurrenceOf (field, false, false).trim().getLargeIntValue() * 1024;
}

// Starts the peak over from the memory now resident (Linux's clear_refs); false when the
// system does not allow it.
bool resetPeakResidentMemory()
{
    std::ofstream clearRefs ("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return clearRefs.good();
}

using HttpClientTest = servicetest::HttpClientFixture;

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

TEST_F (HttpClientTest, destroyingTheClientStopsARequestInEveryPhaseAtOnceAndDeliversNothing)
{
    struct Case
    {
        const char* phase;
        const char* reply; // none: the silent port, where the TLS handshake never ends
        bool download;
    };

    // The trickle (2 kB/s) stays above the stall rule's 100 bytes a second and the stall
    // lasts longer than its 15 s: only the stop ends them.
    const Case cases[] = {
        { "connecting", nullptr, false },
        { "connecting, a download", nullptr, true },
        { "waiting for the headers", R"({"delay": 30, "body": "late"})", false },
        { "a trickling download", R"({"bodyBytes": 200000, "trickle": [1000, 0.5]})", true },
        { "a stalled download", R"({"bodyBytes": 200000, "stallAfter": 70000})", true },
        { "a trickling reply read into memory", R"({"bodyBytes": 200000, "trickle": [1000, 0.5]})", false },
        { "a stalled reply read into memory", R"({"bodyBytes": 200000, "stallAfter": 70000})", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.phase);
        server().reset();
        auto request = get ("/files/phase");

        if (c.reply != nullptr)
            server().script ("/files/phase", juce::String ("[") + c.reply + "]");
        else
            request.url = juce::URL (server().silentOrigin() + "/files/phase");

        std::atomic<bool> progressed { false };
        if (c.download)
        {
            request.downloadFile = freshFile();
            request.onProgress = [&progressed] (double) { progressed = true; };
        }

        std::atomic<int> delivered { 0 };
        auto doomed = std::make_unique<HttpClient>();
        doomed->submit (request, [&delivered] (HttpResponse) { ++delivered; });

        // Into the phase: the server has the request, a download has its first bytes.
        if (c.reply != nullptr)
        {
            ASSERT_TRUE (pumpUntil ([&] { return server().requests ("/files/phase").size() == 1; }));
        }
        if (c.download && c.reply != nullptr)
        {
            ASSERT_TRUE (pumpUntil ([&] { return progressed.load(); }));
        }
        juce::Thread::sleep (300);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        doomed.reset();
        const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

        EXPECT_LT (elapsedMs, 3000.0); // the wait the client allows its jobs
        EXPECT_EQ (delivered, 0);
        EXPECT_FALSE (request.downloadFile.exists());
    }
}

TEST_F (HttpClientTest, everyHopStaysHttps)
{
    const auto plainTarget = server().plainOrigin() + "/files/target";
    server().script ("/files/target", R"([{"body": "from plain http"}, {"body": "from plain http"}, {"body": "from plain http"}])");

    // A redirect to plain http ends the exchange as a network error with the redirect's
    // status and nothing else: no body, no file, no message of the client's own, so what
    // the user reads is the class's sentence.
    for (const bool download : { false, true })
    {
        SCOPED_TRACE (download ? "download" : "in memory");
        server().script ("/files/away", "[{\"status\": 302, \"headers\": {\"Location\": " + juce::JSON::toString (plainTarget) + "}}]");
        auto request = get ("/files/away");
        if (download)
            request.downloadFile = freshFile();

        const auto reply = fetch (request);
        EXPECT_EQ (reply.statusCode, 302);
        EXPECT_EQ (reply.statusClass, HttpStatusClass::networkError);
        EXPECT_TRUE (reply.body.isEmpty());
        EXPECT_TRUE (reply.errorMessage.isEmpty());
        EXPECT_EQ (reply.downloadedFile, juce::File());
        EXPECT_FALSE (request.downloadFile.exists());
    }

    // A plain address is not contacted as the first hop either.
    HttpRequest plain;
    plain.url = juce::URL (plainTarget);
    const auto reply = fetch (plain);
    EXPECT_EQ (reply.statusClass, HttpStatusClass::networkError);
    EXPECT_EQ (reply.errorMessage, "Network request failed before receiving a response.");

    EXPECT_TRUE (server().plainHttpPaths().isEmpty());
}

TEST_F (HttpClientTest, redirectsWithinHttpsKeepTheirMeaning)
{
    struct Case
    {
        int status;
        const char* method; // at the target
        const char* body;
    };

    // 301, 302 and 303 turn a POST into a GET; 307 and 308 repeat it with its body. The
    // redirect's own body is not part of the reply.
    const Case cases[] = {
        { 301, "GET", "" }, { 302, "GET", "" }, { 303, "GET", "" }, { 307, "POST", "{\"a\": 1}" }, { 308, "POST", "{\"a\": 1}" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        server().reset();
        server().script ("/files/from", "[{\"status\": " + juce::String (c.status) + R"(, "headers": {"Location": "/files/to"}, "body": "moved away"}])");
        server().script ("/files/to", R"([{"body": "arrived"}])");

        const auto reply = fetch (HttpRequest::makeJsonPost (juce::URL (server().origin() + "/files/from"), "{\"a\": 1}"));
        EXPECT_EQ (reply.statusClass, HttpStatusClass::success);
        EXPECT_EQ (reply.body, "arrived");

        const auto arrived = server().requests ("/files/to");
        ASSERT_EQ (arrived.size(), 1);
        EXPECT_EQ (arrived[0]["method"].toString(), c.method);
        EXPECT_EQ (arrived[0]["body"].toString(), c.body);
    }
}

TEST_F (HttpClientTest, aReplyHeldInMemoryIsRefusedPastItsBoundWithoutGrowingPastIt)
{
    constexpr auto bound = (std::int64_t) maxInMemoryReplyBytes;
    const auto oversized = juce::String (5 * bound);

    for (const auto* announce : { "false", "true" })
    {
        SCOPED_TRACE (announce);
        server().script ("/files/huge", "[{\"largeBytes\": " + oversized + ", \"unannounced\": " + announce + "}]");
        const auto before = residentBytes ("VmRSS:");
        const auto measured = resetPeakResidentMemory();

        const auto reply = fetch (get ("/files/huge"));
        EXPECT_EQ (reply.statusCode, 200);
        EXPECT_EQ (reply.statusClass, HttpStatusClass::networkError);
        EXPECT_TRUE (reply.body.isEmpty());

#ifndef PELORIN_SANITIZED // the sanitizers' own bookkeeping keeps freed memory resident
        if (measured)
        {
            EXPECT_LT (residentBytes ("VmHWM:") - before, 2 * bound);
        }
#else
        juce::ignoreUnused (before, measured);
#endif
    }

    // The error reply of a download is read into memory, so it is bounded too.
    server().script ("/files/huge", "[{\"status\": 404, \"largeBytes\": " + oversized + "}]");
    auto refusedDownload = get ("/files/huge");
    refusedDownload.downloadFile = freshFile();
    EXPECT_EQ (fetch (refusedDownload).statusClass, HttpStatusClass::networkError);
    EXPECT_FALSE (refusedDownload.downloadFile.exists());

    // A reply of exactly the bound is read whole; a download streams past it to its file,
    // up to a bound of its own.
    server().script ("/files/huge", "[{\"largeBytes\": " + juce::String (bound) + "}, {\"largeBytes\": " + juce::String (3 * bound) + "}]");
    const auto whole = fetch (get ("/files/huge"));
    EXPECT_EQ (whole.statusClass, HttpStatusClass::success);
    EXPECT_EQ (whole.body.length(), bound);

    auto download = get ("/files/huge");
    download.downloadFile = freshFile();
    download.maxDownloadBytes = 3 * bound;
    const auto downloaded = fetch (download);
    EXPECT_EQ (downloaded.statusClass, HttpStatusClass::success);
    EXPECT_EQ (download.downloadFile.getSize(), 3 * bound);
    download.downloadFile.deleteFile();
}

TEST_F (HttpClientTest, aReplyTheTransportEndedEarlyIsNeverASuccess)
{
    struct Case
    {
        const char* reply;
        int timeoutMs;
        HttpStatusClass expected;
    };

    const Case cases[] = {
        { R"({"bodyBytes": 1000, "cutAfter": 900})", 15000, HttpStatusClass::networkError }, // fewer bytes than announced
        // A time-out inside the body. libcurl's stall rule averages over a few seconds, so a
        // small first piece lets it fire soon.
        { R"({"bodyBytes": 100000, "stallAfter": 300})", 1000, HttpStatusClass::timeout },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        server().script ("/files/short", juce::String ("[") + c.reply + "]");
        auto request = get ("/files/short");
        request.timeoutMs = c.timeoutMs;
        const auto reply = fetch (request);
        EXPECT_EQ (reply.statusCode, 200);
        EXPECT_EQ (reply.statusClass, c.expected);
        EXPECT_TRUE (reply.body.isEmpty());
    }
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
