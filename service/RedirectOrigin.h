#pragma once

// Whether a redirect would take a request to another origin. A request that carries a body
// (a token request's refresh token, a sign-in code and its verifier, any form or JSON
// post) must not have it sent to another host or port, nor have another origin's reply
// read as its own, so such a hop is refused before the transport can take it.

#include <string>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] Whether `location` (a redirect's Location value, as its bytes came),
// resolved against `address` as libcurl resolves it, names another scheme, host or port
// than `address`. True when either cannot be read as an address.
bool locationLeavesOrigin (const std::string& address, const std::string& location);

} // namespace Karvo::Pelorin::Tone3000
