/*
 * Turns a finished reply into a broker error code, a sentence for the user or a log line, and a
 * "Retry-After" value into a point in time. The retry time tries parseHttpDate with one format
 * after another until one is valid. The log line builds on the error code lookup, while the user's
 * sentence follows from the status class. No state is kept between calls except one cached locale.
 */
#include "service/ResponseMessages.h"

#include "service/BoundedJson.h"
#include "service/JsonValues.h"
#include "service/ServiceEndpoints.h"
#include "service/ServiceTrace.h"

#include <clocale>
#include <ctime>
#include <algorithm>
#include <limits>
#include <time.h>

namespace Karvo::Pelorin::Tone3000
{

HttpDate parseHttpDate (const char* text, const char* format)
{
    // strptime reads day and month names in the current locale; use the classic one.
    static const auto classic = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (0));
    // uselocale changes the calling thread only, so other threads keep their locale; the previous
    // one has to be put back before any return.
    const auto previous = uselocale (classic);

    // Zeroed first, because strptime fills in just the fields that its format names.
    std::tm fields {};
    const auto* end = strptime (text, format, &fields);
    uselocale (previous);

    if (end == nullptr)
        return {};

    // timegm reads the fields as UTC, where mktime would apply the local time zone. "Sun, 06 Nov
    // 1994 08:49:37 GMT" gives 784111777 seconds, returned as 784111777000 ms.
    const auto seconds = timegm (&fields);

    if (seconds == static_cast<time_t> (-1))
        return {};

    return { static_cast<std::int64_t> (seconds) * 1000, true };
}

HttpDate retryAfterTime (const juce::String& value, std::int64_t nowMs)
{
    if (value.isEmpty())
        return {};

    if (value.containsOnly ("0123456789"))
    {
        // Seconds far beyond any sensible wait are capped instead of overflowing.
        constexpr std::int64_t maxSeconds = std::numeric_limits<std::int64_t>::max() / 2000;
        // Leading zeros must not count as digits: "000120" becomes "120" and adds 120000 ms, and
        // "0" becomes empty and reads as zero. More than 15 digits skip the conversion, which
        // could overflow. The cap keeps seconds * 1000 within half the 64-bit range, which leaves
        // room for nowMs.
        const auto digits = value.trimCharactersAtStart ("0");
        const auto seconds = digits.length() > 15 ? maxSeconds : std::min<std::int64_t> (maxSeconds, digits.getLargeIntValue());
        return { nowMs + seconds * 1000, true };
    }

    const auto utf8 = value.toStdString();

    for (const auto* format : { "%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %d %H:%M:%S %Y" })
        if (const auto date = parseHttpDate (utf8.c_str(), format); date.valid)
            return date;

    return {};
}

juce::String errorCodeOfResponse (const HttpResponse& reply)
{
    // A header value wins over the body and is not matched against the known codes below.
    if (const auto header = reply.headers.getValue (brokerErrorHeaderName(), {}).trim(); header.isNotEmpty())
        return header;

    if (reply.body.getNumBytesAsUTF8() > (size_t) maxErrorCodeBodyBytes)
        return {};

    const auto json = parseJsonWithNestingLimit (reply.body);

    if (! isJsonObject (json))
        return {};

    const auto code = jsonMember (json, "error").toString().trim();

    // A body may come from something other than the broker, so its text counts only when it equals
    // a listed code, letter case included.
    for (const auto* known : { "download_too_large", "download_unsupported", "upstream_timeout", "upstream_unavailable",
                               "missing_state", "rate_limited" })
        if (code == known)
            return code;

    return {};
}

juce::String userMessageForResponse (const HttpResponse& reply)
{
    switch (reply.statusClass)
    {
        case HttpStatusClass::success: return {};
        case HttpStatusClass::badRequest: return "Something went wrong while contacting TONE3000.";
        case HttpStatusClass::unauthorized:
        case HttpStatusClass::forbidden: return "Please log in to TONE3000 again.";
        case HttpStatusClass::notFound: return "That TONE3000 item is no longer available.";
        case HttpStatusClass::timeout: return "TONE3000 took too long to respond. Please try again.";
        case HttpStatusClass::rateLimited: return "Too many TONE3000 requests. Try again in a moment.";
        case HttpStatusClass::serverError: return "TONE3000 is not available right now. Try again later.";
        case HttpStatusClass::networkError: return "TONE3000 is unavailable. Check your internet connection.";
        case HttpStatusClass::unknown:
            return reply.errorMessage.isNotEmpty() ? reply.errorMessage : juce::String ("Something went wrong while contacting TONE3000.");
    }

    // Reached only by a value outside the enum's listed cases. Without a default label, compilers
    // can warn when a new class has no case.
    return {};
}

juce::String describeResponseForLog (const HttpResponse& reply, bool includeBody)
{
    auto text = "status=" + juce::String (reply.statusCode) + " class=" + httpStatusClassWord (reply.statusClass);

    if (reply.downloadedFile != juce::File())
        text << " downloadedFile=" << describeFileForLog (reply.downloadedFile);

    if (const auto code = errorCodeOfResponse (reply); code.isNotEmpty())
        text << " brokerError=" << code;

    if (reply.errorMessage.isNotEmpty())
        text << " errorMessage=\"" << escapeForLog (reply.errorMessage) << "\"";

    // The size counts UTF-8 bytes, not characters: a body of "é" gives bodyBytes=2.
    if (reply.body.isNotEmpty())
    {
        if (includeBody)
            text << " body=\"" << escapeForLog (reply.body) << "\"";
        else
            text << " bodyBytes=" << (int) reply.body.getNumBytesAsUTF8();
    }

    return text;
}

} // namespace Karvo::Pelorin::Tone3000
