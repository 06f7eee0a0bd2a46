// The painting of a tone row in its three presentations.

#include "ui/browser/ToneBrowserRowComponent.h"

#include "service/ToneFilters.h"
#include "ui/browser/ModelListPainting.h"
#include "ui/browser/RowPainters.h"
#include "ui/browser/ToneBrowserRowControls.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin::ToneBrowser
{

namespace
{
// The appearance flag is read at each call, so the colour follows a change of theme, unlike
// errorColour, which is one fixed value for both appearances. The alpha 0xF5 is 245 of 255, so a
// little of the card shows through the text.
juce::Colour metaColour()
{
    const auto muted = Theme::mutedText.get();
    return (darkAppearanceActive ? muted.brighter (0.34f) : muted.darker (0.05f)).withAlpha ((juce::uint8) 0xF5);
}

const juce::Colour errorColour { 0xFFD06B5F };

juce::String titleOf (const Tone3000::Tone& tone) { return tone.title.isNotEmpty() ? tone.title : "Untitled tone"; }
} // namespace

// isOverlayCard counts only together with isGrid: without isGrid the row is painted as a list row
// whatever the overlay flag says.
void ToneBrowserRowComponent::paint (juce::Graphics& g)
{
    if (isGrid && isOverlayCard)
        paintOverlayCard (g);
    else if (isGrid)
        paintCard (g);
    else
        paintListRow (g);
}

// The area gives x, y and width; its height is not used, as both chips are 18 px high. A saved
// tone widens the strip by 68 px, which is the 62 px saved chip and a 6 px gap, and the strip is
// then cut to the width of the area.
void ToneBrowserRowComponent::paintBadgeStrip (juce::Graphics& g, juce::Rectangle<int> area, bool alignRight, int maximumCategoryWidth,
                                               bool savedFirst) const
{
    const bool saved = Tone3000::toneHasSavedModels (tone, models.begin(), models.size());
    const int total = juce::jmin (saved ? maximumCategoryWidth + 68 : maximumCategoryWidth, area.getWidth());
    const int x0 = alignRight ? area.getRight() - total : area.getX();
    const int y = area.getY();
    const auto accent = categoryAccentColour (tone.category);

    if (! saved)
    {
        paintCategoryChip (g, { x0, y, juce::jmin (total, maximumCategoryWidth), 18 }, tone.category, accent);
        return;
    }
    // The saved chip takes its width first and the category chip gets what remains. In a 100 px
    // strip s is 62, rest is 38 and the category chip is 32 px wide after the gap. With less than
    // 7 px left the gap is dropped, and a strip of 62 px or less leaves the category nothing.
    const int s = juce::jmin (total, 62);
    const int rest = total - s;
    const int k = rest >= 7 ? rest - 6 : rest;
    const int kw = juce::jmin (k, maximumCategoryWidth);
    if (savedFirst)
    {
        paintSavedChip (g, { x0, y, s, 18 });
        const int start = x0 + s + (rest >= 7 ? 6 : 0);
        paintCategoryChip (g, { start + k - kw, y, kw, 18 }, tone.category, accent);
    }
    else
    {
        // The gap needs no term of its own in this order: kw is already 6 px short of rest, and
        // the saved chip sits flush with the strip's right end.
        paintCategoryChip (g, { x0, y, kw, 18 }, tone.category, accent);
        paintSavedChip (g, { x0 + total - s, y, s, 18 });
    }
}

// Hover is worked out here from the mouse's screen position at the moment of painting, not kept as
// state, so the highlight changes only when the row is painted again.
void ToneBrowserRowComponent::paintModelLine (juce::Graphics& g, const Tone3000::Model& model, juce::Point<int> position,
                                              juce::Point<int> size) const
{
    const juce::Rectangle<int> line (position.x, position.y, size.x, size.y);
    auto style = makeLineStyle();
    const auto mouse = getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition()).roundToInt();
    // The rectangle alone would also match while another component covers the row, so isMouseOver
    // must agree. Its true argument counts the child components, or the highlight would go out
    // over a button lying on the line.
    style.hovered = juce::Rectangle<int> (position.x, position.y, size.x, lineHeight).contains (mouse) && isMouseOver (true);
    // The hit test runs just for the hovered line, and it receives a style whose hovered flag is
    // already set.
    style.removeButtonHovered = style.hovered && hitTestModelList (line, model, style).contains (mouse);
    paintModelList (g, line, model, style);
}

