// Where the rig editor's knobs, switches, header controls and footer controls stand inside
// the layout's rectangles, as pure functions, worked out by hand from the placement rules.

#include "ui/editor/ControlPlacement.h"

#include <gtest/gtest.h>

namespace uitest
{
namespace
{

using namespace Karvo::Pelorin;
using Rect = juce::Rectangle<int>;

TEST (ControlPlacement, aRowKnobIsCentredUnderItsReadoutAndAtMost54Wide)
{
    const struct
    {
        const char* name;
        Rect slot, knob, readout;
    } cases[] = {
        // rh 15, gap 1, side min(76, 74, 54) = 54, x = 100 + 2 + 38 - 27.
        { "a roomy slot", { 100, 200, 80, 90 }, { 113, 226, 54, 54 }, { 105, 200, 70, 15 } },
        // side min(26, 20 - 15 - 1, 54) = 4.
        { "a flat slot", { 0, 0, 30, 20 }, { 13, 16, 4, 4 }, { 5, 0, 20, 15 } },
        // side min(36, 74, 54) = 36: the width decides.
        { "a narrow slot", { 10, 0, 40, 90 }, { 12, 35, 36, 36 }, { 4, 0, 52, 15 } },
    };

    for (const auto& c : cases)
    {
        const auto placement = knobInRowSlot (c.slot);
        EXPECT_EQ (placement.knob, c.knob) << c.name;
        EXPECT_EQ (placement.readout, c.readout) << c.name;
    }
}

TEST (ControlPlacement, aTileKnobSitsAtTheBoxBottomLeftWithItsReadoutAbove)
{
    const struct
    {
        const char* name;
        Rect box, knob, readout;
    } cases[] = {
        { "the usual 38 x 54 box", { 300, 100, 38, 54 }, { 300, 116, 38, 38 }, { 292, 103, 54, 15 } },
        // side min(20, max(20, 17) - 16, 38) = 4.
        { "a small box", { 10, 10, 20, 20 }, { 10, 26, 4, 4 }, { 2, 13, 20, 15 } },
        { "a wide tall box keeps 38", { 0, 0, 60, 80 }, { 0, 42, 38, 38 }, { -8, 29, 54, 15 } },
    };

    for (const auto& c : cases)
    {
        const auto placement = knobInTileBox (c.box);
        EXPECT_EQ (placement.knob, c.knob) << c.name;
        EXPECT_EQ (placement.readout, c.readout) << c.name;
    }
}

TEST (ControlPlacement, switchesFitTheirSquaresAndThePowerSectionKeepsItsShape)
{
    // a = 38, s = 34: one pixel right of the square's centre line.
    EXPECT_EQ (bypassSwitchBounds ({ 500, 300, 38, 38 }), Rect (503, 302, 34, 34));
    EXPECT_EQ (bypassSwitchBounds ({ 0, 0, 20, 30 }), Rect (1, 10, 20, 20));

    // aw 56, ah4 68: the 64:75 switch is limited by the room's height, then by its width.
    const auto narrow = powerSectionPlacement ({ 1000, 400, 72, 90 });
    EXPECT_EQ (narrow.caption, Rect (1008, 400, 56, 18));
    EXPECT_EQ (narrow.powerSwitch, Rect (1008, 418, 56, 68));

    // aw 62, ah4 178: height round(1.38 x 73) = 101, width min(86, 62).
    const auto tall = powerSectionPlacement ({ 0, 0, 78, 200 });
    EXPECT_EQ (tall.caption, Rect (8, 0, 62, 18));
    EXPECT_EQ (tall.powerSwitch, Rect (8, 57, 62, 101));
}

TEST (ControlPlacement, theHeaderCentresThePresetMenuBetweenTheLogoAndTheButtons)
{
    // The default window's header (1160 x 715).
    const Rect header (18, 14, 1124, 42);
    const auto plugin = headerPlacement (header, true, false);
    EXPECT_EQ (plugin.logo, Rect (18, 7, 150, 38));
    EXPECT_EQ (plugin.versionLabel, Rect (28, 42, 140, 11));
    EXPECT_EQ (plugin.tunerButton, Rect (1112, 20, 30, 30));
    EXPECT_EQ (plugin.appearanceSwitch, Rect (972, 20, 132, 30));
    EXPECT_TRUE (plugin.settingsGear.isEmpty());
    ASSERT_TRUE (plugin.presetsShown);
    EXPECT_EQ (plugin.presetMenu, Rect (389, 19, 382, 32)); // round(0.34 x 1124) wide, centred
    EXPECT_EQ (plugin.previousPreset, Rect (777, 20, 30, 30));
    EXPECT_EQ (plugin.nextPreset, Rect (807, 20, 30, 30));

    // The standalone's gear takes its place left of the appearance switch.
    const auto standalone = headerPlacement (header, true, true);
    EXPECT_EQ (standalone.settingsGear, Rect (926, 20, 30, 30));
    EXPECT_EQ (standalone.presetMenu, plugin.presetMenu);

    // Without a logo the menu may start at the header's left; here it is shortened to end
    // 66 px before the buttons' room.
    const auto bare = headerPlacement ({ 0, 0, 700, 42 }, false, false);
    EXPECT_TRUE (bare.logo.isEmpty());
    EXPECT_TRUE (bare.versionLabel.isEmpty());
    ASSERT_TRUE (bare.presetsShown);
    EXPECT_EQ (bare.presetMenu, Rect (190, 5, 258, 32));
    EXPECT_EQ (bare.nextPreset, Rect (484, 6, 30, 30));

    // 32 px between the logo and the buttons: no preset menu and no arrows.
    const auto cramped = headerPlacement ({ 18, 14, 400, 42 }, true, false);
    EXPECT_FALSE (cramped.presetsShown);
    EXPECT_TRUE (cramped.presetMenu.isEmpty());
    EXPECT_EQ (cramped.tunerButton, Rect (388, 20, 30, 30));
}

TEST (ControlPlacement, theStripButtonsAndFooterControlsStandUnderTheirCaptions)
{
    EXPECT_EQ (browserExpansionButtonBounds ({ 18, 400, 1124, 34 }), Rect (517, 400, 126, 34));
    EXPECT_EQ (browserExpansionButtonBounds ({ 0, 0, 100, 20 }), Rect (0, 0, 100, 20));
    EXPECT_EQ (eqResetButtonBounds ({ 500, 300, 240, 80 }), Rect (717, 298, 18, 18));

    FooterLayout footer;
    footer.browserCaptionArea = { 800, 670, 90, 36 };
    footer.zoomCaptionArea = { 900, 670, 80, 36 };
    const auto roomy = footerControlPlacement (footer);
    EXPECT_EQ (roomy.autoLoadSwitch, Rect (800, 686, 90, 22));
    EXPECT_EQ (roomy.zoomLabel, Rect (904, 686, 72, 22));

    footer.browserCaptionArea = { 0, 0, 50, 10 };
    footer.zoomCaptionArea = { 0, 0, 6, 10 };
    const auto low = footerControlPlacement (footer);
    EXPECT_EQ (low.autoLoadSwitch, Rect (0, 10, 50, 22));
    EXPECT_EQ (low.zoomLabel, Rect (4, 10, 0, 22));
}

} // namespace
} // namespace uitest
