// The exchange drives one libcurl easy handle through a multi handle of its own, so that
// the thread waits at most `stopPollMilliseconds` at a time and can notice a stop request
// in any phase. libcurl follows the redirects itself (its limit, its method changes, its
// rule that a custom Authorization header does not go to another host or port), restricted
// to https for the first hop and every later one.
//
// The body goes to the download file only when the request names one and the reply's
// status is a success; every other body is collected in memory up to the bound. What
// libcurl reports at the end (a time-out, a short or broken body, a refused hop) decides
// whether the collected body counts.

#include "service/HttpExchange.h"

#include "service/ServiceTrace.h"

#include <curl/curl.h>

#include <memory>
#include <vector>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr long receiveBufferBytes = 65536; // downloads arrive in chunks of up to this size
constexpr int writeBufferBytes = 32768;
constexpr int initialBodyCapacity = 65536;

const juce::String noReplyMessage { "Network request failed before receiving a response." };

bool isRedirectStatus (long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void initialiseCurlOnce()
{
    // libcurl's global set-up may not run on two threads at once; a static's start-up is
    // done exactly once, whichever pool thread comes first.
    [[maybe_unused]] static const auto initialised = curl_global_init (CURL_GLOBAL_DEFAULT);
}

struct CurlHandles
{
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headers = nullptr;
    bool added = false;

    ~CurlHandles()
    {
        if (added)
            curl_multi_remove_handle (multi, easy);
        if (easy != nullptr)
            curl_easy_cleanup (easy);
        if (multi != nullptr)
            curl_multi_cleanup (multi);
        curl_slist_free_all (headers);
    }
};

class Exchange
{
public:
    Exchange (const HttpRequest& requestToRun, const std::function<bool()>& stop)
        : request (requestToRun), stopRequested (stop)
    {
    }

    std::optional<HttpResponse> run()
    {
        HttpResponse reply;

        if (curl.easy == nullptr || curl.multi == nullptr || ! configure())
            return failedBeforeReply (reply, 0);

        const auto result = transfer();

        if (stopped)
        {
            discardDownload();
            return std::nullopt;
        }

        long status = 0;
        curl_easy_getinfo (curl.easy, CURLINFO_RESPONSE_CODE, &status);
        reply.statusCode = (int) status;
        reply.headers = replyHeaders;

        if (result != CURLE_OK)
            traceServiceLine ("transport: " + juce::String (curl_easy_strerror (result)) + " status=" + juce::String (status));

        if (! bodyStarted && result != CURLE_OK)
        {
            // A redirect to a scheme other than https: its status came, nothing else.
            if (result == CURLE_UNSUPPORTED_PROTOCOL && isRedirectStatus (status))
            {
                reply.statusClass = HttpStatusClass::networkError;
                return reply;
            }

            return failedBeforeReply (reply, (int) status);
        }

        reply.statusClass = classifyHttpStatus ((int) status);

        if (request.downloadFile != juce::File() && reply.statusClass == HttpStatusClass::success)
            return finishDownload (std::move (reply), result);

        return finishInMemory (std::move (reply), result);
    }

private:
    bool configure()
    {
        const auto parametersInBody = request.method == HttpMethod::POST || request.method == HttpMethod::PUT;
        address = request.url.toString (! parametersInBody).toStdString();

        // What travels as the body: the URL's parameters for POST and PUT (as a form),
        // then the request's body text (or the URL's own post data).
        juce::MemoryOutputStream bodyBytes;
        if (parametersInBody)
            bodyBytes << request.url.getQueryString().fromFirstOccurrenceOf ("?", false, false).upToLastOccurrenceOf ("#", false, false);
        if (request.body.isNotEmpty())
            bodyBytes << request.body;
        else
            bodyBytes << request.url.getPostData();
        postData.assign (static_cast<const char*> (bodyBytes.getData()), bodyBytes.getDataSize());
        const auto hasBody = parametersInBody || ! postData.empty();

        for (int i = 0; i < request.headers.size(); ++i)
            if (! appendHeader (request.headers.getAllKeys()[i] + ": " + request.headers.getAllValues()[i]))
                return false;

        if (hasBody && ! request.headers.containsKey ("Content-Type"))
            if (! appendHeader ("Content-Type: application/x-www-form-urlencoded"))
                return false;

        const auto method = httpMethodWord (request.method);
        const auto customMethod = hasBody ? method != "POST" : method != "GET";
        const auto* version = curl_version_info (CURLVERSION_NOW);
        userAgent = "curl/" + std::string (version != nullptr ? version->version : "");
        methodWord = method.toStdString();

        auto* easy = curl.easy;
        bool ok = curl_easy_setopt (easy, CURLOPT_URL, address.c_str()) == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L) == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_MAXREDIRS, (long) juce::jmax (0, request.maxRedirects)) == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
               // A stopped exchange must not wait for a name lookup still running.
               && curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_BUFFERSIZE, receiveBufferBytes) == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, onHeader) == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_HEADERDATA, this) == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, onBody) == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_WRITEDATA, this) == CURLE_OK
               && curl_easy_setopt (easy, CURLOPT_HTTPHEADER, curl.headers) == CURLE_OK;

        if (ok && hasBody)
            ok = curl_easy_setopt (easy, CURLOPT_POST, 1L) == CURLE_OK
              && curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) postData.size()) == CURLE_OK
              && curl_easy_setopt (easy, CURLOPT_POSTFIELDS, postData.data()) == CURLE_OK;

        if (ok && customMethod)
            ok = curl_easy_setopt (easy, CURLOPT_CUSTOMREQUEST, methodWord.c_str()) == CURLE_OK;

        // The time-out is a rule in whole seconds: the connection is made within it, and no
        // stretch of it passes at less than 100 bytes a second.
        if (ok && request.timeoutMs > 0)
        {
            const auto seconds = ((long) request.timeoutMs + 999) / 1000;
            ok = curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT, seconds) == CURLE_OK
              && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK
              && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, seconds) == CURLE_OK;
        }

        return ok;
    }

    bool appendHeader (const juce::String& line)
    {
        auto* extended = curl_slist_append (curl.headers, line.toRawUTF8());
        if (extended == nullptr)
            return false;
        curl.headers = extended;
        return true;
    }

    CURLcode transfer()
    {
        if (curl_multi_add_handle (curl.multi, curl.easy) != CURLM_OK)
            return CURLE_FAILED_INIT;

        curl.added = true;
        int running = 1;

        while (running > 0)
        {
            if (stopRequested && stopRequested())
            {
                stopped = true;
                return CURLE_ABORTED_BY_CALLBACK;
            }

            if (curl_multi_perform (curl.multi, &running) != CURLM_OK)
                return CURLE_FAILED_INIT;

            if (running > 0 && curl_multi_poll (curl.multi, nullptr, 0, stopPollMilliseconds, nullptr) != CURLM_OK)
                return CURLE_FAILED_INIT;
        }

        auto result = CURLE_FAILED_INIT;
        int queued = 0;

        while (auto* message = curl_multi_info_read (curl.multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl.easy)
                result = message->data.result;

        return result;
    }

    // Keeps only the last reply's headers (each reply, a followed redirect's too, starts
    // with its status line); a repeated name keeps every value, comma-separated.
    size_t receiveHeader (const char* data, size_t size)
    {
        const auto line = juce::String::fromUTF8 (data, (int) size).trimEnd();

        if (line.startsWithIgnoreCase ("HTTP/"))
        {
            replyHeaders.clear();

            // Whatever body an earlier reply of the chain had is not this reply's.
            if (output == nullptr)
            {
                bodyStarted = false;
                body.clear();
                total = -1;
            }

            return size;
        }

        const auto colon = line.indexOfChar (':');
        if (colon > 0)
        {
            const auto key = line.substring (0, colon).trim();
            const auto value = line.substring (colon + 1).trim();
            const auto previous = replyHeaders[key];
            replyHeaders.set (key, previous.isNotEmpty() ? previous + "," + value : value);
        }

        return size;
    }

    size_t receiveBody (const char* data, size_t size)
    {
        if (! bodyStarted && ! startBody())
            return 0;

        if (output != nullptr)
        {
            if (! output->write (data, size))
            {
                writeFailed = true;
                return 0;
            }

            written += (std::int64_t) size;

            if (request.onProgress && total > 0)
                request.onProgress (juce::jmin (1.0, (double) written / (double) total));

            return size;
        }

        if (body.size() + size > (size_t) maxInMemoryReplyBytes)
        {
            overBound = true;
            return 0;
        }

        if (body.capacity() < body.size() + size)
            body.reserve (juce::jmin ((size_t) maxInMemoryReplyBytes, juce::jmax (body.size() + size, body.capacity() * 2)));

        body.insert (body.end(), data, data + size);
        return size;
    }

    // At the first byte of the final reply's body: into the file or into memory.
    bool startBody()
    {
        bodyStarted = true;
        long status = 0;
        curl_easy_getinfo (curl.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t announced = -1;
        curl_easy_getinfo (curl.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        total = (std::int64_t) announced;

        if (request.downloadFile != juce::File() && classifyHttpStatus ((int) status) == HttpStatusClass::success)
            return openDownload();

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

    HttpResponse finishDownload (HttpResponse reply, CURLcode result)
    {
        const auto& file = request.downloadFile;

        // A success with no body at all: the file is made (and removed) all the same, so
        // that a folder that cannot take it says so.
        if (output == nullptr && ! createFailed && result == CURLE_OK)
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
        else if (written > 0 && (result != CURLE_OK || (total >= 1 && written != total)))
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

    HttpResponse finishInMemory (HttpResponse reply, CURLcode result)
    {
        if (overBound)
        {
            traceServiceLine ("transport: reply refused, longer than " + juce::String (maxInMemoryReplyBytes) + " bytes");
            reply.statusClass = HttpStatusClass::networkError;
            return reply;
        }

        // Ended early by the transport: whatever arrived is not the reply.
        if (result != CURLE_OK || (total >= 0 && (std::int64_t) body.size() != total))
        {
            reply.statusClass = result == CURLE_OPERATION_TIMEDOUT ? HttpStatusClass::timeout : HttpStatusClass::networkError;
            return reply;
        }

        reply.body = juce::String::createStringFromData (body.data(), (int) body.size());
        return reply;
    }

    static size_t onHeader (char* data, size_t size, size_t count, void* exchange)
    {
        return static_cast<Exchange*> (exchange)->receiveHeader (data, size * count);
    }

    static size_t onBody (char* data, size_t size, size_t count, void* exchange)
    {
        return static_cast<Exchange*> (exchange)->receiveBody (data, size * count);
    }

    const HttpRequest& request;
    const std::function<bool()>& stopRequested;
    CurlHandles curl;
    std::string address, postData, userAgent, methodWord;
    juce::StringPairArray replyHeaders; // keys compared ignoring case
    std::vector<char> body;
    std::unique_ptr<juce::FileOutputStream> output;
    std::int64_t total = -1;
    std::int64_t written = 0;
    bool bodyStarted = false, overBound = false, createFailed = false, writeFailed = false, stopped = false;
};

} // namespace

std::optional<HttpResponse> runHttpExchange (const HttpRequest& request, const std::function<bool()>& stopRequested)
{
    initialiseCurlOnce();
    return Exchange (request, stopRequested).run();
}

} // namespace Karvo::Pelorin::Tone3000
