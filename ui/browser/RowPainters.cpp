/*
 * Supplies the colours, short labels and drawing routines for the parts of a browser row: card
 * background, artwork, progress ring, check mark and chips. Colours are looked up again on each
 * call, so a repaint is enough to pick up a changed appearance. The label functions return an
 * empty string for "show nothing", which the layout turns into a missing column. The routines keep
 * no state of their own, but the colour and font they set stay set on the Graphics, so a caller
 * must set its own before drawing further.
 */
#include "ui/browser/RowPainters.h"

#include "service/AssetKind.h"
#include "service/RecordWords.h"
#include "ui/ProcessFlags.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin::ToneBrowser
{
using Tone3000::AssetCategory;
using Tone3000::Model;
using Tone3000::ModelDownloadState;

namespace
{
juce::Colour pick (juce::uint32 dark, juce::uint32 bright) { return Theme::pick (dark, bright); }

juce::Colour green() { return pick (0xFF64D683, 0xFF23854B); }

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification)
{
    g.drawFittedText (text, area, justification, 1);
}
} // namespace

// The switch has no default; a value outside the enum falls through to the last line and gets the
// same orange as ampCabCombo.
juce::Colour categoryAccentColour (AssetCategory category)
{
    switch (category)
    {
        case AssetCategory::pedal: return pick (0xFFB987FF, 0xFF7F4FC6);
        case AssetCategory::ampCabCombo: return pick (0xFFFF941F, 0xFFC86400);
        case AssetCategory::amp: return pick (0xFF58A9FF, 0xFF1F79C8);
        case AssetCategory::cab: return pick (0xFFFF7AA8, 0xFFCC3F73);
        case AssetCategory::outboard: return pick (0xFF39D0B4, 0xFF0B806F);
        case AssetCategory::space: return pick (0xFF62D8F0, 0xFF147C94);
        case AssetCategory::experimental: return pick (0xFFC7E85B, 0xFF657A12);
        case AssetCategory::other: return pick (0xFFD4C5A4, 0xFF6E6044);
    }
    return pick (0xFFFF941F, 0xFFC86400);
}

// Selection wins over the download state, so a selected model takes its category's accent even
// while it is downloading or in error. Not downloaded and unknown states both end in the muted
// text colour.
juce::Colour modelStatusColour (const Model& model)
{
    if (model.selected)
        return categoryAccentColour (model.category);
    switch (model.downloadState)
    {
        case ModelDownloadState::downloaded: return green();
        case ModelDownloadState::downloading:
        case ModelDownloadState::loading: return Theme::accent.get();
        case ModelDownloadState::error: return juce::Colour (0xFFD06B5F);
        case ModelDownloadState::notDownloaded: break;
    }
    return Theme::mutedText.get();
}

// Only a model that is not an IR and has a version gets a signal colour: green for "2", the accent
// for any other version, "custom" included. The rest get a shade of the muted text.
juce::Colour architectureLabelColour (const Model& model)
{
    juce::Colour colour;
    if (model.architectureVersion.isNotEmpty() && Tone3000::assetKindFromText (model.format) != Tone3000::AssetKind::ir)
        colour = model.architectureVersion == "2" ? green() : Theme::accent.get();
    else
        colour = darkAppearanceActive ? Theme::mutedText.get().brighter (0.34f) : Theme::mutedText.get().darker (0.05f);
    // The cast picks the byte overload of withAlpha; a plain int would be ambiguous with the float
    // one. 0xB8 is about 72 % opaque.
    return colour.withAlpha ((juce::uint8) 0xB8);
}

