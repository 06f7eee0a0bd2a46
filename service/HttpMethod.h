#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

enum class HttpMethod : std::int32_t
{
    GET = 0,
    POST = 1,
    PUT = 2,
    DELETE = 3
};

// [any thread] The word of the request line; "GET" for any other value.
juce::String httpMethodWord (HttpMethod method);

} // namespace Karvo::Pelorin::Tone3000
