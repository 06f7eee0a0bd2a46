#pragma once

// What kind of reply a request got. Features decide on the class, never on the body.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

enum class HttpStatusClass : std::int32_t
{
    success = 0,      // 2xx
    badRequest = 1,   // 400, 422
    unauthorized = 2, // 401
    forbidden = 3,    // 403
    notFound = 4,     // 404
    timeout = 5,      // 408, 504
    rateLimited = 6,  // 429
    serverError = 7,  // 5xx but 504
    networkError = 8, // no usable exchange, or an incomplete or empty download
    unknown = 9       // everything else, and local file failures
};

// [any thread] The class of an HTTP status read from a reply stream.
HttpStatusClass classifyHttpStatus (int statusCode);

// [any thread] The class's name for trace lines ("success", ...); "unknown" outside 0 to 9.
juce::String httpStatusClassWord (HttpStatusClass statusClass);

} // namespace Karvo::Pelorin::Tone3000
