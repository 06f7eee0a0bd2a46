/*
 * Builds the form POST for the token endpoint and reads its reply into a session, where an empty
 * access token is the sign of failure.
 */
#include "service/TokenRequests.h"

#include "service/BoundedJson.h"
#include "service/JsonValues.h"

namespace Karvo::Pelorin::Tone3000
{

HttpRequest makeFormUrlEncodedRequest (const juce::URL& url)
{
    HttpRequest request;
    request.method = HttpMethod::POST;
    request.url = juce::URL (url); // a copy by construction (see HttpRequest::makeJsonPost)
    request.headers.set ("Content-Type", "application/x-www-form-urlencoded");
    return request;
}

OAuthSession parseTokenResponse (const juce::String& body, std::int64_t nowMs)
{
    const auto json = parseJsonWithNestingLimit (body);
    const auto data = jsonMember (json, "data");
    const auto& payload = isJsonObject (data) ? data : json;

    OAuthSession session;

    if (isJsonObject (payload))
    {
        session.accessToken = OAuthSession::usableToken (jsonMember (payload, "access_token").toString());
        session.refreshToken = OAuthSession::usableToken (jsonMember (payload, "refresh_token").toString());
    }

    // A negative lifetime counts as 0, so the session expires at `nowMs` and not before it.
    const auto lifetimeSeconds = juce::jmax (0, jsonInt32 (jsonMember (payload, "expires_in")));
    // Widened before multiplying, as 32 bits would overflow above 2147483 seconds; 3600 gives
    // `nowMs` + 3600000.
    session.expiresAtMilliseconds = nowMs + static_cast<std::int64_t> (lifetimeSeconds) * 1000;
    return session;
}

} // namespace Karvo::Pelorin::Tone3000
