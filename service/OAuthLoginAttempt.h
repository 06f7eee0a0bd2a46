#pragma once

// One web browser sign-in attempt (authorisation code with a PKCE S256 challenge), and one
// outcome of it as the broker reports it.

#include "service/HttpResponse.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Karvo::Pelorin::Tone3000
{

// Fills `count` bytes with secure random bytes; false when the source is not available.
using SecureRandomSource = std::function<bool (std::uint8_t* bytes, std::size_t count)>;

// [any thread] The kernel's secure random source.
bool systemSecureRandomBytes (std::uint8_t* bytes, std::size_t count);

struct OAuthLoginAttempt
{
    juce::String codeVerifier; // 64 lowercase hex characters from a secure random source
    juce::String state;        // 32 lowercase hex characters, likewise
    juce::String redirectUri;  // as it was when the attempt began; the code exchange sends this copy
    juce::URL authorizeUrl;    // the broker's authorise page, opened in the system web browser

    // [any thread] A fresh attempt whose page asks for `clientId` and `redirect`, its
    // secrets drawn from `random`; nothing when that source fails.
    static std::optional<OAuthLoginAttempt> make (const juce::String& clientId, const juce::String& redirect,
                                                  const SecureRandomSource& random = systemSecureRandomBytes);
};

struct OAuthCallbackResult
{
    juce::String code;
    juce::String state;  // the attempt's state when the broker reported none
    juce::String toneId;
    juce::String error;
    bool canceled = false;

    // [any thread] The outcome in a successful poll reply: its "data" object or the whole
    // document; the attempt's `attemptState` fills a missing state.
    static OAuthCallbackResult fromPollReply (const HttpResponse& reply, const juce::String& attemptState);

    // [any thread] Neither a code nor an error came and the user did not cancel.
    bool isPending() const { return code.isEmpty() && error.isEmpty() && ! canceled; }
};

// [any thread] Random version 4 UUID bytes from `random`, as 32 lowercase hexadecimal
// digits; empty when the source fails.
juce::String secureRandomUuidHex (const SecureRandomSource& random = systemSecureRandomBytes);

// [any thread] The unpadded base64url SHA-256 of the verifier's UTF-8 bytes (43 characters).
juce::String pkceChallengeFor (const juce::String& codeVerifier);

} // namespace Karvo::Pelorin::Tone3000
