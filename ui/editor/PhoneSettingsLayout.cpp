#include "PhoneSettingsLayout.h"

#include <algorithm>

namespace Karvo::Pelorin
{

namespace
{

constexpr int headerHeight = 28, rowHeight = 58, headerGap = 4, sectionGap = 18;
constexpr int budget = 1000;

// Hands out rectangles down one column; no row reaches beyond the budget below the top.
struct Column
{
    int x, width, top, y;

    juce::Rectangle<int> take (int height)
    {
        const int h = std::clamp (height, 0, std::max (budget - (y - top), 0));
        const juce::Rectangle<int> area (x, y, width, h);
        y += h;
        return area;
    }

    void skip (int gap) { take (gap); }
};

} // namespace

PhoneSettingsLayout computePhoneSettingsLayout (int width, int height, bool withModelMode, bool withAudioSetup)
{
    const int margin = std::max ((width - 560) / 2, 16);
    const int columnWidth = std::max (width - 2 * margin, 0);
    const int blockHeight = 306 + (withModelMode ? rowHeight : 0) + (withAudioSetup ? 108 : 0);
    const int top = std::clamp ((height - blockHeight) / 2, 16, 1000);

    PhoneSettingsLayout layout;
    Column column { margin, columnWidth, top, top };

    layout.appearanceHeader = column.take (headerHeight);
    column.skip (headerGap);
    layout.themeRow = column.take (rowHeight);
    column.skip (sectionGap);

    layout.browserHeader = column.take (headerHeight);
    column.skip (headerGap);
    layout.autoLoadRow = column.take (rowHeight);

    if (withModelMode)
        layout.modelModeRow = column.take (rowHeight);

    column.skip (sectionGap);

    if (withAudioSetup)
    {
        layout.audioHeader = column.take (headerHeight);
        column.skip (headerGap);
        layout.audioSetupRow = column.take (rowHeight);
        column.skip (sectionGap);
    }

    layout.aboutHeader = column.take (headerHeight);
    column.skip (headerGap);
    layout.versionRow = column.take (rowHeight);
    layout.contentBottom = layout.versionRow.getBottom();
    return layout;
}

} // namespace Karvo::Pelorin
