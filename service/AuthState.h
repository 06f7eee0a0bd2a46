#pragma once

// The sign-in state the tone browser shows. Nothing sets offline; the browser can show it.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

enum class AuthState : std::int32_t
{
    signedOut = 0,
    signingIn = 1,
    refreshing = 2,
    signedIn = 3,
    authExpired = 4,
    offline = 5,
    serviceUnavailable = 6,
    error = 7
};

// [any thread] "Signed out", "Signing in", ...; "Unknown" outside 0 to 7.
juce::String authStateLabel (AuthState state);

} // namespace Karvo::Pelorin::Tone3000
