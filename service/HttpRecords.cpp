// The small operations of the request and reply records.

#include "service/HttpRequest.h"
#include "service/HttpStatusClass.h"

namespace Karvo::Pelorin::Tone3000
{

juce::String httpMethodWord (HttpMethod method)
{
    switch (method)
    {
        case HttpMethod::GET: return "GET";
        case HttpMethod::POST: return "POST";
        case HttpMethod::PUT: return "PUT";
        case HttpMethod::DELETE: return "DELETE";
    }

    // Reached only by a number cast to the enum that names none of its values.
    return "GET";
}

// The order of the tests counts: the single codes 408 and 504 are taken out before the ranges that
// contain them. Statuses that no test claims, such as 101, 302 or 451, end as unknown.
HttpStatusClass classifyHttpStatus (int status)
{
    // 0 is no HTTP status but the value a reply record holds when none was received.
    if (status == 0)
        return HttpStatusClass::networkError;

    if (status == 408 || status == 504)
        return HttpStatusClass::timeout;

    if (status >= 200 && status <= 299)
        return HttpStatusClass::success;

    // The range only bounds the switch: 410 falls to its default, while 430 to 499 skip it and
    // reach the last return, with the same answer.
    if (status >= 400 && status <= 429)
    {
        switch (status)
        {
            case 400:
            case 422: return HttpStatusClass::badRequest;
            case 401: return HttpStatusClass::unauthorized;
            case 403: return HttpStatusClass::forbidden;
            case 404: return HttpStatusClass::notFound;
            case 429: return HttpStatusClass::rateLimited;
            default: return HttpStatusClass::unknown;
        }
    }

    // 503 arrives here; 504 has already left as a timeout.
    if (status >= 500 && status <= 599)
        return HttpStatusClass::serverError;

    return HttpStatusClass::unknown;
}

juce::String httpStatusClassWord (HttpStatusClass statusClass)
{
    switch (statusClass)
    {
        case HttpStatusClass::success: return "success";
        case HttpStatusClass::badRequest: return "badRequest";
        case HttpStatusClass::unauthorized: return "unauthorized";
        case HttpStatusClass::forbidden: return "forbidden";
        case HttpStatusClass::notFound: return "notFound";
        case HttpStatusClass::timeout: return "timeout";
        case HttpStatusClass::rateLimited: return "rateLimited";
        case HttpStatusClass::serverError: return "serverError";
        case HttpStatusClass::networkError: return "networkError";
        // Shares the return below with numbers outside the enum.
        case HttpStatusClass::unknown: break;
    }

    return "unknown";
}

HttpRequest HttpRequest::makeJsonPost (const juce::URL& url, const juce::String& jsonText)
{
    HttpRequest request;
    request.method = HttpMethod::POST;
    request.url = juce::URL (url); // a copy made by construction: JUCE 7.0.5's URL assignment copies an empty post-data block with a null memcpy
    // The text is taken as it is and not checked to be JSON.
    request.body = jsonText;
    request.headers.set ("Content-Type", "application/json");
    return request;
}

// The method alone decides for POST and PUT, even with nothing to send. A GET or DELETE counts
// only through its content: a GET with body "x" does, one with URL parameters alone does not.
bool requestCarriesBody (const HttpRequest& request)
{
    return request.method == HttpMethod::POST || request.method == HttpMethod::PUT || request.body.isNotEmpty()
        || ! request.url.getPostDataAsMemoryBlock().isEmpty();
}

} // namespace Karvo::Pelorin::Tone3000
