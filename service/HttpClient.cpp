#include "service/HttpClient.h"

#include "service/ServiceEndpoints.h"
#include "service/ServiceTrace.h"

#include <memory>
#include <vector>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr int readChunkBytes = 65536;
constexpr int writeBufferBytes = 32768;

juce::String describeReply (const HttpRequest& request, const HttpResponse& reply)
{
    auto line = "response: " + HttpClient::describeRequest (request) + " status=" + juce::String (reply.statusCode)
              + " class=" + httpStatusClassWord (reply.statusClass);

    if (reply.errorMessage.isNotEmpty())
        line << " error=\"" << reply.errorMessage.replace ("\r", "\\r").replace ("\n", "\\n") << "\"";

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
        owner.countRequest (request.url);
        run();
        return jobHasFinished;
    }

private:
    void run()
    {
        HttpResponse reply;
        auto address = request.url;

        if (request.body.isNotEmpty())
            address = address.withPOSTData (request.body);

        const auto parametersInBody = request.method == HttpMethod::POST || request.method == HttpMethod::PUT;
        juce::String extraHeaders;

        for (int i = 0; i < request.headers.size(); ++i)
            extraHeaders << request.headers.getAllKeys()[i] << ": " << request.headers.getAllValues()[i] << "\n";

        juce::StringPairArray replyHeaders; // keys compared ignoring case
        int status = 0;
        const auto options = juce::URL::InputStreamOptions (parametersInBody ? juce::URL::ParameterHandling::inPostData
                                                                             : juce::URL::ParameterHandling::inAddress)
                                 .withConnectionTimeoutMs (request.timeoutMs)
                                 .withNumRedirectsToFollow (request.maxRedirects)
                                 .withExtraHeaders (extraHeaders)
                                 .withResponseHeaders (&replyHeaders)
                                 .withStatusCode (&status)
                                 .withHttpRequestCmd (httpMethodWord (request.method));

        auto stream = address.createInputStream (options);
        reply.statusCode = status;
        reply.headers = replyHeaders;

        if (stream == nullptr)
        {
            if (status == 408 || status == 504)
                reply.statusClass = HttpStatusClass::timeout;
            else
                reply.statusClass = HttpStatusClass::networkError;

            reply.errorMessage = status > 0 ? "Network request failed with HTTP " + juce::String (status) + "."
                                            : juce::String ("Network request failed before receiving a response.");
            deliver (std::move (reply));
            return;
        }

        reply.statusClass = classifyHttpStatus (status);

        if (request.downloadFile != juce::File() && reply.statusClass == HttpStatusClass::success)
        {
            download (*stream, std::move (reply));
            return;
        }

        reply.body = stream->readEntireStreamAsString();
        deliver (std::move (reply));
    }

    void download (juce::InputStream& stream, HttpResponse reply)
    {
        const auto total = stream.getTotalLength();
        const auto& file = request.downloadFile;
        file.getParentDirectory().createDirectory();

        auto output = std::make_unique<juce::FileOutputStream> (file, writeBufferBytes);

        if (! output->openedOk())
        {
            output.reset();
            reply.statusClass = HttpStatusClass::unknown;
            reply.errorMessage = "Could not create download file.";
            deliver (std::move (reply));
            return;
        }

        std::vector<char> buffer (readChunkBytes);
        std::int64_t written = 0;
        bool writeFailed = false;
        bool stopped = shouldExit();

        while (! stopped)
        {
            const auto count = stream.read (buffer.data(), readChunkBytes);

            if (count < 1)
                break;

            if (! output->write (buffer.data(), (size_t) count))
            {
                writeFailed = true;
                break;
            }

            written += count;

            if (request.onProgress && total > 0)
                request.onProgress (juce::jmin (1.0, (double) written / (double) total));

            stopped = shouldExit();
        }

        output->flush();
        const auto streamFailed = output->getStatus().failed();
        output.reset();

        if (stopped)
        {
            file.deleteFile();
            return;
        }

        if (streamFailed || writeFailed)
        {
            file.deleteFile();
            reply.statusClass = HttpStatusClass::unknown;
            reply.errorMessage = streamFailed && ! writeFailed ? "Could not finish writing downloaded file." : "Could not write downloaded file.";
        }
        else if (written > 0 && total >= 1 && written != total)
        {
            file.deleteFile();
            reply.statusClass = HttpStatusClass::networkError;
            reply.errorMessage = "Downloaded file was incomplete.";
        }
        else if (written > 0)
        {
            if (request.onProgress)
                request.onProgress (1.0);

            reply.downloadedFile = file;
        }
        else
        {
            file.deleteFile();
            reply.statusClass = HttpStatusClass::networkError;
            reply.errorMessage = "Downloaded file was empty.";
        }

        deliver (std::move (reply));
    }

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
    removeAllJobs (3000);
}

void HttpClient::submit (HttpRequest request, std::function<void (HttpResponse)> completion)
{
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
