/*
 * Queues HTTP requests on a thread pool and keeps usage counts. submit wraps a request in a Job;
 * on a pool thread the job traces it, counts it if it goes to the API, runs the exchange and
 * passes the reply to the completion. Counting and reading the stats share one lock, which also
 * covers swapping the clock.
 */
#include "service/HttpClient.h"

#include "service/HttpExchange.h"
#include "service/ServiceEndpoints.h"
#include "service/ServiceTrace.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

juce::String describeReply (const HttpRequest& request, const HttpResponse& reply)
{
    auto line = "response: " + HttpClient::describeRequest (request) + " status=" + juce::String (reply.statusCode)
              + " class=" + httpStatusClassWord (reply.statusClass);

    // Line breaks are escaped so that the reply stays one trace line.
    if (reply.errorMessage.isNotEmpty())
        line << " error=\"" << reply.errorMessage.replace ("\r", "\\r").replace ("\n", "\\n") << "\"";

    // Only the size is logged here, not the body's text.
    if (reply.body.isNotEmpty())
        line << " bodyBytes=" << (int) reply.body.getNumBytesAsUTF8();

    if (reply.downloadedFile != juce::File())
        line << " downloadedFile=" << describeFileForLog (reply.downloadedFile);

    return line;
}

} // namespace

class HttpClient::Job final : public juce::ThreadPoolJob
{
public:
    Job (HttpClient& ownerToUse, HttpRequest requestToRun, std::function<void (HttpResponse)> completionToCall)
        : juce::ThreadPoolJob ("Tone3000 HTTP"),
          owner (ownerToUse),
          request (std::move (requestToRun)),
          completion (std::move (completionToCall))
    {
    }

    JobStatus runJob() override
    {
        traceServiceLine ("request: " + describeRequest (request));
        // Counted when the job starts, so a request removed from the queue is not counted, while
        // one that later fails is.
        owner.countRequest (request.url);

        // Removing the jobs asks this one to stop; the exchange then ends within its poll
        // interval, whatever phase it is in, and delivers nothing.
        if (auto reply = runHttpExchange (request, [this] { return shouldExit(); }))
            deliver (std::move (*reply));

        return jobHasFinished;
    }

private:
    void deliver (HttpResponse reply)
    {
        traceServiceLine (describeReply (request, reply));

        if (completion)
            completion (std::move (reply));
    }

    HttpClient& owner;
    HttpRequest request;
    std::function<void (HttpResponse)> completion;
};

HttpClient::HttpClient()
    : pool (juce::jmax (1, juce::SystemStats::getNumCpus()))
{
}

HttpClient::~HttpClient()
{
    // Must come before the members go: running jobs use the clock and the lock through `owner`,
    // and both are destroyed before the pool, which is declared first.
    removeAllJobs (3000);
}

void HttpClient::submit (HttpRequest request, std::function<void (HttpResponse)> completion)
{
    // The final true hands ownership of the job to the pool, which deletes it once it is finished
    // or removed.
    pool.addJob (new Job (*this, std::move (request), std::move (completion)), true);
}

void HttpClient::removeAllJobs (int timeoutMs)
{
    pool.removeAllJobs (true, timeoutMs);
}

void HttpClient::countRequest (const juce::URL& url)
{
    const auto proxy = brokerProxyBaseUrl();
    const auto counted = isUrlUnderBase (url, tone3000ApiBaseUrl())
                      || (proxy.isNotEmpty() && isUrlUnderBase (url, proxy + routePrefix() + "/api/v1"));

    if (! counted)
        return;

    const juce::ScopedLock guard (statsLock);
    const auto now = clock->nowMilliseconds();
    // Integer division rounds down to the minute: 125000 ms gives 120000. A different start resets
    // the minute's count, while the total goes on.
    const auto minuteStart = (now / 60000) * 60000;

    if (minuteStart != currentMinuteStartMs)
    {
        currentMinuteStartMs = minuteStart;
        requestsThisMinute = 0;
    }

    if (firstRequestMs == 0)
        firstRequestMs = now;

    ++requestsThisMinute;
    ++totalRequests;
}

HttpClient::RequestStats HttpClient::getRequestStats() const
{
    const juce::ScopedLock guard (statsLock);
    RequestStats stats { requestsThisMinute, 0.0 };

    if (firstRequestMs >= 1 && totalRequests >= 1)
    {
        const auto elapsed = clock->nowMilliseconds() - firstRequestMs;
        // The floor of one minute keeps early averages from jumping: 6 requests in 30 s give 6.0,
        // and 6 in 120 s give 3.0.
        const auto minutes = juce::jmax (1.0, (double) juce::jmax<std::int64_t> (1, elapsed) / 60000.0);
        stats.averagePerMinute = totalRequests / minutes;
    }

    return stats;
}

void HttpClient::setClockForTesting (std::shared_ptr<ControllerClock> clockToUse)
{
    const juce::ScopedLock guard (statsLock);
    clock = std::move (clockToUse);
}

juce::String HttpClient::describeRequest (const HttpRequest& request)
{
    return httpMethodWord (request.method) + " " + redactUrlForLog (request.url.toString (false)) + " downloadFile="
         + describeFileForLog (request.downloadFile);
}

} // namespace Karvo::Pelorin::Tone3000
