#include "PhoneHeaderLayout.h"

#include <algorithm>

namespace Karvo::Pelorin
{

PhoneHeaderLayout computePhoneHeaderLayout (int width, int height, bool hasLogo)
{
    width = std::max (width, 0);
    height = std::max (height, 0);

    PhoneHeaderLayout layout;
    const int bandHeight = std::min (height, 52);
    const int rule = std::min (height - bandHeight, 1);
    layout.pageArea = { 0, bandHeight + rule, width, height - bandHeight - rule };

    // The header's row runs from x = 8 to 8 pixels before the right edge, 4 pixels below
    // the top and 4 above the rule.
    const int room = std::max (width - 16, 0);
    const int right = 8 + room;
    const int rowHeight = std::max (bandHeight - 8, 0);
    int left = 8;

    if (hasLogo)
    {
        // A room narrower than the logo keeps the logo's size centred on what it has.
        const int used = std::min (room, 82);
        layout.logo = { 8 - (82 - used) / 2, (rowHeight - 30) / 2 + 4, 82, 30 };
        left += used;
    }

    left += std::min (right - left, 4);
    const int previousWidth = std::min (right - left, 44);
    layout.previousArrow = { left, 4, previousWidth, rowHeight };
    left += previousWidth;
    left += std::min (right - left, 4);

    const int nextWidth = std::min (right - left, 44);
    layout.nextArrow = { right - nextWidth, 4, nextWidth, rowHeight };

    // The menu keeps a 4-pixel gap to either arrow.
    const int menuHeight = std::min (rowHeight, 36);
    const int menuWidth = std::max (right - nextWidth - 4 - left, 0);
    layout.presetMenu = { left, 4 + (rowHeight - menuHeight) / 2, menuWidth, menuHeight };
    return layout;
}

} // namespace Karvo::Pelorin