// The header keeps to the first 58 px however tall the row is; an expanded row paints its model
// lines below that. Widths are handed out from left to right with jmin against what is left, so a
// narrow row gives zero widths and not negative ones.
void ToneBrowserRowComponent::paintListRow (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float W = (float) juce::jmax (w - 1, 0), H = (float) juce::jmax (h - 1, 0);
    const int innerW = juce::jmax (w - 20, 0);
    const int contentH = juce::jmax (juce::jmin (h, 58) - 14, 0);

    // The false arguments leave child components out, so this flag goes off while the pointer is
    // over one of the row's buttons.
    paintCardBackground (g, categoryAccentColour (tone.category), isMouseOver (false) || isMouseButtonDown (false), W, H, 8.0f);
    // W and H are one pixel less than the component. At a width of 300 the outline runs from 1.5
    // to 298.5, the same distance from both sides.
    Theme::paintFocusOutline (g, { 1.5f, 1.5f, juce::jmax (W - 2, 0.0f), juce::jmax (H - 2, 0.0f) }, 8.0f, hasKeyboardFocus (false));

    const int artW = juce::jmin (innerW, 48);
    const int gap = juce::jmin (innerW - artW, 10);
    const int textX = 10 + artW + gap;
    const int rest = innerW - artW - gap;
    // Keeps room at the right for the row's controls, more of it when the favourite control is
    // shown. A 400 px row has rest = 322, which leaves 238 px with it and 292 px without.
    int textW = rest - juce::jmin (rest, isFavoriteShown() ? 84 : 30);
    const bool saved = Tone3000::toneHasSavedModels (tone, models.begin(), models.size());
    const int badgeWidth = saved ? 180 : 110;

    if (tone.modelsLoading && expansionButton->isVisible())
    {
        // Pulls the end of the text back to 30 px before the expansion button. With the text
        // ending at 306 and the button at 320, o is 16 and the text then ends at 290.
        const int o = textX + textW - expansionButton->getX() + 30;
        if (o > 0)
            textW -= juce::jmin (o, textW);
    }

    paintToneArtwork (g, tone.localImagePath.getFullPathName(), { 10, 7, artW, contentH }, tone.category);

    const int bw = juce::jmin (textW, badgeWidth);
    // The strip ends where the text area ends. A saved tone asks for 110 + 68 = 178 of the 180 px,
    // so right alignment leaves the 2 spare pixels at the left. The same badge width is taken off
    // the title below, so the two must change together.
    paintBadgeStrip (g, { textX + textW - bw + (bw - badgeWidth) / 2, (contentH - 16) / 2 + 7, badgeWidth, 16 }, true, 110, true);

    const int titleW = textW - bw;
    const int titleGap = juce::jmin (titleW, 10);
    g.setColour (Theme::text.get());
    g.setFont (Theme::makeFont (3, juce::Font::bold));
    g.drawFittedText (titleOf (tone), { textX, 7, titleW - titleGap, juce::jmin (contentH, 18) }, juce::Justification::centredLeft, 1);

    // An error takes the place of the meta line, here even while models are loading.
    const bool error = tone.modelsError.isNotEmpty();
    g.setColour (error ? errorColour : metaColour());
    g.setFont (Theme::makeFont (1, juce::Font::plain));
    g.drawFittedText (error ? tone.modelsError : buildMetaLine (tone),
                      { textX, 7 + juce::jmin (contentH, 18), titleW - titleGap, contentH - juce::jmin (contentH, 18) },
                      juce::Justification::centredLeft, 2);

    if (! tone.modelsExpanded)
        return;
    const int left = juce::jmin (w, 72), top = juce::jmin (h, 58);
    const int lw = w - left - 16;
    const int r = h - top;
    // layoutRows makes an expanded row 66 px plus its lines: 58 for the header and 8 at the
    // bottom, the same 8 taken off here. Both places must agree or the last line is cut.
    const int lh = r - juce::jmin (r, 8);
    // A row whose first models are still loading is kept at 58 px by layoutRows, so lh is 0 and
    // the divider is left out too.
    if (lw <= 0 || lh <= 0)
        return;
    g.setColour (Theme::pick (0x8C29302E, 0x8CB6C0CE));
    g.fillRect (left + 8, top, lw, 1);
    if (! models.isEmpty())
    {
        // No clipping or scrolling is needed, since the row's height grows with the number of
        // models.
        for (int i = 0; i < models.size(); ++i)
            paintModelLine (g, models.getReference (i), { left + 16, top + lineHeight * i }, { lw - 16, lineHeight });
    }
    else if (! tone.modelsLoading)
    {
        g.setColour (Theme::mutedText.get());
        g.setFont (Theme::makeFont (1, juce::Font::plain));
        g.drawFittedText ("No models available", { left + 17, top, juce::jmax (lw, 18) - 18, juce::jmin (lh, 34) }, juce::Justification::centredLeft, 1);
    }
}

