#pragma once

// Where the TONE3000 REST API and the maker's sign-in broker live, and the identifiers
// the program presents to them. The addresses are built in; tests point them at a
// stand-in server on the loopback interface through the setter below, never through the
// environment, so a user's setup cannot redirect the sign-in.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] The service's REST base: its web origin + "/api/v1".
juce::String tone3000ApiBaseUrl();

// [any thread] The broker's origin, trimmed, without trailing "/"; empty when not configured.
juce::String brokerBaseUrl();

// [any thread] The broker's second origin, whose API proxy the request counters
// recognise; trimmed, without trailing "/".
juce::String brokerProxyBaseUrl();

// [any thread] The broker's route prefix for the service, normalised: a leading "/",
// no trailing "/", "/api/v1/tone3000" when empty.
juce::String routePrefix();

// [any thread] The service's public OAuth client identifier, trimmed.
juce::String tone3000ClientId();

// [any thread] The word in the broker's header names ("Pelorin").
juce::String brokerHeaderToken();

// [any thread] The reply header in which the broker names an error ("X-Pelorin-Error").
juce::String brokerErrorHeaderName();

// [any thread] The registered OAuth redirect URI on the broker; empty without a broker.
juce::String redirectUri();

// [any thread] brokerBaseUrl() + routePrefix() + "/oauth" + `route` ("/start", ...).
juce::URL brokerOAuthUrl (const juce::String& route);

// [any thread] Whether `url` is `base` itself or lies below it, ignoring letter case and
// trailing "/"; false for an empty base. A mere shared prefix ("/v1" and "/v10") is not below.
bool isUrlUnderBase (const juce::URL& url, const juce::String& base);

// [any thread] The service URL of `path` ("/user" or "user").
juce::URL tone3000ApiUrl (const juce::String& path);

// [any thread] Whether `url` goes to the service API's own scheme, host and port; the
// bearer token is sent nowhere else.
bool isServiceApiHost (const juce::URL& url);

// [message thread] Replaces the built-in addresses, as given (empty means not configured). Tests only.
void setServiceAddressesForTesting (const juce::String& apiBaseUrl, const juce::String& brokerUrl, const juce::String& brokerProxyUrl);

// [message thread] Replaces the built-in client id and route prefix, as given. Tests
// only: the id and prefix also feed the secret store's item names.
void setClientIdentityForTesting (const juce::String& clientId, const juce::String& prefix);

// [message thread] Goes back to the built-in addresses, client id and route prefix.
void restoreBuiltInServiceSettingsForTesting();

} // namespace Karvo::Pelorin::Tone3000
