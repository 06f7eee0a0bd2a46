#pragma once

// The signed-in session: the bearer token, the token that renews it and the bearer
// token's expiry. Never logged, shown or stored anywhere but the system's secret store.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

struct OAuthSession
{
    juce::String accessToken;  // empty when none
    juce::String refreshToken; // empty when none
    std::int64_t expiresAtMilliseconds = 0; // wall clock, ms since the epoch; 0 when unknown

    // Tokens are renewed this long before they expire, so none runs out in flight.
    static constexpr std::int64_t refreshMarginMilliseconds = 60000;

    // [any thread] At least one token is held.
    bool exists() const { return accessToken.isNotEmpty() || refreshToken.isNotEmpty(); }

    // [any thread] The access token may still be sent at `nowMilliseconds`.
    bool isAccessTokenUsable (std::int64_t nowMilliseconds) const
    {
        return accessToken.isNotEmpty() && nowMilliseconds <= expiresAtMilliseconds - refreshMarginMilliseconds;
    }
};

} // namespace Karvo::Pelorin::Tone3000
