/*
 * Paints the scroll bars, text fields, popup menus and combo boxes that use this look-and-feel.
 * JUCE calls the overrides when it lays out or repaints a control, and the colours written here as
 * bright and dark pairs are picked afresh on each call. Several methods depend on each other's
 * numbers: the ideal item size must cover the margins used when an item is drawn, and the label's
 * position decides where the combo box's arrow lands. The same item painter draws plain rows and
 * category pills, chosen by a property of the component that opened the menu.
 */
#include "ui/ToneBrowserLookAndFeel.h"

#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin::ToneBrowser
{

namespace
{
// Bright first, as this look-and-feel's colour pairs are written.
juce::Colour pair (juce::uint32 bright, juce::uint32 dark) { return juce::Colour (darkAppearanceActive ? dark : bright); }

juce::Colour text() { return pair (0xFF182331, 0xFFFFF5E8); }
juce::Colour accent() { return pair (0xFFC86400, 0xFFFF941F); }
juce::Colour muted() { return pair (0xFF6F7B8A, 0xFF918A7A); }
juce::Colour window() { return pair (0xFFE3E8F0, 0xFF06090A); }

// Passing true also counts a focused child, so a combo box still looks focused while a component
// inside it holds the keyboard focus.
bool focusedWithin (juce::Component& c) { return c.hasKeyboardFocus (true); }

// Walks from the component up through its parents, so one disabled ancestor is enough to give a
// combo box the faint arrow.
bool enabledWithParents (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return true;
}
} // namespace

// The match is exact and case-sensitive on the item's visible text, so a category that is renamed
// in the menu needs the same change here or it falls back to the text colour.
juce::Colour ToneBrowserLookAndFeel::categoryItemColour (const juce::String& t)
{
    if (t == "Pedals") return pair (0xFF7F4FC6, 0xFFB987FF);
    if (t == "Amp & Cab") return pair (0xFFC86400, 0xFFFF941F);
    if (t == "Amps") return pair (0xFF1F79C8, 0xFF58A9FF);
    if (t == "Cabs") return pair (0xFFCC3F73, 0xFFFF7AA8);
    if (t == "Outboard") return pair (0xFF0B806F, 0xFF39D0B4);
    if (t == "Spaces") return pair (0xFF147C94, 0xFF62D8F0);
    if (t == "Experimental") return pair (0xFF657A12, 0xFFC7E85B);
    return text();
}

// For a bar 12 wide and 100 high, tw is 8 and th is 94; a thumb at 20 with size 40 then gives a
// rectangle at x + 3, y + 23 that is 6 wide and 34 high.
juce::Rectangle<int> ToneBrowserLookAndFeel::verticalThumbBounds (int x, int y, int width, int height, int thumbStart, int thumbSize)
{
    // Below these sizes nothing would be left inside the margins. Widths 5 and 6 pass but give a
    // thumb width of -1 or 0, which the caller's isEmpty test also takes as nothing to draw.
    if (width < 5 || height < 7)
        return {};
    const int tw = width - 4, th = height - 6;
    const int top = thumbStart < 0 ? y + 3 : juce::jmin (y + 3 + thumbStart, y + 3 + th);
    // The two branches meet at 14, where 14 - 6 is also 8, so the thumb does not jump in length as
    // the content grows.
    const int length = thumbSize < 14 ? 8 : juce::jmin (th, thumbSize - 6);
    // Cuts the thumb at the end of the track. A start past the end puts top at y + 3 + th, which
    // leaves no room and gives an empty result.
    const int thumbHeight = juce::jmin (y + 3 + th - top, length);
    if (thumbHeight <= 0)
        return {};
    return { x + 3, top, tw - 2, thumbHeight };
}

void ToneBrowserLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isVertical,
                                            int thumbStart, int thumbSize, bool isMouseOver, bool)
{
    // Horizontal bars keep the stock JUCE drawing, with the mouse-down state passed as false.
    if (! isVertical)
    {
        juce::LookAndFeel_V4::drawScrollbar (g, bar, x, y, width, height, isVertical, thumbStart, thumbSize, isMouseOver, false);
        return;
    }
    // An empty thumb skips the track as well, so the bar then shows nothing at all.
    const auto thumb = verticalThumbBounds (x, y, width, height, thumbStart, thumbSize);
    if (thumb.isEmpty())
        return;
    const int tw = width - 4, th = height - 6;
    const int trackWidth = juce::jmin (tw, 4);
    g.setColour (pair (0x1A778391, 0x38000000));
    // The track is at most 4 wide and shares the thumb's middle: at width 12 it covers x + 4 to x
    // + 8 while the thumb covers x + 3 to x + 9.
    g.fillRoundedRectangle (juce::Rectangle<float> ((float) trackWidth, (float) th)
                                .withCentre ({ (float) (x + 2 + tw / 2), (float) (y + 3 + th / 2) }),
                            2.0f);
    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId).withAlpha ((juce::uint8) 0xD6));
    g.fillRoundedRectangle (thumb.toFloat(), 2.0f);
}

void ToneBrowserLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The half-pixel inset matches the outline drawn later, whose thin line then falls on pixel
    // centres instead of blurring over two pixels.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) width - 1, (float) height - 1);
    const bool focused = focusedWithin (editor);
    g.setGradientFill (juce::ColourGradient (pair (0xF0CED5DE, 0xF006090A), (float) width / 2, 0.5f, pair (0xC7E3E8F0, 0xC7111311),
                                             (float) width / 2, (float) height - 0.5f, false));
    g.fillRoundedRectangle (r, 6.0f);

    juce::Colour icon;
    if (focused)
    {
        g.setColour (accent().withAlpha ((juce::uint8) 0x29));
        g.fillRoundedRectangle (2.0f, 2.0f, (float) width - 4, (float) height - 4, 5.0f);
        icon = accent().withAlpha ((juce::uint8) 0xC7);
    }
    else
    {
        icon = muted().withAlpha ((juce::uint8) 0x8F);
    }

    // The magnifier is centred in the left 36 pixels, or in less when the field is narrower. At
    // width 200 and height 30 its circle starts at 11.5, 9 and the handle ends near x = 26, so
    // text has to start to the right of that.
    const float iw = (float) juce::jmin (width - 1, 36);
    const juce::Point<float> p ((iw - 11) / 2 - 1, (float) (height - 12) / 2);
    g.setColour (icon);
    g.drawEllipse (p.x, p.y, 11.0f, 11.0f, 1.35f);
    g.drawLine (p.x + 9.4f, p.y + 9.4f, p.x + 14.6f, p.y + 14.6f, 1.55f);
}

void ToneBrowserLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const bool focused = focusedWithin (editor);
    g.setColour (focused ? accent().withAlpha ((juce::uint8) 0xE0) : pair (0xA8B6C0CE, 0xBD29302E));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1, (float) height - 1, 6.0f, focused ? 1.15f : 0.85f);
    // The theme's ring too, as every other stop of the Tab order draws it.
    Theme::paintFocusOutline (g, { 0.0f, 0.0f, (float) width, (float) height }, 6.0f, focused);
}

void ToneBrowserLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height, const juce::PopupMenu::Options&)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) width - 1, (float) height - 1);
    // The rounded fill leaves the window's corners unpainted, which is why the popup window must
    // not be opaque.
    g.setGradientFill (juce::ColourGradient (pair (0xFAF0F3F8, 0xFA0B0E0E), (float) width / 2, 0.5f, pair (0xFAE3E8F0, 0xFA06090A),
                                             (float) width / 2, (float) height - 0.5f, false));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (pair (0x2E778391, 0x61000000));
    g.drawRoundedRectangle (1.5f, 1.5f, (float) width - 3, (float) height - 3, 5.0f, 1.0f);
    g.setColour (pair (0xDBB6C0CE, 0xDB29302E));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
}

void ToneBrowserLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                                           const juce::PopupMenu::Item& item, const juce::PopupMenu::Options& options)
{
    // The line sits in the middle of the row; in the 8 pixel row requested for separators that is
    // 4 pixels down.
    if (item.isSeparator)
    {
        g.setColour (pair (0x8CB6C0CE, 0x8C29302E));
        g.fillRect (area.getX() + 9, area.getY() + area.getHeight() / 2, area.getWidth() - 18, 1);
        return;
    }
    const juce::Rectangle<int> b (area.getX() + 5, area.getY() + 2, area.getWidth() - 10, area.getHeight() - 4);
    // A menu shown without a target component, or whose target lacks the property, gets plain
    // rows.
    auto* target = options.getTargetComponent();
    const bool category = target != nullptr && (bool) target->getProperties().getWithDefault ("toneBrowserCategoryComboBox", false);

    juce::Colour textColour, tickColour;
    int indent, column, gap;
    if (category)
    {
        const auto cat = categoryItemColour (item.text);
        // A ticked item outranks a highlighted one here and in the outline alpha below, so the
        // current category stays the strongest pill while the mouse is over it.
        const float mix = item.isTicked ? 0.18f : isHighlighted ? 0.12f : 0.08f;
        auto fill = window().interpolatedWith (cat, mix);
        if (! item.isEnabled)
            fill = fill.withAlpha ((juce::uint8) 0x6B);
        g.setColour (fill);
        g.fillRoundedRectangle (b.toFloat(), 4.0f);
        juce::uint8 alpha = item.isTicked ? 0xC7 : isHighlighted ? 0x61 : 0x38;
        if (! item.isEnabled)
            alpha = 0x2E;
        g.setColour (cat.withAlpha (alpha));
        g.drawRoundedRectangle ((float) b.getX() + 0.5f, (float) b.getY() + 0.5f, (float) b.getWidth() - 1, (float) b.getHeight() - 1, 4.0f,
                                item.isTicked ? 1.1f : 0.8f);
        textColour = cat.brighter (item.isTicked ? 0.34f : 0.22f);
        tickColour = cat;
        indent = 5;
        column = 15;
        gap = 4;
    }
    else
    {
        // A default-constructed colour means that the item has none of its own.
        textColour = item.colour != juce::Colour() ? item.colour : text();
        if (! item.isEnabled)
            textColour = textColour.withAlpha ((juce::uint8) 0x61);
        // Disabled rows get no highlight. On an enabled row the highlight also replaces the item's
        // own colour, with an opaque one.
        if (isHighlighted && item.isEnabled)
        {
            g.setColour (window().interpolatedWith (accent(), 0.16f));
            g.fillRoundedRectangle (b.toFloat(), 4.0f);
            g.setColour (accent().withAlpha ((juce::uint8) 0x85));
            g.drawRoundedRectangle ((float) b.getX() + 0.5f, (float) b.getY() + 0.5f, (float) b.getWidth() - 1, (float) b.getHeight() - 1, 4.0f, 0.8f);
            textColour = text().brighter (0.08f).withAlpha (1.0f);
        }
        tickColour = accent();
        indent = 8;
        column = 16;
        gap = 5;
    }

    const int ix = b.getX() + indent;
    const int iw = b.getWidth() - 2 * indent;
    // The tick column is reserved whether or not the item is ticked, so all texts line up. A plain
    // row 200 wide has iw = 174, a column of 16 and a gap of 5, so its text starts 34 from the
    // row's left edge and is 153 wide. The two limits stop the columns from outgrowing a narrow
    // row.
    const int tc = juce::jmin (column, iw);
    const int gp = juce::jmin (gap, iw - tc);
    if (item.isTicked)
    {
        const int t = juce::jmax (tc, 2) - 2;
        // The tick grows with the row: at height 32 dy is 12, so it runs from 16 down to 22 and up
        // to 10 below the row's top. At 20 or less dy is 0 and the three points lie on one level.
        const int dy = juce::jmax (area.getHeight() - 20, 0);
        juce::Path tick;
        tick.startNewSubPath ((float) ix + 1, (float) area.getY() + 10 + (float) dy / 2);
        tick.lineTo ((float) ix + (float) t / 2, (float) (area.getY() + 10 + dy));
        tick.lineTo ((float) (ix + 1 + t), (float) area.getY() + 10);
        g.setColour (tickColour);
        g.strokePath (tick, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (textColour);
    g.setFont (Theme::makeFont (2, juce::Font::plain));
    g.drawFittedText (item.text, { ix + tc + gp, b.getY(), iw - tc - gp, b.getHeight() }, juce::Justification::centredLeft, 1);
}

juce::Font ToneBrowserLookAndFeel::getPopupMenuFont() { return Theme::makeFont (2, juce::Font::plain); }

void ToneBrowserLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& itemText, bool isSeparator, int, int& idealWidth,
                                                                   int& idealHeight, const juce::PopupMenu::Options&)
{
    if (isSeparator)
    {
        // Zero width keeps a separator from widening the menu.
        idealWidth = 0;
        idealHeight = 8;
        return;
    }
    // A plain row spends 47 pixels beside its text: 2 * 5 outside the pill, 2 * 8 of indent, 16
    // for the tick and 5 for the gap. The 48 covers that with one to spare, so raise it together
    // with those values, and measure with the font that draws the item.
    idealWidth = juce::roundToInt (getPopupMenuFont().getStringWidthFloat (itemText)) + 48;
    idealHeight = 32;
}

int ToneBrowserLookAndFeel::getMenuWindowFlags() { return juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsSemiTransparent; }

// Works together with windowIsSemiTransparent above: both are needed for the rounded corners to
// show what lies behind the menu.
void ToneBrowserLookAndFeel::preparePopupMenuWindow (juce::Component& popup) { popup.setOpaque (false); }

// One pixel keeps the items off the background's outline.
int ToneBrowserLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) { return 1; }

void ToneBrowserLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY, int buttonW, int buttonH,
                                           juce::ComboBox& box)
{
    const bool focused = focusedWithin (box);
    const float t = focused ? 1.15f : 0.85f;
    g.setGradientFill (juce::ColourGradient (pair (0xEBF0F3F8, 0xEB06090A), (float) width / 2, 0, pair (0xBDDBE2EC, 0xBD111311),
                                             (float) width / 2, (float) height, false));
    g.fillRoundedRectangle (0.5f, 0.5f, (float) width - 1, (float) height - 1, 5.0f);
    g.setColour (focused ? accent().withAlpha ((juce::uint8) 0xB8) : pair (0xBDB6C0CE, 0xBD29302E));
    // Insetting by half the line's thickness keeps its outer edge at 0.5 for both thicknesses, so
    // gaining focus thickens the line inwards only.
    g.drawRoundedRectangle (juce::Rectangle<float> ((float) width, (float) height).reduced (t / 2 + 0.5f), 5.0f, t);
    Theme::paintFocusOutline (g, { 0, 0, (float) width, (float) height }, 5.0f, focused);

    const float cx = (float) buttonX + (float) buttonW / 2, cy = (float) buttonY + (float) buttonH / 2;
    juce::Path arrow;
    // The arrow's middle lies 3 pixels left of the button's middle.
    arrow.startNewSubPath (cx - 7.75f, cy - 2);
    arrow.lineTo (cx - 3, cy + 2);
    arrow.lineTo (cx + 1.75f, cy - 2);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha ((juce::uint8) (enabledWithParents (box) ? 0xE0 : 0x59)));
    g.strokePath (arrow, juce::PathStrokeType (1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font ToneBrowserLookAndFeel::getComboBoxFont (juce::ComboBox&) { return Theme::makeFont (2, juce::Font::plain); }

void ToneBrowserLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // JUCE hands drawComboBox the area to the right of this label as the button. The label ends 19
    // pixels before the box's right edge, so changing its width also moves the arrow.
    label.setBounds (8, 1, box.getWidth() - 27, box.getHeight() - 2);
    label.setFont (Theme::makeFont (2, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
}

} // namespace Karvo::Pelorin::ToneBrowser