// At the 104 px that layoutRows gives a card, innerH is 76 and is used up exactly: 18 for the
// badges, 6 of gap, 32 for the title, 2 of gap and 18 for the last line. A lower card loses height
// from the last line first.
void ToneBrowserRowComponent::paintCard (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float W = (float) juce::jmax (w - 1, 0), H = (float) juce::jmax (h - 1, 0);
    const int innerW = juce::jmax (w - 32, 0), innerH = juce::jmax (h - 28, 0);

    paintCardBackground (g, categoryAccentColour (tone.category), false, W, H, 8.0f);
    Theme::paintFocusOutline (g, { 1.5f, 1.5f, juce::jmax (W - 2, 0.0f), juce::jmax (H - 2, 0.0f) }, 8.0f, hasKeyboardFocus (false));

    const int artW = juce::jmin (innerW, 62);
    const int gap = juce::jmin (innerW - artW, 14);
    const int textX = artW + gap + 16;
    const int textW = innerW - artW - gap;
    paintToneArtwork (g, tone.localImagePath.getFullPathName(), { 16, 14, artW, 62 }, tone.category);

    const int bh = juce::jmin (innerH, 18);
    const int rest = innerH - bh;
    paintBadgeStrip (g, { textX, 14, textW - juce::jmin (textW, isFavoriteShown() ? 44 : 30), bh }, false, 98, false);

    const int g1 = juce::jmin (rest, 6);
    const int t = juce::jmin (rest - g1, 32);
    g.setColour (Theme::text.get());
    g.setFont (Theme::makeFont (3, juce::Font::bold));
    g.drawFittedText (titleOf (tone), { textX, 14 + bh + g1, textW, t }, juce::Justification::centredLeft, 2);

    const int g2 = juce::jmin (rest - g1 - t, 2);
    const int y = 14 + bh + g1 + t + g2;
    const int height = rest - g1 - t - g2;
    g.setFont (Theme::makeFont (1, juce::Font::plain));
    // Loading is tested before the error, so a message from an earlier attempt is not shown during
    // a new one. The list row and the overlay card test the error alone.
    if (tone.modelsLoading)
    {
        const int m = juce::jmin (textW, 28);
        g.setColour (metaColour());
        g.drawFittedText ("Loading models", { textX + m, y, textW - m, height }, juce::Justification::centredLeft, 2);
    }
    else
    {
        const bool error = tone.modelsError.isNotEmpty();
        g.setColour (error ? errorColour : metaColour());
        g.drawFittedText (error ? tone.modelsError : buildMetaLine (tone), { textX, y, textW, height }, juce::Justification::centredLeft, 2);
    }
}

