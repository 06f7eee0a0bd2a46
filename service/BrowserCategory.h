#pragma once

// The browser's category filter: all, then one per asset category from pedal to
// experimental. Tones of category other show only under all.

#include "service/AssetCategory.h"

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

enum class BrowserCategory : std::int32_t
{
    all = 0,
    pedal = 1,
    ampCabCombo = 2,
    amp = 3,
    cab = 4,
    outboard = 5,
    space = 6,
    experimental = 7
};

// [any thread] The filter a tone of `category` falls under: the number plus one for
// pedal to experimental, all for other, amp for a number outside 0 to 7 (so a damaged
// value still lands somewhere visible).
BrowserCategory browserCategoryFor (AssetCategory category);

} // namespace Karvo::Pelorin::Tone3000
