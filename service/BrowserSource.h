#pragma once

// Where the browser's tones come from. Favorites and created are the user's own lists
// on the service (and their saved copies in the library); recent and local are on disk.

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

enum class BrowserSource : std::int32_t
{
    browse = 0,
    favorites = 1,
    created = 2,
    recent = 3,
    local = 4
};

} // namespace Karvo::Pelorin::Tone3000
