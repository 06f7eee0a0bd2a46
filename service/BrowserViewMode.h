#pragma once

// How the tone browser lays out its results; saved as "list" and "grid".

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

enum class BrowserViewMode : std::int32_t
{
    list = 0,
    grid = 1
};

} // namespace Karvo::Pelorin::Tone3000
