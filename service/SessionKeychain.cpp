/*
 * Stores the sign-in session as JSON in one item of the secret store and reads it back. Loading,
 * saving and removing find the item by the same two names, derived from the plug-in's identity,
 * the route prefix and the client id. They all go through store(), which creates the system store
 * on first use unless a test has placed another. No lock guards that slot.
 */
#include "service/SessionKeychain.h"

#include "rig/PluginIdentity.h"
#include "service/BoundedJson.h"
#include "service/JsonValues.h"
#include "service/ServiceEndpoints.h"

#include <cmath>
#include <cwctype>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

std::unique_ptr<SecretStore>& storeSlot()
{
    static std::unique_ptr<SecretStore> store;
    return store;
}

SecretStore& store()
{
    auto& slot = storeSlot();

    // Also true after setStoreForTesting was given a null pointer, which therefore brings the
    // system store back.
    if (slot == nullptr)
        slot = SecretStore::makeSystemStore();

    return *slot;
}

juce::String sessionJson (const OAuthSession& session)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("accessToken", session.accessToken);
    object->setProperty ("refreshToken", session.refreshToken);
    // Stored as a double, which is exact for whole numbers up to 2^53, far above present-day times
    // in milliseconds.
    object->setProperty ("expiresAtMilliseconds", static_cast<double> (session.expiresAtMilliseconds));
    // release() hands the object to the var, which deletes it through its reference count.
    return juce::JSON::toString (juce::var (object.release()));
}

} // namespace

juce::String SessionKeychain::sanitizeComponent (const juce::String& text, const juce::String& fallback)
{
    juce::String kept;

    // Drops everything but letters and digits: "/api/v1/tone3000" becomes "apiv1tone3000". Texts
    // that differ only in punctuation therefore give the same component.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (std::iswalnum (static_cast<wint_t> (*p)))
            kept += *p;

    return kept.isEmpty() ? fallback : kept;
}

juce::String SessionKeychain::serviceName()
{
    const auto& identity = PluginIdentity::get();
    return sanitizeComponent (identity.companyName, "Company") + "." + sanitizeComponent (identity.bundleIdentifier, "Bundle") + ".Tone3000";
}

juce::String SessionKeychain::accountName()
{
    // A changed prefix or client id names a different item, so a session saved under the old name
    // is no longer found.
    return sanitizeComponent (routePrefix(), "Route") + "." + sanitizeComponent (tone3000ClientId(), "Client") + ".refresh-token";
}

bool SessionKeychain::load (OAuthSession& out)
{
    juce::MemoryBlock data;
    const auto status = store().find (serviceName(), accountName(), data);

    // The size is tested before the first byte is read. These returns leave `out` untouched,
    // whereas after parsing it is overwritten even when the result is false.
    if (! status.ok || data.getSize() == 0 || static_cast<const char*> (data.getData())[0] == 0)
        return false;

    // The length is passed because the stored bytes carry no terminating zero.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
    const auto json = parseJsonWithNestingLimit (text);
    OAuthSession session;

    if (isJsonObject (json))
    {
        session.accessToken = OAuthSession::usableToken (jsonMember (json, "accessToken").toString());
        session.refreshToken = OAuthSession::usableToken (jsonMember (json, "refreshToken").toString());
        const auto expiry = jsonMember (json, "expiresAtMilliseconds");
        // Only numeric types count: a missing member or a text such as "1500" gives 0, and so does
        // a negative number. A value of 1500.7 is cut to 1500.
        const auto number = expiry.isDouble() || expiry.isInt() || expiry.isInt64() ? static_cast<double> (expiry) : 0.0;
        session.expiresAtMilliseconds = number > 0.0 ? jsonInt64 (juce::var (std::trunc (number))) : 0;
    }
    else
    {
        // An item written by an older version holds the bare refresh token.
        session.refreshToken = OAuthSession::usableToken (text);
    }

    out = session;
    return session.exists();
}

SessionKeychain::SaveResult SessionKeychain::save (const OAuthSession& session)
{
    if (! session.exists())
        return { false, {}, "TONE3000 did not return a persistable session." };

    const auto json = sessionJson (session);

    if (json.isEmpty())
        return { false, {}, "No refresh token or session data to store." };

    const auto& product = PluginIdentity::get().productName;
    const auto utf8 = json.toStdString();
    const juce::MemoryBlock data (utf8.data(), utf8.size());
    const auto service = serviceName();
    const auto account = accountName();

    // Update goes first and add follows only on `notFound`, so an existing item is replaced in
    // place and any other failure is reported instead of leading to a second item.
    const auto updated = store().update (service, account, data);

    if (updated.notFound)
    {
        const auto added = store().add (service, account, product + " TONE3000 Login", "TONE3000 OAuth session for " + product, data);
        return { added.ok, "Keychain", added.ok ? juce::String() : describeStatus (added) };
    }

    return { updated.ok, "Keychain", updated.ok ? juce::String() : describeStatus (updated) };
}

void SessionKeychain::remove()
{
    // Uses the names in force now, so the identity settings must be the same as when the session
    // was saved.
    store().remove (serviceName(), accountName());
}

juce::String SessionKeychain::describeStatus (const SecretStore::Status& status)
{
    // Code 5 gives "Secret service status 5", or "Locked (5)" when the store's message is
    // "Locked".
    if (status.message.isEmpty())
        return "Secret service status " + juce::String (status.code);

    return status.message + " (" + juce::String (status.code) + ")";
}

void SessionKeychain::setStoreForTesting (std::unique_ptr<SecretStore> replacement)
{
    // The previous store is destroyed here, so no reference from store() may be kept across this
    // call.
    storeSlot() = std::move (replacement);
}

} // namespace Karvo::Pelorin::Tone3000
