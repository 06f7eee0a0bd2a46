#pragma once

// One request to the service, the broker or a file host. The client sends exactly what
// is here: it adds no authentication and no headers of its own.

#include "service/HttpMethod.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace Karvo::Pelorin::Tone3000
{

struct HttpRequest
{
    HttpMethod method = HttpMethod::GET;
    juce::URL url;                 // with optional URL parameters
    juce::StringPairArray headers; // keys compared ignoring case: set() replaces whatever the case
    juce::String body;             // post data when not empty, whatever the method
    juce::File downloadFile;       // when set, a successful body is streamed here instead of memory
    int timeoutMs = 15000;         // connection time-out
    int maxRedirects = 3;
    std::function<void (double)> onProgress; // 0 to 1, on the pool thread; may be empty

    // [any thread] A POST of `jsonText` with exactly one header, "Content-Type" =
    // "application/json".
    static HttpRequest makeJsonPost (const juce::URL& url, const juce::String& jsonText);
};

} // namespace Karvo::Pelorin::Tone3000
