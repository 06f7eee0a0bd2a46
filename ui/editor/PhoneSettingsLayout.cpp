#include "PhoneSettingsLayout.h"

#include <algorithm>
#include <initializer_list>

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

    // A section: its heading, the gap under it, its rows one under another, and the gap
    // before the next section.
    const auto section = [&column] (juce::Rectangle<int>& header, std::initializer_list<juce::Rectangle<int>*> rows, bool last)
    {
        header = column.take (headerHeight);
        column.skip (headerGap);

        for (auto* row : rows)
            *row = column.take (rowHeight);

        if (! last)
            column.skip (sectionGap);
    };

    section (layout.appearanceHeader, { &layout.themeRow }, false);

    if (withModelMode)
        section (layout.browserHeader, { &layout.autoLoadRow, &layout.modelModeRow }, false);
    else
        section (layout.browserHeader, { &layout.autoLoadRow }, false);

    if (withAudioSetup)
        section (layout.audioHeader, { &layout.audioSetupRow }, false);

    section (layout.aboutHeader, { &layout.versionRow }, true);
    layout.contentBottom = layout.versionRow.getBottom();
    return layout;
}

} // namespace Karvo::Pelorin