// The layers go from back to front, so their order matters. The tile is shifted by half a pixel
// and the shadow falls 2.5 px down, or 3.5 when hovered in the bright appearance, so the drawing
// reaches past `height`: a hovered bright card of height 100 needs 103.5 px.
void paintCardBackground (juce::Graphics& g, juce::Colour accent, bool hovered, float width, float height, float corner)
{
    const bool dark = darkAppearanceActive;
    // Shadow under the tile.
    const auto shadowBase = juce::Colour (dark ? 0xFF000000 : 0xFF778391);
    const float shadowAlpha = dark ? (hovered ? 0.30f : 0.22f) : (hovered ? 0.28f : 0.10f);
    const float d = (hovered && ! dark) ? 3.5f : 2.5f;
    g.setColour (shadowBase.withAlpha (shadowAlpha));
    g.fillRoundedRectangle (0.5f, d, width, height, corner);

    // Body.
    const auto base = juce::Colour (dark ? 0xD6111311 : 0xE6F0F3F8);
    const float lift = dark ? (hovered ? 0.13f : 0.045f) : (hovered ? 0.085f : 0.012f);
    auto bottom = juce::Colour (dark ? 0xFF06090A : 0xFFDBE2EC);
    if (hovered && ! dark)
        bottom = bottom.darker (0.035f);
    // The gradient runs from top to bottom. The top stop keeps the alpha of `base`, while the
    // middle and bottom stops replace theirs, and hovering makes those two more opaque.
    juce::ColourGradient body (base.brighter (lift), width / 2 + 0.5f, 0.5f,
                               bottom.withAlpha ((juce::uint8) (hovered ? 0xFA : 0xEB)), width / 2 + 0.5f, height + 0.5f, false);
    body.addColour (0.5, base.withAlpha ((juce::uint8) (hovered ? 0xEB : 0xDB)));
    g.setGradientFill (body);
    g.fillRoundedRectangle (0.5f, 0.5f, width, height, corner);

    // Top highlight.
    const float highlightWidth = width - 2 * corner;
    // The line spans only the straight part between the corners: width 200 with corner 8 gives 184
    // px from x = 8.5. A card no wider than its two corners gets none.
    if (highlightWidth > 0)
    {
        g.setColour (dark ? juce::Colours::white.withAlpha (hovered ? 0.07f : 0.045f)
                          : juce::Colour (0xFFF8FBFF).withAlpha (hovered ? 0.52f : 0.35f));
        g.fillRect (corner + 0.5f, 1.0f, highlightWidth, 1.0f);
    }

    // Border.
    juce::Colour border = pick (0xEB29302E, 0xEBB6C0CE);
    if (hovered)
        border = dark ? juce::Colour (0xFF636967) : accent.withAlpha ((juce::uint8) 0xDB);
    g.setColour (border);
    g.drawRoundedRectangle (0.5f, 0.5f, width, height, corner, hovered ? 1.35f : 1.0f);

    // Accent bar on the left edge.
    g.setColour (accent.withAlpha ((juce::uint8) (hovered ? 0xF2 : 0xBD)));
    // The bar stops 7 px short of the body at both ends: at height 60 it runs from 7.5 to 53.5
    // inside a body from 0.5 to 60.5. Below a height of 14 it shrinks to nothing.
    g.fillRoundedRectangle (0.5f, 7.5f, 3.5f, juce::jmax (height - 14.0f, 0.0f), 1.75f);
}

// The ImageCache key is the hash of the path text, so an image is found only if it was added under
// this same key and the very same spelling of the path.
juce::int64 thumbnailKey (const juce::String& imagePath) { return imagePath.hashCode64(); }

