#pragma once

// What a reply means for the user and for the trace. The user never sees text sent by a
// server: sentences come from a fixed table, and only a client failure of class unknown
// shows the client's own message.

#include "service/HttpResponse.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

struct HttpDate
{
    std::int64_t milliseconds = 0; // since the epoch
    bool valid = false;
};

// [any thread] The text read against a strptime-style `format` in the classic locale, as
// UTC; text after the matched format is ignored.
HttpDate parseHttpDate (const char* text, const char* format);

// [any thread] The retry time that a "Retry-After" value names, or none: digits are
// seconds from `nowMs`, otherwise one of the three HTTP-date forms.
HttpDate retryAfterTime (const juce::String& value, std::int64_t nowMs);

// The longest body read for a broker error code: the broker's error bodies are a few
// dozen bytes; a larger body is some other reply (a page, a file), not worth a parse.
inline constexpr int maxErrorCodeBodyBytes = 64 * 1024;

// [any thread] The broker's error code: any non-empty "X-Pelorin-Error" header value, or
// one of the six known codes in the "error" member of a body of at most
// `maxErrorCodeBodyBytes`; empty otherwise.
juce::String errorCodeOfResponse (const HttpResponse& reply);

// [any thread] The sentence to show for a failed reply; empty for a success.
juce::String userMessageForResponse (const HttpResponse& reply);

// [any thread] Status, class, downloaded file, broker error, client message and either
// the escaped body or its size in bytes.
juce::String describeResponseForLog (const HttpResponse& reply, bool includeBody);

} // namespace Karvo::Pelorin::Tone3000
