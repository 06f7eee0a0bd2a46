/*
 * Keeps the service and broker addresses, the client id and the route prefix in one locked object
 * and composes the other addresses from them. Getters copy a setting through read() and normalise
 * the copy where needed, so the stored text stays as it was given. An address built from two
 * settings takes the lock once for each. Nothing composed is cached, so a change made by a setter
 * shows in the next call.
 */
#include "service/ServiceEndpoints.h"

#include "rig/PluginIdentity.h"

#include <mutex>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr const char* builtInApiBaseUrl = "https://www.tone3000.com/api/v1";
constexpr const char* builtInBrokerBaseUrl = "https://tone3000.broker.korvel.com";
constexpr const char* builtInBrokerProxyBaseUrl = "https://proxy.broker.korvel.com";
constexpr const char* builtInRoutePrefix = "/api/v1/tone3000";
constexpr const char* builtInClientId = "Pelorin_plugin_desktop-2f9c41e7b08d5a63c";
constexpr const char* builtInHeaderToken = "Pelorin";

// The addresses in use. Pool threads read them while counting requests, so they sit
// behind a lock even though only tests ever change them.
struct Addresses
{
    std::mutex lock;
    juce::String apiBaseUrl { builtInApiBaseUrl };
    juce::String brokerUrl { builtInBrokerBaseUrl };
    juce::String brokerProxyUrl { builtInBrokerProxyBaseUrl };
    juce::String clientId { builtInClientId };
    juce::String prefix { builtInRoutePrefix };
};

Addresses& addresses()
{
    // Built on first use; C++ makes this initialisation thread-safe, so the first callers may be
    // pool threads.
    static Addresses instance;
    return instance;
}

// Takes a pointer to member so that one function serves each string setting. The result is copied
// before the guard releases the lock. The mutex is not recursive, so a caller must not already
// hold it.
juce::String read (juce::String Addresses::*field)
{
    auto& a = addresses();
    const std::scoped_lock guard (a.lock);
    return a.*field;
}

juce::String withoutTrailingSlashes (juce::String text)
{
    // Trimming comes first, since a trailing space would hide the slash: " a// " becomes "a".
    text = text.trim();

    while (text.endsWithChar ('/'))
        text = text.dropLastCharacters (1);

    return text;
}

juce::String originOf (const juce::URL& url)
{
    const auto text = url.toString (false);
    const auto schemeEnd = text.indexOf ("://");

    if (schemeEnd < 0)
        return {};

    const auto pathStart = text.indexOfAnyOf ("/?#", schemeEnd + 3);
    return (pathStart < 0 ? text : text.substring (0, pathStart)).toLowerCase();
}

} // namespace

juce::String tone3000ApiBaseUrl()
{
    return read (&Addresses::apiBaseUrl);
}

juce::String brokerBaseUrl()
{
    return withoutTrailingSlashes (read (&Addresses::brokerUrl));
}

juce::String brokerProxyBaseUrl()
{
    return withoutTrailingSlashes (read (&Addresses::brokerProxyUrl));
}

juce::String routePrefix()
{
    auto prefix = withoutTrailingSlashes (read (&Addresses::prefix));

    // Tested after the slashes are gone, so a prefix of "/" also falls back to the built-in one.
    // "api/v2/" becomes "/api/v2".
    if (prefix.isEmpty())
        prefix = builtInRoutePrefix;

    if (! prefix.startsWithChar ('/'))
        prefix = "/" + prefix;

    return prefix;
}

juce::String tone3000ClientId()
{
    return read (&Addresses::clientId).trim();
}

juce::String brokerHeaderToken()
{
    return juce::String (builtInHeaderToken).trim();
}

juce::String brokerErrorHeaderName()
{
    auto token = brokerHeaderToken();

    if (token.isEmpty())
        token = PluginIdentity::get().productName.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

    return "X-" + token + "-Error";
}

juce::String redirectUri()
{
    const auto broker = brokerBaseUrl();
    // Without this test an empty broker would leave a bare path that looks like a configured
    // address.
    return broker.isEmpty() ? juce::String() : broker + routePrefix() + "/oauth/callback";
}

juce::URL brokerOAuthUrl (const juce::String& route)
{
    return juce::URL (brokerBaseUrl() + routePrefix() + "/oauth" + route);
}

bool isUrlUnderBase (const juce::URL& url, const juce::String& base)
{
    const auto normalisedBase = withoutTrailingSlashes (base);

    // An empty base would otherwise equal an empty address and count as a match.
    if (normalisedBase.isEmpty())
        return false;

    const auto address = url.toString (false).trim();
    // The appended "/" makes the match end at a path segment. Query parameters are left out of the
    // compared address.
    return address.equalsIgnoreCase (normalisedBase) || address.startsWithIgnoreCase (normalisedBase + "/");
}

juce::URL tone3000ApiUrl (const juce::String& path)
{
    return juce::URL (tone3000ApiBaseUrl() + (path.startsWithChar ('/') ? path : "/" + path));
}

bool isServiceApiHost (const juce::URL& url)
{
    const auto origin = originOf (juce::URL (tone3000ApiBaseUrl()));
    // A base without "://" has an empty origin, and so has any other address without a scheme; the
    // first test keeps those two from matching.
    return origin.isNotEmpty() && originOf (url) == origin;
}

void setServiceAddressesForTesting (const juce::String& apiBaseUrl, const juce::String& brokerUrl, const juce::String& brokerProxyUrl)
{
    // One lock covers the three assignments, so no reader runs between them. The client id and
    // prefix stay as they are.
    auto& a = addresses();
    const std::scoped_lock guard (a.lock);
    a.apiBaseUrl = apiBaseUrl;
    a.brokerUrl = brokerUrl;
    a.brokerProxyUrl = brokerProxyUrl;
}

void setClientIdentityForTesting (const juce::String& clientId, const juce::String& prefix)
{
    auto& a = addresses();
    const std::scoped_lock guard (a.lock);
    a.clientId = clientId;
    a.prefix = prefix;
}

void restoreBuiltInServiceSettingsForTesting()
{
    auto& a = addresses();
    const std::scoped_lock guard (a.lock);
    a.apiBaseUrl = builtInApiBaseUrl;
    a.brokerUrl = builtInBrokerBaseUrl;
    a.brokerProxyUrl = builtInBrokerProxyBaseUrl;
    a.clientId = builtInClientId;
    a.prefix = builtInRoutePrefix;
}

} // namespace Karvo::Pelorin::Tone3000