// Never loads an image: it shows one already in the cache, and otherwise a tinted tile with "IR"
// for cabs or "NAM" for the rest. The artwork is a centred square as large as the shorter side
// allows.
void paintToneArtwork (juce::Graphics& g, const juce::String& localImagePath, juce::Rectangle<int> area, AssetCategory category)
{
    const int side = juce::jmin (area.getWidth(), area.getHeight());
    if (side <= 0)
        return;
    const auto square = juce::Rectangle<int> (side, side).withCentre (area.getCentre()).toFloat();
    const float radius = side < 51 ? 5.0f : 7.0f;

    bool drawn = false;
    if (localImagePath.isNotEmpty())
    {
        const juce::File file (localImagePath);
        // The file must still exist even when its image is cached, so artwork whose file was
        // deleted falls back to the tile. This asks the disk on each paint.
        if (file.existsAsFile())
        {
            const auto image = juce::ImageCache::getFromHashCode (thumbnailKey (localImagePath));
            if (image.isValid())
            {
                // Limits the rounded clip to this block; without it the outline drawn at the end
                // would be clipped as well.
                juce::Graphics::ScopedSaveState saved (g);
                juce::Path clip;
                clip.addRoundedRectangle (square, radius);
                g.reduceClipRegion (clip);
                if (! g.isClipEmpty())
                {
                    // The larger ratio makes the image cover the square, and the clip crops the
                    // excess. A 400 x 200 image on a 50-px square scales by 0.25 to 100 x 50 and
                    // loses 25 px on each side.
                    const float scale = juce::jmax ((float) side / (float) image.getWidth(), (float) side / (float) image.getHeight());
                    const float w = (float) image.getWidth() * scale, h = (float) image.getHeight() * scale;
                    g.drawImage (image, juce::Rectangle<float> (w, h).withCentre (square.getCentre()));
                }
                // Set even when the clip is empty, since a valid image needs no fallback tile.
                drawn = true;
            }
        }
    }

    if (! drawn)
    {
        const auto fill = pick (0xFF111311, 0xFFDBE2EC).interpolatedWith (categoryAccentColour (category), 0.12f);
        g.setColour (fill);
        g.fillRoundedRectangle (square, 5.0f);
        g.setColour (fill.brighter (0.28f));
        g.drawRoundedRectangle (square.reduced (0.5f), 5.0f, 1.0f);
        g.setColour (pick (0xC7FFF5E8, 0xC7182331));
        g.setFont (Theme::makeFont (2, juce::Font::bold));
        drawText (g, category == AssetCategory::cab ? "IR" : "NAM", square.toNearestInt(), juce::Justification::centred);
    }

    g.setColour (pick (0x3829302E, 0x52B6C0CE));
    g.drawRoundedRectangle (square.reduced (0.5f), radius, 0.8f);
}

void paintDownloadProgressRing (juce::Graphics& g, juce::Rectangle<int> area, double progress)
{
    // The ring is a fixed 18 px, centred: a 24-px column leaves 3 px on each side, and a smaller
    // area is overdrawn.
    const auto ring = juce::Rectangle<float> ((float) area.getX() + (float) ((area.getWidth() - 18) / 2),
                                              (float) area.getY() + (float) ((area.getHeight() - 18) / 2), 18.0f, 18.0f);
    g.setColour (juce::Colour (0xFF3B352D));
    g.drawEllipse (ring, 1.2f);
    juce::Path pie;
    const float start = -juce::MathConstants<float>::halfPi;
    // Progress is clamped to 0..1, so out-of-range values draw an empty or a full ring. The last
    // argument leaves a hole 0.42 times the ring's size, about 7.6 px.
    pie.addPieSegment (ring, start, start + juce::MathConstants<float>::twoPi * (float) juce::jlimit (0.0, 1.0, progress), 0.42f);
    g.setColour (Theme::accent.get());
    g.fillPath (pie);
}

