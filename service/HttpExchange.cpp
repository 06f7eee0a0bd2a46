// The exchange reads what its transport hands on: header lines as bytes (HttpHeaderLines),
// a body into the download file (when the request names one and the reply is a success)
// or into memory, each up to its bound, and at the end what the transport says of how it
// ended decides whether the collected body counts. It also decides which redirects the
// transport may take: the end of a redirect's headers is seen before the transport
// follows it.

#include "service/HttpExchange.h"

#include "service/CurlTransport.h"
#include "service/HttpHeaderLines.h"
#include "service/RedirectOrigin.h"
#include "service/ReplyDeadlines.h"
#include "service/ServiceTrace.h"

#include <chrono>
#include <memory>
#include <vector>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr int writeBufferBytes = 32768;
constexpr int initialBodyCapacity = 65536;

const juce::String noReplyMessage { "Network request failed before receiving a response." };

bool isRedirectStatus (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

class Exchange final : public HttpTransport::Receiver
{
public:
    Exchange (const HttpRequest& requestToRun, HttpTransport& transportToUse, const std::function<bool()>& stop)
        : request (requestToRun),
          transport (transportToUse),
          stopRequested (stop),
          deadlines (replyDeadlines()),
          followsOnlyWithinOrigin (requestCarriesBody (requestToRun) && requestToRun.maxRedirects > 0)
    {
    }

    std::optional<HttpResponse> run()
    {
        HttpResponse reply;

        for (int i = 0; i < request.headers.size(); ++i)
        {
            if (! isSendableHeader (request.headers.getAllKeys()[i], request.headers.getAllValues()[i]))
            {
                traceServiceLine ("transport: request refused, a header holds a line break");
                return failedBeforeReply (reply, 0);
            }
        }

        const auto end = transport.run (*this, [this] { return keepGoing(); });

        if (stopped)
        {
            discardDownload();
            return std::nullopt;
        }

        const auto status = transport.status();
        reply.statusCode = status;
        reply.headers = replyHeaders;

        if (end != TransportEnd::complete)
            traceServiceLine ("transport: " + transport.describeEnd() + " status=" + juce::String (status));

        if (deadlinePassed)
        {
            traceServiceLine ("transport: reply ended at its deadline of " + juce::String (deadlineMs()) + " ms");
            discardDownload();
            reply.statusClass = HttpStatusClass::timeout;
            return reply;
        }

        // A redirect the exchange refused (to another origin, for a request with a body) or
        // the transport did (to a scheme other than https): its status came, nothing else.
        if (leftOrigin || (! bodyStarted && end == TransportEnd::hopRefused && isRedirectStatus (status)))
        {
            if (leftOrigin)
                traceServiceLine ("transport: redirect refused, it leaves the origin of a request with a body");
            reply.statusClass = HttpStatusClass::networkError;
            return reply;
        }

        if (! bodyStarted && end != TransportEnd::complete)
            return failedBeforeReply (reply, status);

        reply.statusClass = classifyHttpStatus (status);

        // No coding was asked for, so a body in one is not the reply the caller can read
        // (a compressed model would be saved as the model). A failure keeps its class.
        if (encodedBody || ! isIdentityContentEncoding (replyHeaders.getValue ("Content-Encoding", {})))
        {
            traceServiceLine ("transport: body refused, it has a Content-Encoding");
            discardDownload();
            if (reply.statusClass == HttpStatusClass::success)
                reply.statusClass = HttpStatusClass::networkError;
            return reply;
        }

        if (downloads() && reply.statusClass == HttpStatusClass::success)
            return finishDownload (std::move (reply), end);

        // A transport whose status changed after the body went to the file: not a success's.
        discardDownload();
        return finishInMemory (std::move (reply), end);
    }

    // Keeps only the last reply's headers (each reply, a followed redirect's too, starts
    // with its status line); a repeated name keeps every value, comma-separated. Lines
    // after the body has started are trailers: neither another reply nor this one's headers.
    bool receiveHeaderLine (const char* data, std::size_t size) override
    {
        if (bodyStarted)
            return true;

        const auto line = readHttpHeaderLine (data, size);

        switch (line.kind)
        {
            case HttpHeaderLine::Kind::statusLine:
                replyHeaders.clear();
                location.reset();
                encodedBody = false;
                return true;

            case HttpHeaderLine::Kind::endOfHeaders:
                // Before the transport follows this reply's Location.
                leftOrigin = leavesOrigin();
                return ! leftOrigin;

            case HttpHeaderLine::Kind::unreadable:
                return true;

            case HttpHeaderLine::Kind::field:
                break;
        }

        // The first Location is the one followed, read as its bytes whether or not they are text.
        if (isHeaderNamed (line.name, "Location") && ! location.has_value())
            location = std::string (line.value);

        if (! line.isText)
        {
            // A coding that is no text is still a coding.
            encodedBody = encodedBody || isHeaderNamed (line.name, "Content-Encoding");
            return true;
        }

        const auto key = textOf (line.name);
        const auto value = textOf (line.value);
        const auto previous = replyHeaders[key];
        replyHeaders.set (key, previous.isNotEmpty() ? previous + "," + value : value);
        return true;
    }

    bool receiveBody (const char* data, std::size_t size) override
    {
        if (! bodyStarted && ! startBody())
            return false;

        if (output != nullptr)
        {
            if (written + (std::int64_t) size > request.maxDownloadBytes)
            {
                overBound = true;
                return false;
            }

            if (! output->write (data, size))
            {
                writeFailed = true;
                return false;
            }

            written += (std::int64_t) size;

            if (request.onProgress && total > 0)
                request.onProgress (juce::jmin (1.0, (double) written / (double) total));

            return true;
        }

        if (body.size() + size > (size_t) maxInMemoryReplyBytes)
        {
            overBound = true;
            return false;
        }

        if (body.capacity() < body.size() + size)
            body.reserve (juce::jmin ((size_t) maxInMemoryReplyBytes, juce::jmax (body.size() + size, body.capacity() * 2)));

        body.insert (body.end(), data, data + size);
        return true;
    }

private:
    bool downloads() const { return request.downloadFile != juce::File(); }

    bool keepGoing()
    {
        if (stopRequested && stopRequested())
        {
            stopped = true;
            return false;
        }

        const auto limit = deadlineMs();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;

        if (limit > 0 && elapsed.count() >= limit)
        {
            deadlinePassed = true;
            return false;
        }

        return true;
    }

    // A body read into memory (and the wait for any body) ends at the in-memory deadline,
    // or the download's own when that is shorter; a body streaming into its file only at
    // the download's own, if it has one.
    int deadlineMs() const
    {
        const auto whole = downloads() ? juce::jmax (0, request.downloadDeadlineMs) : 0;

        if (output != nullptr)
            return whole;

        return whole > 0 ? juce::jmin (whole, deadlines.inMemoryMs) : deadlines.inMemoryMs;
    }

    // Whether the reply whose headers just ended is a redirect the transport is about to
    // follow to another origin, for a request whose body must stay at its own.
    bool leavesOrigin() const
    {
        const auto status = transport.status();
        if (! followsOnlyWithinOrigin || status < 300 || status > 399 || ! location.has_value())
            return false;
        return locationLeavesOrigin (request.url.toString (false).toStdString(), *location);
    }

    // At the first byte of the final reply's body: into the file or into memory.
    bool startBody()
    {
        bodyStarted = true;
        total = transport.announcedLength();

        if (encodedBody || ! isIdentityContentEncoding (replyHeaders.getValue ("Content-Encoding", {})))
        {
            encodedBody = true;
            return false;
        }

        if (downloads() && classifyHttpStatus (transport.status()) == HttpStatusClass::success)
        {
            if (total > request.maxDownloadBytes)
            {
                overBound = true;
                return false;
            }
            return openDownload();
        }

        if (total > maxInMemoryReplyBytes)
        {
            overBound = true;
            return false;
        }

        body.reserve ((size_t) juce::jlimit<std::int64_t> (initialBodyCapacity, maxInMemoryReplyBytes, total));
        return true;
    }

    bool openDownload()
    {
        const auto& file = request.downloadFile;
        file.getParentDirectory().createDirectory();
        output = std::make_unique<juce::FileOutputStream> (file, writeBufferBytes);

        if (output->openedOk())
            return true;

        output.reset();
        createFailed = true;
        return false;
    }

    void discardDownload()
    {
        if (output == nullptr)
            return;

        output.reset();
        request.downloadFile.deleteFile();
    }

    HttpResponse failedBeforeReply (HttpResponse reply, int status)
    {
        reply.statusClass = status == 408 || status == 504 ? HttpStatusClass::timeout : HttpStatusClass::networkError;
        reply.errorMessage = status > 0 ? "Network request failed with HTTP " + juce::String (status) + "." : noReplyMessage;
        return reply;
    }

    HttpResponse finishDownload (HttpResponse reply, TransportEnd end)
    {
        const auto& file = request.downloadFile;

        if (overBound)
        {
            traceServiceLine ("transport: download refused, longer than " + juce::String (request.maxDownloadBytes) + " bytes");
            discardDownload();
            reply.statusClass = HttpStatusClass::networkError;
            return reply;
        }

        // A success with no body at all: the file is made (and removed) all the same, so
        // that a folder that cannot take it says so.
        if (output == nullptr && ! createFailed && end == TransportEnd::complete)
            openDownload();

        if (createFailed || output == nullptr)
        {
            reply.statusClass = HttpStatusClass::unknown;
            reply.errorMessage = "Could not create download file.";
            return reply;
        }

        output->flush();
        const auto streamFailed = output->getStatus().failed();
        output.reset();

        if (streamFailed || writeFailed)
        {
            file.deleteFile();
            reply.statusClass = HttpStatusClass::unknown;
            reply.errorMessage = streamFailed && ! writeFailed ? "Could not finish writing downloaded file." : "Could not write downloaded file.";
        }
        else if (written > 0 && (end != TransportEnd::complete || (total >= 1 && written != total)))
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

        return reply;
    }

    HttpResponse finishInMemory (HttpResponse reply, TransportEnd end)
    {
        if (overBound)
        {
            traceServiceLine ("transport: reply refused, longer than " + juce::String (maxInMemoryReplyBytes) + " bytes");
            reply.statusClass = HttpStatusClass::networkError;
            return reply;
        }

        // Ended early by the transport: whatever arrived is not the reply.
        if (end != TransportEnd::complete || (total >= 0 && (std::int64_t) body.size() != total))
        {
            reply.statusClass = end == TransportEnd::timedOut ? HttpStatusClass::timeout : HttpStatusClass::networkError;
            return reply;
        }

        reply.body = juce::String::createStringFromData (body.data(), (int) body.size());
        return reply;
    }

    const HttpRequest& request;
    HttpTransport& transport;
    const std::function<bool()>& stopRequested;
    const ReplyDeadlines deadlines;
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    const bool followsOnlyWithinOrigin;
    juce::StringPairArray replyHeaders; // keys compared ignoring case
    std::optional<std::string> location;
    std::vector<char> body;
    std::unique_ptr<juce::FileOutputStream> output;
    std::int64_t total = -1;
    std::int64_t written = 0;
    bool bodyStarted = false, overBound = false, createFailed = false, writeFailed = false, stopped = false;
    bool deadlinePassed = false, leftOrigin = false, encodedBody = false;
};

} // namespace

std::optional<HttpResponse> runHttpExchange (const HttpRequest& request, HttpTransport& transport, const std::function<bool()>& stopRequested)
{
    return Exchange (request, transport, stopRequested).run();
}

std::optional<HttpResponse> runHttpExchange (const HttpRequest& request, const std::function<bool()>& stopRequested)
{
    CurlTransport transport (request);
    return runHttpExchange (request, transport, stopRequested);
}

} // namespace Karvo::Pelorin::Tone3000
