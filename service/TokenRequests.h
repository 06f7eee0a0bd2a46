#pragma once

// The requests to the service's OAuth token endpoint and the reading of its replies.

#include "service/HttpRequest.h"
#include "service/OAuthSession.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] A form POST: the URL's parameters travel as the percent-encoded body, with
// the one header "Content-Type" = "application/x-www-form-urlencoded" and no token.
HttpRequest makeFormUrlEncodedRequest (const juce::URL& url);

// [any thread] The session in a token reply (its members at the top level or inside an
// object "data"), expiring "expires_in" seconds after `nowMs`. Never fails: anything
// unreadable gives empty tokens, and so does a token holding a control character.
OAuthSession parseTokenResponse (const juce::String& body, std::int64_t nowMs);

} // namespace Karvo::Pelorin::Tone3000
