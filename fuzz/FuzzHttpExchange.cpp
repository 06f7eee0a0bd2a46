// One HTTP exchange over a scripted transport: every header line, status, announced length,
// body piece and ending a server or libcurl could hand on reaches the exchange's reading
// (header lines as bytes, status lines before a body, redirects of a request with a body,
// encodings, the bounds of bodies in memory and of downloads, the download file).
//
// The input is lines (split at "\n"), each read by its first byte:
//   "@" + letters  the request: "d" downloads into a file, "p" is a POST (it carries a
//                  body), "g" a GET with body text, "z" follows no redirect, "s" bounds the
//                  download at 64 bytes, "x" sets a request header "X-Name" to the rest
//   "=" + digits   from now on the transport reports this status
//   "~" + digits   from now on it reports this announced length ("~-1": none)
//   ">" + bytes    a body piece
//   "!" + digit    the transport ends: 0 complete, 1 timed out, 2 a refused hop, 3 failed
//   anything else  a header line, as it is, with "\r\n" after it (so a status line, a
//                  field, and the empty line that ends a reply's headers)
// What must hold afterwards: no reply is missing, a kept file is a success's and within
// its bound, no other file is left, every header read is text without line breaks, a body
// in memory is within its bound, and a request header with a line break sent nothing.

#include "FuzzTarget.h"

#include "loader/Utf8Validation.h"
#include "service/HttpExchange.h"
#include "service/ScriptedTransport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
namespace tone3000 = Karvo::Pelorin::Tone3000;

constexpr std::int64_t smallDownloadBound = 64;

// Ends the run, naming what did not hold.
void require (bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf (stderr, "does not hold: %s\n", what);
    std::abort();
}

const juce::File& downloadFile()
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pelorin-fuzz-exchange").getChildFile ("download.nam");
    return file;
}

bool isCleanText (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    return Karvo::Pelorin::isValidUtf8 (bytes, size) && ! text.containsAnyOf ("\r\n");
}

std::int64_t numberOf (std::string_view digits)
{
    return std::strtoll (std::string (digits.substr (0, 18)).c_str(), nullptr, 10);
}

tone3000::TransportEnd endOf (std::string_view digit)
{
    switch (digit.empty() ? '0' : digit.front())
    {
        case '1': return tone3000::TransportEnd::timedOut;
        case '2': return tone3000::TransportEnd::hopRefused;
        case '3': return tone3000::TransportEnd::failed;
        default: return tone3000::TransportEnd::complete;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    tone3000::HttpRequest request;
    request.url = juce::URL ("https://api.example.test/api/v1/tones/search");
    tone3000::ScriptedTransport transport;
    bool headerBreaksLine = false;

    const std::string_view input (reinterpret_cast<const char*> (data), size);
    for (std::size_t start = 0; start <= input.size();)
    {
        const auto end = std::min (input.find ('\n', start), input.size());
        const auto line = input.substr (start, end - start);
        start = end + 1;
        const auto rest = line.empty() ? std::string_view() : line.substr (1);

        switch (line.empty() ? '\0' : line.front())
        {
            case '@':
                for (const auto c : rest.substr (0, rest.find ('x')))
                {
                    if (c == 'd')
                        request.downloadFile = downloadFile();
                    else if (c == 'p')
                        request.method = tone3000::HttpMethod::POST;
                    else if (c == 'g')
                        request.body = "code=c0de";
                    else if (c == 'z')
                        request.maxRedirects = 0;
                    else if (c == 's')
                        request.maxDownloadBytes = smallDownloadBound;
                }
                if (const auto header = rest.find ('x'); header != std::string_view::npos)
                {
                    // As a token read into a header would be: any bytes, made a string.
                    const auto value = juce::String::fromUTF8 (rest.data() + header + 1, (int) (rest.size() - header - 1));
                    request.headers.set ("X-Name", value);
                    headerBreaksLine = value.containsAnyOf ("\r\n");
                }
                break;
            case '=': transport.steps.push_back ({ tone3000::ScriptedTransport::Step::Kind::status, {}, numberOf (rest) }); break;
            case '~': transport.steps.push_back ({ tone3000::ScriptedTransport::Step::Kind::announced, {}, numberOf (rest) }); break;
            case '>': transport.addBody (std::string (rest)); break;
            case '!': transport.addEnd (endOf (rest)); break;
            default: transport.addHeaderLine (std::string (line) + "\r\n"); break;
        }
    }

    downloadFile().getParentDirectory().createDirectory();
    const auto reply = tone3000::runHttpExchange (request, transport, {});
    require (reply.has_value(), "a reply came");

    const auto kept = reply->downloadedFile != juce::File();
    require (! kept || (reply->statusClass == tone3000::HttpStatusClass::success && reply->downloadedFile == downloadFile()),
             "only a success keeps its file");
    require (! kept || (downloadFile().existsAsFile() && downloadFile().getSize() <= request.maxDownloadBytes), "a kept file is within its bound");
    require (kept || ! downloadFile().exists(), "no other file is left");
    require (reply->body.getNumBytesAsUTF8() <= (size_t) tone3000::maxInMemoryReplyBytes, "a body is within its bound");

    for (int i = 0; i < reply->headers.size(); ++i)
        require (isCleanText (reply->headers.getAllKeys()[i]) && isCleanText (reply->headers.getAllValues()[i]), "headers are text");

    if (headerBreaksLine)
        require (transport.runs == 0 && reply->statusCode == 0 && reply->statusClass == tone3000::HttpStatusClass::networkError,
                 "a header with a line break sends nothing");

    downloadFile().getParentDirectory().deleteRecursively();
    return 0;
}
