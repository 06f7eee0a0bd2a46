#pragma once

// One request to the service, the broker or a file host. The client sends exactly what
// is here: it adds no authentication and no headers of its own.

#include "service/HttpMethod.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace Karvo::Pelorin::Tone3000
{

// The bound of a download that names none: that of a reply held in memory.
inline constexpr std::int64_t defaultMaxDownloadBytes = std::int64_t { 8 } << 20;

struct HttpRequest
{
    HttpMethod method = HttpMethod::GET;
    juce::URL url;                 // with optional URL parameters
    juce::StringPairArray headers; // keys compared ignoring case: set() replaces whatever the case
    juce::String body;             // post data when not empty, whatever the method
    juce::File downloadFile;       // when set, a successful body is streamed here instead of memory
    int timeoutMs = 15000;         // connection time-out, and the stretch of the stall rule
    int maxRedirects = 3;          // followed only while they stay at the origin when there is a body
    std::int64_t maxDownloadBytes = defaultMaxDownloadBytes; // the longest file a download may write
    int downloadDeadlineMs = 0;    // above 0: the whole of a download ends by then
    std::function<void (double)> onProgress; // 0 to 1, on the pool thread; may be empty

    // [any thread] A POST of `jsonText` with exactly one header, "Content-Type" =
    // "application/json".
    static HttpRequest makeJsonPost (const juce::URL& url, const juce::String& jsonText);
};

// [any thread] Whether the request sends a body: every POST and PUT (their URL parameters
// travel as a form), and any request with body text or post data in its URL.
bool requestCarriesBody (const HttpRequest& request);

} // namespace Karvo::Pelorin::Tone3000
