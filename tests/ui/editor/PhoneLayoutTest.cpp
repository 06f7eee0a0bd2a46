// The phone arrangement's geometry as pure functions: the header, the settings page's
// column, and the rig page's cards and global panel.

#include "ui/editor/PhoneHeaderLayout.h"
#include "ui/editor/PhoneRigLayout.h"
#include "ui/editor/PhoneSettingsLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace uitest
{
namespace
{

using Karvo::Pelorin::computePhoneCardLayout;
using Karvo::Pelorin::computePhoneGlobalPanelLayout;
using Karvo::Pelorin::computePhoneHeaderLayout;
using Karvo::Pelorin::computePhoneRigLayout;
using Karvo::Pelorin::computePhoneSettingsLayout;
using Karvo::Pelorin::PhoneGlobalPanelLayout;
using Rect = juce::Rectangle<int>;
using Knob = PhoneGlobalPanelLayout::Knob;

TEST (PhoneHeaderLayout, theLogoAndArrowsFlankAMenuThatFillsTheRest)
{
    // Across the band everything is 4 pixels apart: the logo ends at 90, the arrow runs from 94 to
    // 138, the menu from 142 to 334, and the next arrow from 338 to 382, 8 short of the edge. Each
    // part is centred in the 52-pixel height, as in (52 - 30) / 2 = 11 for the logo.
    const auto header = computePhoneHeaderLayout (390, 844, true);
    EXPECT_EQ (header.logo, Rect (8, 11, 82, 30));
    EXPECT_EQ (header.previousArrow, Rect (94, 4, 44, 44));
    EXPECT_EQ (header.nextArrow, Rect (338, 4, 44, 44));
    EXPECT_EQ (header.presetMenu, Rect (142, 8, 192, 36));
    // The page starts under the 52-pixel band and its 1-pixel rule.
    EXPECT_EQ (header.pageArea, Rect (0, 53, 390, 791));

    const auto withoutLogo = computePhoneHeaderLayout (390, 844, false);
    EXPECT_TRUE (withoutLogo.logo.isEmpty());
    // Without the logo the arrow starts at 12 rather than 8, and the menu gains the freed width:
    // 12 + 44 + 4 = 60, still ending at 334.
    EXPECT_EQ (withoutLogo.previousArrow, Rect (12, 4, 44, 44));
    EXPECT_EQ (withoutLogo.presetMenu, Rect (60, 8, 274, 36));
}

TEST (PhoneHeaderLayout, aCrampedHeaderShrinksInsteadOfOverlapping)
{
    // A logo wider than the room stays 82 wide, centred on the room it has; nothing is
    // left for the arrows and the menu.
    const auto narrow = computePhoneHeaderLayout (60, 400, true);
    // The room between two 8-pixel margins is centred on x = 30, and 30 - 82 / 2 = -11, so the
    // logo overhangs the window on both sides.
    EXPECT_EQ (narrow.logo, Rect (-11, 11, 82, 30));
    EXPECT_EQ (narrow.previousArrow.getWidth(), 0);
    EXPECT_EQ (narrow.nextArrow.getWidth(), 0);
    EXPECT_EQ (narrow.presetMenu.getWidth(), 0);

    // A window lower than the band has no page and no rule.
    const auto low = computePhoneHeaderLayout (390, 30, true);
    // The page is pinned to the window's bottom edge with no height, not placed at 53 with a
    // negative one.
    EXPECT_EQ (low.pageArea, Rect (0, 30, 390, 0));
    EXPECT_EQ (low.presetMenu.getHeight(), 22);
}

TEST (PhoneSettingsLayout, aTallPageCentresTheBlockAndALowOneStarts16PixelsDown)
{
    const auto tall = computePhoneSettingsLayout (390, 800, false, false);
    // Three sections of header 28, gap 4 and row 58, with 18 between sections, make 3 * 90 + 2 *
    // 18 = 306 pixels, so the block starts at (800 - 306) / 2 = 247.
    EXPECT_EQ (tall.appearanceHeader, Rect (16, 247, 358, 28));
    EXPECT_EQ (tall.themeRow, Rect (16, 279, 358, 58));
    EXPECT_EQ (tall.browserHeader, Rect (16, 355, 358, 28));
    EXPECT_EQ (tall.autoLoadRow, Rect (16, 387, 358, 58));
    EXPECT_EQ (tall.aboutHeader, Rect (16, 463, 358, 28));
    EXPECT_EQ (tall.versionRow, Rect (16, 495, 358, 58));
    EXPECT_EQ (tall.contentBottom, 553);

    const auto low = computePhoneSettingsLayout (390, 300, false, false);
    // Centring would give (300 - 306) / 2 = -3, so the 16-pixel minimum applies and the block runs
    // past the page's bottom, to 322.
    EXPECT_EQ (low.appearanceHeader.getY(), 16);
    EXPECT_EQ (low.contentBottom, 16 + 306);

    // However tall the page, the block starts at most 1000 pixels down.
    EXPECT_EQ (computePhoneSettingsLayout (390, 4000, false, false).appearanceHeader.getY(), 1000);
}

TEST (PhoneSettingsLayout, theOptionalRowsAreAbsentUnlessAsked)
{
    const auto plain = computePhoneSettingsLayout (390, 800, false, false);

    // Comparing with a default rectangle also requires the position to be zero, which a test for
    // emptiness would let pass.
    for (const auto& absent : { plain.modelModeRow, plain.audioHeader, plain.audioSetupRow })
        EXPECT_EQ (absent, Rect());

    // A wide page keeps a 560-pixel column; both optional sections add 58 + 108 pixels.
    const auto full = computePhoneSettingsLayout (1000, 900, true, true);
    // The column is centred at (1000 - 560) / 2 = 220 and the block at (900 - 472) / 2 = 214.
    EXPECT_EQ (full.appearanceHeader, Rect (220, 214, 560, 28));
    // The model mode row follows the auto-load row directly, 354 + 58 = 412, because it belongs to
    // the same section; the audio header after it is 18 lower.
    EXPECT_EQ (full.modelModeRow, Rect (220, 412, 560, 58));
    EXPECT_EQ (full.audioHeader, Rect (220, 488, 560, 28));
    EXPECT_EQ (full.audioSetupRow, Rect (220, 520, 560, 58));
    EXPECT_EQ (full.aboutHeader, Rect (220, 596, 560, 28));
    EXPECT_EQ (full.contentBottom, 214 + 472);
}

TEST (PhoneRigLayout, aNarrowPageStacksTheCardsOverTheGlobalPanel)
{
    const auto page = computePhoneRigLayout (390, 791, false);
    EXPECT_EQ (page.contentWidth, 390);
    // Each card is 156 high with 8 between, which gives 8, 172 and 336 and puts the panel at 500.
    EXPECT_EQ (page.pedal.tile, Rect (10, 8, 370, 156));
    EXPECT_EQ (page.amp.tile, Rect (10, 172, 370, 156));
    EXPECT_EQ (page.cab.tile, Rect (10, 336, 370, 156));
    EXPECT_EQ (page.global.panel, Rect (10, 500, 370, 260));
    EXPECT_EQ (page.global.rows, 2);
    // The panel ends at 760, so the content is stretched to the page height. On the 600-pixel page
    // below, 500 + 340 + 8 = 848 is the larger value and the page scrolls.
    EXPECT_EQ (page.contentHeight, 791);

    // Under 360 pixels the panel grows to 340 for three rows; under 320 the content keeps
    // 320 and the viewport scrolls sideways.
    EXPECT_EQ (computePhoneRigLayout (340, 600, false).global.panel, Rect (10, 500, 320, 340));
    const auto tiny = computePhoneRigLayout (300, 600, false);
    EXPECT_EQ (tiny.contentWidth, 320);
    EXPECT_EQ (tiny.global.panel, Rect (10, 500, 300, 340));
    EXPECT_EQ (tiny.contentHeight, 848);
}

TEST (PhoneRigLayout, aWidePageSetsTheCardsSideBySideAndTheCabTakesTheRest)
{
    const auto page = computePhoneRigLayout (844, 337, true);
    // Two margins and two gaps of 8 leave 844 - 32 = 812, or 270 for each card with 2 over, which
    // the cab takes.
    EXPECT_EQ (page.pedal.tile, Rect (8, 8, 270, 152));
    EXPECT_EQ (page.amp.tile, Rect (286, 8, 270, 152));
    EXPECT_EQ (page.cab.tile, Rect (564, 8, 272, 152));
    EXPECT_EQ (page.global.panel, Rect (8, 168, 828, 180));
    EXPECT_EQ (page.global.rows, 1);
    // The content is higher than the 337-pixel page: 168 + 180 + 8 = 356.
    EXPECT_EQ (page.contentHeight, 356);

    const auto smaller = computePhoneRigLayout (600, 300, true);
    EXPECT_EQ (smaller.cab.tile, Rect (402, 8, 190, 152));
    // At this width the panel is 260 high, not 180, because its controls need a second row.
    EXPECT_EQ (smaller.global.panel, Rect (8, 168, 584, 260));
}

TEST (PhoneRigLayout, aCardStandsItsKnobsAndSwitchOnItsBottomLine)
{
    // The flag asks for a second knob. Positions count up from the card's bottom line at 164: the
    // knobs end 6 above it and the switch 18 above it, while the readouts end 1 pixel over the
    // knobs.
    const auto pedal = computePhoneCardLayout ({ 10, 8, 370, 156 }, true);
    EXPECT_EQ (pedal.packSelector, Rect (18, 63, 354, 26));
    EXPECT_EQ (pedal.firstKnob, Rect (20, 106, 52, 52));
    EXPECT_EQ (pedal.firstReadout, Rect (20, 90, 52, 15));
    EXPECT_EQ (pedal.secondKnob, Rect (76, 106, 52, 52));
    EXPECT_EQ (pedal.secondReadout, Rect (76, 90, 52, 15));
    EXPECT_EQ (pedal.bypassSwitch, Rect (326, 102, 44, 44));

    // On a 152-pixel card the pack strip rises to end where the "Out" caption begins.
    const auto amp = computePhoneCardLayout ({ 286, 8, 270, 152 }, false);
    // The card ends at 160, so its readout moves up to 86. A strip left at 63 would reach 89 and
    // cover the readout's top, hence its rise to 60.
    EXPECT_EQ (amp.firstReadout, Rect (296, 86, 52, 15));
    EXPECT_EQ (amp.packSelector, Rect (294, 60, 254, 26));
    EXPECT_EQ (amp.firstKnob, Rect (296, 102, 52, 52));
    EXPECT_EQ (amp.bypassSwitch, Rect (502, 98, 44, 44));
    EXPECT_EQ (amp.secondKnob, Rect());

    // A card too narrow for its knobs gives them no room rather than a negative one.
    const auto cramped = computePhoneCardLayout ({ 0, 0, 60, 152 }, true);
    EXPECT_EQ (cramped.firstKnob.getWidth(), 0);
    EXPECT_EQ (cramped.secondKnob.getWidth(), 0);
}

TEST (PhoneRigLayout, theGlobalPanelPutsOneRowOfEighthsOnAWidePage)
{
    const auto panel = computePhoneGlobalPanelLayout ({ 8, 168, 828, 180 });
    EXPECT_EQ (panel.inputMeter, Rect (16, 196, 34, 136));
    EXPECT_EQ (panel.outputMeter, Rect (794, 196, 34, 136));
    // Between the meters, less 4 pixels each side, lie 54 to 790, which is 736 pixels or eight
    // slots of 92. A 68-pixel knob is centred in its slot at 54 + 12 = 66.
    EXPECT_EQ (panel.readouts[Knob::gate], Rect (54, 206, 92, 15));
    EXPECT_EQ (panel.knobs[Knob::gate], Rect (66, 222, 68, 68));
    EXPECT_EQ (panel.readouts[Knob::eqLow].getX(), 238);
    // The heading spans three slots, 3 * 92 = 276, starting with the third at 54 + 2 * 92 = 238.
    // The reset button lies inside its right end, 4 pixels from the edge.
    EXPECT_EQ (panel.eqHeading, Rect (238, 190, 276, 14));
    EXPECT_EQ (panel.eqResetButton, Rect (492, 188, 18, 18));
    EXPECT_EQ (panel.powerCaption, Rect (698, 206, 92, 15));
    EXPECT_EQ (panel.powerSwitch, Rect (715, 222, 58, 68));
}

TEST (PhoneRigLayout, noTwoControlsOfAPageOverlapAndAllStayInside)
{
    struct Case
    {
        int width, height;
        bool wide;
    };

    // The widths fall on both sides of the limits used below: 300 is under the 320-pixel minimum,
    // 340 under 360 for three rows, and 699 just under 700 for two.
    for (const auto c : { Case { 300, 600, false }, Case { 340, 700, false }, Case { 390, 791, false }, Case { 430, 880, false },
                          Case { 568, 268, true }, Case { 699, 300, true }, Case { 844, 337, true }, Case { 1200, 500, true } })
    {
        SCOPED_TRACE (juce::String (c.width) + (c.wide ? " wide" : " narrow"));
        const auto page = computePhoneRigLayout (c.width, c.height, c.wide);
        const Rect content (0, 0, page.contentWidth, page.contentHeight);
        const auto& g = page.global;
        EXPECT_EQ (g.rows, c.wide ? (page.contentWidth < 700 ? 2 : 1) : (page.contentWidth < 360 ? 3 : 2));

        // eqHeading is left out on purpose: the reset button lies within it, so the overlap check
        // would fail for that pair.
        std::vector<Rect> panelParts { g.inputMeter, g.outputMeter, g.powerCaption, g.powerSwitch, g.eqResetButton };

        for (size_t k = 0; k < Knob::knobCount; ++k)
        {
            EXPECT_GE (g.knobs[k].getWidth(), 46);
            panelParts.push_back (g.knobs[k]);
            panelParts.push_back (g.readouts[k]);
        }

        for (size_t a = 0; a < panelParts.size(); ++a)
        {
            EXPECT_TRUE (g.panel.contains (panelParts[a])) << panelParts[a].toString().toStdString();

            for (size_t b = a + 1; b < panelParts.size(); ++b)
                EXPECT_FALSE (panelParts[a].intersects (panelParts[b])) << a << " and " << b;
        }

        std::vector<Rect> cards;

        for (const auto* card : { &page.pedal, &page.amp, &page.cab })
        {
            cards.push_back (card->tile);

            // secondKnob is not listed, since a card laid out without one has an empty rectangle
            // at the origin, outside its tile.
            for (const auto& part : { card->packSelector, card->firstKnob, card->firstReadout, card->bypassSwitch })
                EXPECT_TRUE (card->tile.contains (part)) << part.toString().toStdString();

            EXPECT_FALSE (card->firstKnob.intersects (card->bypassSwitch));
            EXPECT_FALSE (card->packSelector.intersects (card->firstReadout));
        }

        cards.push_back (g.panel);

        for (size_t a = 0; a < cards.size(); ++a)
        {
            // The cards are held against the content, not the page size passed in, because the
            // content may be larger and scroll.
            EXPECT_TRUE (content.contains (cards[a]));

            for (size_t b = a + 1; b < cards.size(); ++b)
                EXPECT_FALSE (cards[a].intersects (cards[b]));
        }
    }
}

} // namespace
} // namespace uitest
