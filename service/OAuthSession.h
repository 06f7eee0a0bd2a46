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

    // [any thread] The token as it was read, or empty when it holds a control character
    // (C0, DEL or C1): a line break in a bearer token would end the Authorization header
    // and start headers of its own, so a token that could never be sent counts as none.
    // The bytes are judged, not the characters, so text that is no valid UTF-8 is read safely.
    static juce::String usableToken (const juce::String& text)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8());

        for (auto* p = bytes; *p != 0; ++p)
            if (*p < 0x20 || *p == 0x7F || (*p == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F))
                return {};

        return text;
    }

    // [any thread] The access token may still be sent at `nowMilliseconds`.
    bool isAccessTokenUsable (std::int64_t nowMilliseconds) const
    {
        return accessToken.isNotEmpty() && nowMilliseconds <= expiresAtMilliseconds - refreshMarginMilliseconds;
    }
};

} // namespace Karvo::Pelorin::Tone3000
