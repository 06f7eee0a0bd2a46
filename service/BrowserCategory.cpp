/*
 * Maps a tone's asset category to its browser filter.
 */
#include "service/BrowserCategory.h"

namespace Karvo::Pelorin::Tone3000
{

BrowserCategory browserCategoryFor (AssetCategory category)
{
    if (category == AssetCategory::other)
        return BrowserCategory::all;

    // Tested before the cast, which would otherwise yield a value outside the enum.
    if (! isKnownCategory (category))
        return BrowserCategory::amp;

    return static_cast<BrowserCategory> (static_cast<int> (category) + 1);
}

} // namespace Karvo::Pelorin::Tone3000
