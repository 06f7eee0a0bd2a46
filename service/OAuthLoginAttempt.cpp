/*
 * Prepares a PKCE sign-in and reads the broker's poll replies. make() draws three random ids,
 * joins two into the code verifier and keeps the third as the state. The authorize URL carries
 * only a hash of the verifier, so the attempt must be kept until the code is exchanged, which
 * needs the verifier itself. A failing random source shows up as an empty id and stops make()
 * before any URL is built.
 */
#include "service/OAuthLoginAttempt.h"

#include "service/BoundedJson.h"
#include "service/JsonValues.h"
#include "service/ServiceEndpoints.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

bool systemSecureRandomBytes (std::uint8_t* bytes, std::size_t count)
{
    // juce::Uuid draws on juce::Random, which is seeded from the clock and can be
    // guessed; the verifier and state must not be, so they come from the kernel.
    std::size_t filled = 0;

    while (filled < count)
    {
        // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop
        // asks again for the rest: after 10 of 16 bytes, the next call requests 6 at offset 10.
        const auto got = getrandom (bytes + filled, count - filled, 0);

        if (got > 0)
            filled += static_cast<std::size_t> (got);
        else if (errno != EINTR)
            return false;
    }

    return true;
}

juce::String secureRandomUuidHex (const SecureRandomSource& random)
{
    std::array<std::uint8_t, 16> bytes {};

    if (! random || ! random (bytes.data(), bytes.size()))
        return {};

    // Fixes the version and variant bits and leaves the others random: a byte 6 of 0xff becomes
    // 0x4f, and a byte 8 of 0xff becomes 0xbf.
    bytes[6] = static_cast<std::uint8_t> ((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t> ((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    // A group size of 0 leaves out the spaces between bytes, giving 32 hex digits.
    return juce::String::toHexString (bytes.data(), (int) bytes.size(), 0).toLowerCase();
}

juce::String pkceChallengeFor (const juce::String& codeVerifier)
{
    const auto utf8 = codeVerifier.toStdString();
    const auto digest = juce::SHA256 (utf8.data(), utf8.size()).getRawData();
    // PKCE wants URL-safe Base64 without padding: the 32-byte digest encodes to 44 characters, and
    // dropping the one "=" leaves 43.
    return juce::Base64::toBase64 (digest.getData(), digest.getSize())
        .replaceCharacter ('+', '-')
        .replaceCharacter ('/', '_')
        .trimCharactersAtEnd ("=");
}

std::optional<OAuthLoginAttempt> OAuthLoginAttempt::make (const juce::String& clientId, const juce::String& redirect,
                                                          const SecureRandomSource& random)
{
    const auto first = secureRandomUuidHex (random);
    const auto second = secureRandomUuidHex (random);
    const auto state = secureRandomUuidHex (random);

    if (first.isEmpty() || second.isEmpty() || state.isEmpty())
        return std::nullopt;

    OAuthLoginAttempt attempt;
    // Two ids of 32 digits make 64 characters, within the 43 to 128 that PKCE allows; one alone
    // would be too short.
    attempt.codeVerifier = first + second;
    attempt.state = state;
    attempt.redirectUri = redirect;
    attempt.authorizeUrl = brokerOAuthUrl ("/authorize")
                               .withParameter ("client_id", clientId)
                               .withParameter ("redirect_uri", redirect)
                               .withParameter ("response_type", "code")
                               .withParameter ("code_challenge", pkceChallengeFor (attempt.codeVerifier))
                               .withParameter ("code_challenge_method", "S256")
                               .withParameter ("state", attempt.state);
    return attempt;
}

OAuthCallbackResult OAuthCallbackResult::fromPollReply (const HttpResponse& reply, const juce::String& attemptState)
{
    const auto json = parseJsonWithNestingLimit (reply.body);
    const auto data = jsonMember (json, "data");
    // The fields are read from "data" when it is an object and from the root otherwise, so
    // {"data":{"code":"x"}} and {"code":"x"} give the same code.
    const auto& payload = isJsonObject (data) ? data : json;
    const auto text = [&payload] (const char* key) { return jsonMember (payload, key).toString(); };

    OAuthCallbackResult result;
    result.code = text ("code");
    result.state = text ("state");
    result.toneId = text ("tone_id");
    result.error = text ("error");
    result.canceled = text ("canceled") == "true" || text ("status") == "canceled";

    if (result.state.isEmpty())
        result.state = attemptState;

    return result;
}

} // namespace Karvo::Pelorin::Tone3000
