/*
 * Carries one HTTPS request over libcurl and hands the header lines and body to a Receiver as they
 * arrive. run() sets up the handles from the request, drives the transfer in a loop that keeps
 * asking whether to go on, and turns libcurl's result into a TransportEnd. The callbacks get the
 * Handles object back as their user pointer, which is how a refusal by the receiver reaches that
 * verdict. Status, announced length and the description are read from the same handles, so run()
 * comes first.
 */
#include "service/CurlTransport.h"

#include "service/HttpExchange.h"

#include <curl/curl.h>

#include <string>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr long receiveBufferBytes = 65536; // downloads arrive in chunks of up to this size

void initialiseCurlOnce()
{
    // libcurl's global set-up may not run on two threads at once; a static's start-up is
    // done exactly once, whichever pool thread comes first.
    [[maybe_unused]] static const auto initialised = curl_global_init (CURL_GLOBAL_DEFAULT);
}

} // namespace

// Owns the libcurl objects and the text they refer to. libcurl holds its address for the
// callbacks, so it must stay in one place during a transfer; the transport keeps it behind a
// unique_ptr.
struct CurlTransport::Handles
{
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    bool added = false;
    std::string address, postData, userAgent, methodWord;
    Receiver* receiver = nullptr;
    bool receiverStopped = false;
    CURLcode result = CURLE_OK;

    // Either handle may be null when libcurl cannot create it; configure() then refuses to go on.
    Handles()
    {
        initialiseCurlOnce();
        easy = curl_easy_init();
        multi = curl_multi_init();
    }

    // The order matters: the easy handle leaves the multi handle before either is cleaned up, and
    // the header list is freed last because the easy handle refers to it.
    ~Handles()
    {
        if (added)
            curl_multi_remove_handle (multi, easy);
        if (easy != nullptr)
            curl_easy_cleanup (easy);
        if (multi != nullptr)
            curl_multi_cleanup (multi);
        curl_slist_free_all (headers);
    }

    bool appendHeader (const juce::String& line)
    {
        // On failure libcurl returns null and leaves the old list as it was, so `headers` is
        // replaced only on success and the destructor can still free it.
        auto* extended = curl_slist_append (headers, line.toRawUTF8());
        if (extended == nullptr)
            return false;
        headers = extended;
        return true;
    }

