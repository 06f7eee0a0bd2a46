#pragma once

// Keeps the signed-in session between runs: one generic-password item of the system's
// secret store holds the access token, the refresh token and the expiry as a small JSON
// text. Every plug-in instance of the user shares the item: the last save wins, and a
// removal signs every instance out at its next start. Nothing here writes a token, the
// stored text or the client id anywhere else.

#include "service/OAuthSession.h"
#include "service/SecretStore.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace Karvo::Pelorin::Tone3000
{

struct SessionKeychain
{
    struct SaveResult
    {
        bool saved = false;
        juce::String storeName;      // "Keychain" once the store was called
        juce::String failureMessage; // empty on success
    };

    // [message thread] Company and bundle identifier, letters and digits only, + ".Tone3000".
    static juce::String serviceName();

    // [message thread] Route prefix and client id, letters and digits only, + ".refresh-token".
    static juce::String accountName();

    // [any thread] The letters and digits of `text`, or `fallback` when none.
    static juce::String sanitizeComponent (const juce::String& text, const juce::String& fallback);

    // [message thread] True with `out` filled when the item holds a session. False with
    // `out` untouched when no data could be read, or emptied when the item holds no token.
    // A token holding a control character is read as none (OAuthSession::usableToken).
    static bool load (OAuthSession& out);

    // [message thread] Updates the item's data, or creates the item when there is none.
    static SaveResult save (const OAuthSession& session);

    // [message thread] Deletes the item; the outcome is not reported.
    static void remove();

    // [any thread] A store status as text: its message and " (" + code + ")".
    static juce::String describeStatus (const SecretStore::Status& status);

    // [message thread] Replaces the system's store (nullptr goes back to it). Tests only.
    static void setStoreForTesting (std::unique_ptr<SecretStore> store);
};

} // namespace Karvo::Pelorin::Tone3000