// The card is split into a 92 px header, a 12 px gap and a list panel that takes the rest. At a
// height of 292, innerH is 260, the panel starts at 120 and is 156 px high, ending 16 px above the
// card's bottom. This also limits modelListScroll to the range the list allows.
void ToneBrowserRowComponent::paintOverlayCard (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float W = (float) juce::jmax (w - 1, 0), H = (float) juce::jmax (h - 1, 0);
    const int innerW = juce::jmax (w - 36, 0), innerH = juce::jmax (h - 32, 0);
    const int headerH = juce::jmin (innerH, 92);
    const int band = juce::jmin (innerH, 104);
    const int listH = innerH - band;
    const auto accent = categoryAccentColour (tone.category);

    g.setColour (juce::Colour (0x99000000));
    g.fillRoundedRectangle (0.5f, 4.5f, W, H, 8.0f);
    // The card's own body is translucent; over the results the cards below would show
    // through its texts, so an opaque base goes first.
    g.setColour (Theme::window.get());
    g.fillRoundedRectangle (0.5f, 0.5f, W, H, 8.0f);
    paintCardBackground (g, accent, false, W, H, 8.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0xB8));
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (W - 2, 0.0f), juce::jmax (H - 2, 0.0f), 8.0f, 1.0f);
    Theme::paintFocusOutline (g, { 1.5f, 1.5f, juce::jmax (W - 2, 0.0f), juce::jmax (H - 2, 0.0f) }, 8.0f, hasKeyboardFocus (false));

    const int artW = juce::jmin (innerW, 82);
    const int gap = juce::jmin (innerW - artW, 16);
    const int textW = innerW - artW - gap;
    const int cw = juce::jmin (textW, 44);
    paintToneArtwork (g, tone.localImagePath.getFullPathName(), { 18, 16, artW, 82 }, tone.category);

    g.setColour (Theme::mutedText.get());
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // The bytes are wrapped in CharPointer_UTF8 because juce::String expects plain ASCII from a
    // bare char literal.
    g.drawFittedText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x95")), { innerW + 18 - cw, 16, cw, juce::jmin (innerH, 24) },
                      juce::Justification::centred, 1);

    const int textX = 18 + artW + gap;
    // Badges, title and meta line all stop short of the 44 px column that holds the mark in the
    // corner.
    const int tw = textW - cw;
    const int bh = juce::jmin (innerH, 18);
    paintBadgeStrip (g, { textX, 16, tw, bh }, false, 102, false);

    const int gt = juce::jmin (headerH - bh, 7);
    const int th = juce::jmin (headerH - bh - gt, 42);
    g.setColour (Theme::text.get());
    g.setFont (Theme::makeFont (5, juce::Font::bold));
    g.drawFittedText (titleOf (tone), { textX, 16 + bh + gt, tw, th }, juce::Justification::centredLeft, 2);
    const bool error = tone.modelsError.isNotEmpty();
    g.setColour (error ? errorColour : metaColour());
    g.setFont (Theme::makeFont (2, juce::Font::plain));
    g.drawFittedText (error ? tone.modelsError : buildMetaLine (tone), { textX, 16 + bh + gt + th, tw, headerH - bh - gt - th },
                      juce::Justification::centredLeft, 1);

    const int panelY = 16 + band;
    g.setColour (Theme::pick (0xB806090A, 0xB8E3E8F0));
    g.fillRoundedRectangle (18.0f, (float) panelY, (float) innerW, (float) listH, 7.0f);
    g.setColour (Theme::lines.get());
    g.drawRoundedRectangle (18.5f, (float) panelY + 0.5f, (float) juce::jmax (innerW - 1, 0), (float) juce::jmax (listH - 1, 0), 7.0f, 1.0f);

    const juce::Rectangle<int> box (30, panelY + 12, juce::jmax (innerW, 24) - 24, juce::jmax (listH, 24) - 24);
    if (models.isEmpty())
    {
        if (tone.modelsLoading)
        {
            paintLoadingModelsText (g, box, true);
        }
        else
        {
            g.setColour (Theme::mutedText.get());
            g.setFont (Theme::makeFont (2, juce::Font::plain));
            g.drawFittedText ("No models available", box, juce::Justification::centred, 1);
        }
        // Leaving here skips the clamp below, so a card painted before its models arrive does not
        // have its restored scroll pulled to 0.
        return;
    }

    const int total = (models.size() + loadingLine()) * lineHeight;
    const int maximum = juce::jmax (total - listH, 0);
    // The clamp is written back to the member, so a list that became shorter or a card that became
    // taller cannot keep a scroll past its end.
    modelListScroll = juce::jlimit (0, maximum, modelListScroll);
    {
        // The block ends the clip before the scroll bar is painted. The clip lies one pixel inside
        // the panel, so passing lines do not paint over its border.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (19, panelY + 1, juce::jmax (innerW, 2) - 2, juce::jmax (listH, 2) - 2);
        for (int i = 0; i < models.size(); ++i)
        {
            const int top = panelY + lineHeight * i - modelListScroll;
            // Lines wholly outside the panel are skipped and partly visible ones are cut by the
            // clip. innerH + 16 is the panel's bottom edge, equal to panelY + listH.
            if (panelY <= top + lineHeight && top <= innerH + 16)
                paintModelLine (g, models.getReference (i), { 26, top }, { innerW - 16, lineHeight });
        }
        if (tone.modelsLoading)
        {
            const int top = panelY + lineHeight * models.size() - modelListScroll;
            if (panelY <= top + lineHeight && top <= innerH + 16)
                paintLoadingModelsText (g, { 35, top + 4, juce::jmax (innerW, 34) - 34, 26 }, false);
        }
    }

    if (total > listH)
    {
        const int barW = juce::jmin (innerW, 5);
        const int track = juce::jmax (listH, 16) - 16;
        const float x = (float) (innerW + 18 - barW);
        g.setColour (Theme::pick (0x8C29302E, 0x8CB6C0CE));
        g.fillRoundedRectangle (x, (float) panelY + 8, (float) barW, (float) track, 2.0f);
        // The thumb takes the share of the track that the panel shows of the list, but at least 18
        // px. With listH 156 and total 400 the track is 140 and the thumb 54.6 px; at the largest
        // scroll, 244, it ends 8 px above the panel's bottom.
        const float thumb = juce::jmax ((float) listH * (float) track / (float) total, 18.0f);
        const float y = (float) panelY + 8 + ((float) track - thumb) * (float) modelListScroll / (float) juce::jmax (maximum, 1);
        g.setColour (Theme::pick (0xBFFF941F, 0xBFC86400));
        g.fillRoundedRectangle (x, y, (float) barW, thumb, 2.0f);
    }
}

} // namespace Karvo::Pelorin::ToneBrowser