    bool configure (const HttpRequest& request)
    {
        if (easy == nullptr || multi == nullptr)
            return false;

        // For POST and PUT the parameters leave the address and travel in the body:
        // /oauth/token?grant_type=refresh_token is sent to /oauth/token with the body
        // grant_type=refresh_token. Other methods keep them in the address.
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
        const auto hasBody = requestCarriesBody (request);

        for (int i = 0; i < request.headers.size(); ++i)
            if (! appendHeader (request.headers.getAllKeys()[i] + ": " + request.headers.getAllValues()[i]))
                return false;

        if (hasBody && ! request.headers.containsKey ("Content-Type"))
            if (! appendHeader ("Content-Type: application/x-www-form-urlencoded"))
                return false;

        const auto method = httpMethodWord (request.method);
        // libcurl sends POST when it is given a body and GET otherwise, so the method word is set
        // only where that differs, as for a PUT with a body or a DELETE without one.
        const auto customMethod = hasBody ? method != "POST" : method != "GET";
        const auto* version = curl_version_info (CURLVERSION_NOW);
        userAgent = "curl/" + std::string (version != nullptr ? version->version : "");
        methodWord = method.toStdString();

        // The chain stops at the first option libcurl rejects, and the request is then not sent.
        // Limiting redirects to https as well makes a hop to plain http fail, which run() reports
        // as hopRefused. Signals are turned off because transfers run on pool threads.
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
               && curl_easy_setopt (easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK;

        // libcurl does not copy the body, which is why postData is a member and must not change
        // until the transfer ends. The explicit size lets it contain zero bytes.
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
            // Rounds up: 1500 ms gives 2 seconds and 1 ms gives 1. Rounding down could give 0,
            // which libcurl does not take as a short limit but as its default or as no limit.
            const auto seconds = ((long) request.timeoutMs + 999) / 1000;
            ok = curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT, seconds) == CURLE_OK
              && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK
              && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, seconds) == CURLE_OK;
        }

        return ok;
    }

    // Runs the transfer; CURLE_ABORTED_BY_CALLBACK when `keepGoing` said no.
    CURLcode transfer (const std::function<bool()>& keepGoing)
    {
        if (curl_multi_add_handle (multi, easy) != CURLM_OK)
            return CURLE_FAILED_INIT;

        // Set only once the handle has been added, so the destructor removes it just when there is
        // something to remove.
        added = true;
        int running = 1;

        while (running > 0)
        {
            // Asked before the first step too, so a request that was stopped early sends nothing.
            if (keepGoing && ! keepGoing())
                return CURLE_ABORTED_BY_CALLBACK;

            if (curl_multi_perform (multi, &running) != CURLM_OK)
                return CURLE_FAILED_INIT;

            // Wakes on network activity or after stopPollMilliseconds at the latest, which bounds
            // how long a stop goes unnoticed on a quiet connection.
            if (running > 0 && curl_multi_poll (multi, nullptr, 0, stopPollMilliseconds, nullptr) != CURLM_OK)
                return CURLE_FAILED_INIT;
        }

        // Stays a failure unless libcurl reports this handle as done.
        auto done = CURLE_FAILED_INIT;
        int queued = 0;

        while (auto* message = curl_multi_info_read (multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                done = message->data.result;

        return done;
    }

    // What libcurl hands on, to the receiver; a refusal stops the transfer (libcurl then
    // ends with a write error).
    size_t pass (bool accepted, size_t size)
    {
        if (accepted)
            return size;
        receiverStopped = true;
        return 0;
    }

    // When redirects are followed, the header lines of each response pass through here, not just
    // those of the last one.
    static size_t onHeader (char* data, size_t size, size_t count, void* handles)
    {
        auto& self = *static_cast<Handles*> (handles);
        return self.pass (self.receiver->receiveHeaderLine (data, size * count), size * count);
    }

    static size_t onBody (char* data, size_t size, size_t count, void* handles)
    {
        auto& self = *static_cast<Handles*> (handles);
        return self.pass (self.receiver->receiveBody (data, size * count), size * count);
    }
};

CurlTransport::CurlTransport (const HttpRequest& requestToSend)
    : request (requestToSend), handles (std::make_unique<Handles>())
{
}

CurlTransport::~CurlTransport() = default;

TransportEnd CurlTransport::run (Receiver& receiver, const std::function<bool()>& keepGoing)
{
    // Set before the transfer starts, because the callbacks use the pointer without a check.
    handles->receiver = &receiver;

    if (! handles->configure (request))
    {
        handles->result = CURLE_FAILED_INIT;
        return TransportEnd::failed;
    }

    handles->result = handles->transfer (keepGoing);

    switch (handles->result)
    {
        case CURLE_OK: return TransportEnd::complete;
        case CURLE_ABORTED_BY_CALLBACK: return TransportEnd::interrupted;
        case CURLE_OPERATION_TIMEDOUT: return TransportEnd::timedOut;
        case CURLE_UNSUPPORTED_PROTOCOL: return TransportEnd::hopRefused;
        // A refusal by the receiver reaches this point as a write error, so the flag is needed to
        // tell it from a real failure.
        default: return handles->receiverStopped ? TransportEnd::receiverStopped : TransportEnd::failed;
    }
}

// Gives 0 when no response has arrived.
int CurlTransport::status() const
{
    long code = 0;
    if (handles->easy != nullptr)
        curl_easy_getinfo (handles->easy, CURLINFO_RESPONSE_CODE, &code);
    return (int) code;
}

// Gives -1 when the server announced no length, which differs from an announced length of 0.
std::int64_t CurlTransport::announcedLength() const
{
    curl_off_t announced = -1;
    if (handles->easy != nullptr)
        curl_easy_getinfo (handles->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    return (std::int64_t) announced;
}

juce::String CurlTransport::describeEnd() const
{
    return juce::String (curl_easy_strerror (handles->result));
}

} // namespace Karvo::Pelorin::Tone3000
