#include "service/OAuthLoginAttempt.h"

#include "service/BoundedJson.h"
#include "service/JsonValues.h"
#include "service/ServiceEndpoints.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace Karvo::Pelorin::Tone3000
{

juce::String secureRandomUuidHex()
{
    // juce::Uuid draws on juce::Random, which is seeded from the clock and can be
    // guessed; the verifier and state must not be, so they come from the kernel.
    std::array<std::uint8_t, 16> bytes {};
    size_t filled = 0;

    while (filled < bytes.size())
    {
        const auto count = getrandom (bytes.data() + filled, bytes.size() - filled, 0);

        if (count > 0)
            filled += static_cast<size_t> (count);
        else if (errno != EINTR)
            throw std::runtime_error ("The system's secure random source is not available.");
    }

    bytes[6] = static_cast<std::uint8_t> ((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t> ((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    return juce::String::toHexString (bytes.data(), (int) bytes.size(), 0).toLowerCase();
}

juce::String pkceChallengeFor (const juce::String& codeVerifier)
{
    const auto utf8 = codeVerifier.toStdString();
    const auto digest = juce::SHA256 (utf8.data(), utf8.size()).getRawData();
    return juce::Base64::toBase64 (digest.getData(), digest.getSize())
        .replaceCharacter ('+', '-')
        .replaceCharacter ('/', '_')
        .trimCharactersAtEnd ("=");
}

OAuthLoginAttempt OAuthLoginAttempt::make (const juce::String& clientId, const juce::String& redirect)
{
    OAuthLoginAttempt attempt;
    attempt.codeVerifier = secureRandomUuidHex() + secureRandomUuidHex();
    attempt.state = secureRandomUuidHex();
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