void paintCheckMark (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour)
{
    // The tick is drawn in a 12-px box centred in the area, which leaves 2 px on either side of a
    // 16-px column.
    const float x0 = (float) area.getX() + (float) (area.getWidth() - 12) / 2.0f;
    const float y0 = (float) area.getY() + (float) (area.getHeight() - 12) / 2.0f;
    juce::Path tick;
    tick.startNewSubPath (x0, y0 + 6);
    tick.lineTo (x0 + 5, y0 + 11);
    tick.lineTo (x0 + 12, y0 + 1);
    g.setColour (colour);
    g.strokePath (tick, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void paintSizeChip (juce::Graphics& g, juce::Rectangle<int> area, const Model& model, float fontHeight)
{
    const auto label = formatModelSizeLabel (model);
    if (area.getWidth() <= 0 || area.getHeight() <= 0 || label.isEmpty())
        return;
    const bool dark = darkAppearanceActive;
    // The chip is at most 16 px high and centred: in a 24-px area it starts 4 px down.
    const int hc = juce::jmin (area.getHeight(), 16);
    const int y = area.getY() + area.getHeight() / 2 - hc / 2;
    const auto chip = juce::Rectangle<int> (area.getX(), y, area.getWidth(), hc).toFloat();
    g.setColour (Theme::window.get().interpolatedWith (Theme::mutedText.get(), dark ? 0.20f : 0.12f));
    g.fillRoundedRectangle (chip, 3.0f);
    g.setColour (pick (0xA329302E, 0xB8B6C0CE));
    // Half a pixel in and one pixel smaller, so the 1-px outline falls on whole pixels inside the
    // chip.
    g.drawRoundedRectangle (chip.getX() + 0.5f, chip.getY() + 0.5f, juce::jmax (chip.getWidth() - 1, 0.0f), juce::jmax ((float) hc - 1, 0.0f), 3.0f, 1.0f);
    g.setColour (Theme::mutedText.get().brighter (dark ? 0.22f : 0.04f).withAlpha ((juce::uint8) 0xEB));
    g.setFont (juce::Font (fontHeight, juce::Font::bold));
    drawText (g, label, { area.getX() + 4, y, juce::jmax (area.getWidth(), 8) - 8, hc }, juce::Justification::centred);
}

namespace
{
// The text is centred in a fixed 18-px band from the top of the area, not in its full height, with
// 5 px kept free on each side. An area up to 10 px wide leaves no room for text.
void paintChip (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour fill, juce::Colour outline, juce::Colour textColour)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;
    const auto box = area.toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (box.getX(), box.getY(), box.getWidth() - 1, box.getHeight() - 1, 4.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, box.getWidth() - 1, box.getHeight() - 1, 4.0f, 1.0f);
    g.setColour (textColour);
    g.setFont (Theme::makeFont (0, juce::Font::bold));
    drawText (g, text, { area.getX() + 5, area.getY(), juce::jmax (area.getWidth(), 10) - 10, 18 }, juce::Justification::centred);
}
} // namespace

void paintCategoryChip (juce::Graphics& g, juce::Rectangle<int> area, AssetCategory category, juce::Colour colour)
{
    paintChip (g, area, Tone3000::categoryDisplayName (category).toUpperCase(), Theme::window.get().interpolatedWith (colour, 0.22f),
               colour.withAlpha ((juce::uint8) 0xD1), colour.brighter (0.3f).withAlpha (colour.getAlpha()));
}

void paintSavedChip (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto colour = green();
    // The dark appearance mixes in about twice as much green, 34 % against 16 %.
    paintChip (g, area, "SAVED", Theme::window.get().interpolatedWith (colour, darkAppearanceActive ? 0.34f : 0.16f),
               colour.withAlpha ((juce::uint8) 0xD1), colour.brighter (0.24f));
}

void paintLoadingModelsText (juce::Graphics& g, juce::Rectangle<int> area, bool centred)
{
    juce::Rectangle<int> box;
    // The centred box keeps its 150 x 28 size even in a smaller area and then sticks out evenly;
    // the other form is cut to the area's width. Both leave the first 28 px free of text.
    if (centred)
        box = { area.getX() + (area.getWidth() - 150) / 2, area.getY() + (area.getHeight() - 28) / 2, 150, 28 };
    else
        box = { area.getX(), area.getY(), juce::jmax (juce::jmin (area.getWidth(), 150), 0), area.getHeight() };
    g.setColour (Theme::mutedText.get());
    g.setFont (Theme::makeFont (1, juce::Font::bold));
    drawText (g, "Loading models", box.withTrimmedLeft (28), juce::Justification::centredLeft);
}

// The IR check comes first, so an IR reads "IR" whatever its version. Otherwise version "2"
// becomes "A2", "custom" stays as it is, and no version gives no label.
juce::String formatArchitectureLabel (const Model& model)
{
    if (Tone3000::assetKindFromText (model.format) == Tone3000::AssetKind::ir)
        return "IR";
    if (model.architectureVersion.isEmpty())
        return {};
    if (model.architectureVersion == "custom")
        return "custom";
    return "A" + model.architectureVersion;
}

// supportsLite overrides the size text. A "standard" size shows "Full" for version "2" only; for
// other versions, and for "custom", the result is empty and the line has no size chip.
juce::String formatModelSizeLabel (const Model& model)
{
    if (model.supportsLite)
        return "Lite";
    const auto word = Tone3000::sizeLabelFromText (model.size);
    if (word == "standard")
        return model.architectureVersion == "2" ? "Full" : juce::String();
    if (word == "lite")
        return "Lite";
    if (word == "feather")
        return "Feather";
    if (word == "nano")
        return "Nano";
    if (word == "custom")
        return {};
    // Text that maps to none of the words above is shown as the model gives it, without
    // surrounding spaces.
    return model.size.trim();
}

} // namespace Karvo::Pelorin::ToneBrowser
