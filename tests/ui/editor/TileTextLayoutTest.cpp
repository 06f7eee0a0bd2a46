// Where a slot tile writes its title and detail line, as a pure function: between the
// caption band and the knobs, and clear of the pack selector wherever the layouts put it.

#include "ui/editor/EditorLayout.h"
#include "ui/editor/PhoneRigLayout.h"
#include "ui/editor/TileTextLayout.h"

#include <gtest/gtest.h>

namespace uitest
{
namespace
{

using Karvo::Pelorin::computeTileTextLayout;
using Rect = juce::Rectangle<int>;

TEST (TileTextLayout, withoutAPackTheTitleAndDetailStackBelowTheCaption)
{
    const auto text = computeTileTextLayout (249, 131, 0, 54, {});
    EXPECT_EQ (text.title, Rect (12, 30, 225, 34));
    EXPECT_EQ (text.detail, Rect (12, 64, 225, 13));
    EXPECT_EQ (text.titleLines, 2);

    // A tile too low for the knobs' room writes below its caption band.
    EXPECT_EQ (computeTileTextLayout (249, 60, 0, 54, {}).title, Rect (12, 26, 225, 34));
}

TEST (TileTextLayout, thePackSelectorOfEveryLayoutCoversNoText)
{
    // The desktop tiles of several window sizes and the phone cards, each with the pack
    // strip the layout puts over it.
    struct Case
    {
        juce::String name;
        Rect tile, pack;
        int reservedBottom;
    };
    std::vector<Case> cases;

    for (const auto& [w, h] : { std::pair { 1160, 715 }, std::pair { 900, 600 }, std::pair { 1600, 1000 }, std::pair { 760, 420 } })
    {
        const auto size = Karvo::Pelorin::editorLayoutContentSize (w, h);
        const auto layout = Karvo::Pelorin::computeEditorLayout (size.x, size.y, false, 1.0);
        const juce::String window = juce::String (w) + "x" + juce::String (h);
        cases.push_back ({ "pedal " + window, layout.pedalTile, layout.pedalPackArea, 54 });
        cases.push_back ({ "amp " + window, layout.ampTile, layout.ampPackArea, 54 });
        cases.push_back ({ "cab " + window, layout.cabTile, layout.cabPackArea, 54 });
    }

    for (const bool wide : { false, true })
    {
        const auto phone = Karvo::Pelorin::computePhoneRigLayout (wide ? 700 : 390, 800, wide);
        cases.push_back ({ wide ? "phone amp, wide" : "phone amp", phone.amp.tile, phone.amp.packSelector, 74 });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        ASSERT_FALSE (c.tile.isEmpty());
        const auto pack = c.pack - c.tile.getPosition();
        const auto text = computeTileTextLayout (c.tile.getWidth(), c.tile.getHeight(), 0, c.reservedBottom, pack);
        EXPECT_FALSE (text.title.isEmpty()) << "the title keeps a line";
        EXPECT_GE (text.title.getHeight(), Karvo::Pelorin::tileTitleLineHeight);
        EXPECT_FALSE (text.title.intersects (pack));
        EXPECT_FALSE (text.detail.intersects (pack));
        EXPECT_EQ (text.titleLines, 1);
    }
}

} // namespace
} // namespace uitest
