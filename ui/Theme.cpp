/*
 * Paints the editor's shared surfaces and prepares the images they need. Colours are picked from
 * dark and bright pairs by darkAppearanceActive at the time of the call. The panel shadow is kept
 * between paints and rebuilt when the theme or radius differs, while the skin images are built
 * once from embedded data, some of them recoloured pixel by pixel. Editors pair
 * retainSharedResources with releaseSharedResources, and the last release frees both shadow caches
 * but not the skin images.
 */
#include "Theme.h"

#include "ui/FontOptions.h"
#include "ui/NineSlice.h"
#include "ui/ProcessFlags.h"

#include <PelorinThemeBinaryData.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace Karvo::Pelorin::Theme
{
namespace
{

// The panel shadow blurred once for one theme and corner radius.
struct PanelShadowCache
{
    juce::Image image;
    bool dark = true;
    float radius = -1.0f;
};

// A null pointer means that no cache exists, so the last release can free the memory although the
// static itself stays until the process exits.
std::unique_ptr<PanelShadowCache>& panelShadowCache()
{
    static std::unique_ptr<PanelShadowCache> cache;
    return cache;
}

std::unique_ptr<std::vector<CardShadowTemplate>>& cardShadowCache()
{
    static std::unique_ptr<std::vector<CardShadowTemplate>> cache;
    return cache;
}

std::mutex useCountLock;
int useCount = 0;

juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// A pixel as unpremultiplied ARGB: a single-channel pixel is its value in all four
// channels, an RGB pixel is opaque.
juce::PixelARGB unpremultipliedPixel (const juce::Image::BitmapData& data, int x, int y)
{
    const auto* pixel = data.getPixelPointer (x, y);
    switch (data.pixelFormat)
    {
        case juce::Image::SingleChannel: return juce::PixelARGB (pixel[0], pixel[0], pixel[0], pixel[0]);
        case juce::Image::RGB:
        {
            const auto* rgb = reinterpret_cast<const juce::PixelRGB*> (pixel);
            return juce::PixelARGB (255, rgb->getRed(), rgb->getGreen(), rgb->getBlue());
        }
        case juce::Image::ARGB:
        {
            // ARGB images store premultiplied colour. The pixel is copied before it is converted,
            // so the source image stays unchanged.
            auto argb = *reinterpret_cast<const juce::PixelARGB*> (pixel);
            argb.unpremultiply();
            return argb;
        }
        case juce::Image::UnknownFormat: break;
    }
    return juce::PixelARGB (0, 0, 0, 0);
}

// The result never exceeds `alpha`, as a premultiplied pixel requires. For example, 255 at alpha
// 255 gives 65152 / 256 = 254, and 255 at alpha 100 gives 25627 / 256 = 100.
juce::uint8 premultipliedChannel (juce::uint8 channel, juce::uint8 alpha) noexcept
{
    return (juce::uint8) ((channel * alpha + 127) / 256);
}

// The bitmap must be ARGB, because its bytes are written as PixelARGB. The alpha of `colour` is
// ignored; only the `alpha` argument counts.
void storePremultiplied (juce::Image::BitmapData& data, int x, int y, juce::Colour colour, juce::uint8 alpha)
{
    auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
    pixel->setARGB (alpha,
                    premultipliedChannel (colour.getRed(), alpha),
                    premultipliedChannel (colour.getGreen(), alpha),
                    premultipliedChannel (colour.getBlue(), alpha));
}

// 1 or more gives FF; otherwise the single-precision product with 255, to the nearest
// integer with ties to even.
juce::uint8 alphaByte (float alpha) noexcept
{
    if (alpha >= 1.0f)
        return 255;
    // For example, 0.3f gives 76.5, a tie that goes to the even 76.
    const float scaled = alpha * 255.0f;
    return (juce::uint8) juce::jlimit (0L, 255L, std::lrintf (scaled));
}

// The 32-pixel square sits in the middle of the image with 24 pixels free on each side. The blur
// of 16 plus the downward offset of 5 reaches 21 pixels, so the shadow is not cut off.
// paintEditorPanel uses the same 24 as its margin, so the two must change together.
juce::Image buildPanelShadow (bool dark, float radius)
{
    juce::Image image (juce::Image::ARGB, 80, 80, true);
    juce::Graphics g (image);
    juce::Path shape;
    shape.addRoundedRectangle (24.0f, 24.0f, 32.0f, 32.0f, radius);
    juce::DropShadow (dark ? juce::Colour (0x6B000000) : juce::Colour (0x2E778391), 16, { 0, 5 }).drawForPath (g, shape);
    return image;
}

SkinImages buildSkinImages()
{
    namespace Data = PelorinThemeBinaryData;
    SkinImages images;
    images.knobFaceDark = loadImage (Data::knob_bg_png, Data::knob_bg_pngSize);
    // The recoloured copies are made from images already loaded into this struct, so the order of
    // these lines matters. A source that failed to decode gives a null copy.
    images.knobFaceBright = makeBrightKnobFace (images.knobFaceDark);
    images.knobFillMask = loadImage (Data::knob_fill_mask_png, Data::knob_fill_mask_pngSize);
    images.knobFillTinted = makeTintedMask (images.knobFillMask, accent.get());
    images.knobHandle = loadImage (Data::knob_handle_png, Data::knob_handle_pngSize);
    images.buttonDefault = loadImage (Data::button_default_png, Data::button_default_pngSize);
    images.buttonHover = loadImage (Data::button_hover_png, Data::button_hover_pngSize);
    images.buttonPressed = loadImage (Data::button_pressed_png, Data::button_pressed_pngSize);
    images.buttonSelected = loadImage (Data::button_selected_png, Data::button_selected_pngSize);
    images.buttonDisabled = loadImage (Data::button_disabled_png, Data::button_disabled_pngSize);
    images.buttonFocus = loadImage (Data::button_focus_png, Data::button_focus_pngSize);
    return images;
}

} // namespace

juce::Colour ColourPair::get() const noexcept
{
    return juce::Colour (darkAppearanceActive ? dark : bright);
}

juce::Colour pick (juce::uint32 dark, juce::uint32 bright) noexcept
{
    return juce::Colour (darkAppearanceActive ? dark : bright);
}

juce::Font makeFont (int role, int styleFlags)
{
    static constexpr float heights[] { 10.0f, 11.25f, 12.5f, 13.5f, 15.0f, 17.0f };
    jassert (role >= 0 && role <= 5);
    // The clamp also covers builds where jassert does nothing: role 7 uses the height of role 5,
    // and -1 that of role 0.
    return FontOptions (heights[juce::jlimit (0, 5, role)], styleFlags).toFont();
}

FocusRingGeometry getFocusRingGeometry (juce::Rectangle<float> area, float cornerRadius)
{
    FocusRingGeometry ring;
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return ring;

    const juce::Rectangle<float> outer (area.getX() + 1.55f, area.getY() + 1.55f,
                                        juce::jmax (area.getWidth() - 3.1f, 0.0f), juce::jmax (area.getHeight() - 3.1f, 0.0f));
    if (outer.getWidth() <= 0.0f || outer.getHeight() <= 0.0f)
        return ring;

    ring.outer = outer;
    // The radius is capped at 0.8 below half the shorter side, but never goes under 1. With a
    // shorter side of 26.9 the cap is 12.65, so a requested 20 becomes 12.65.
    ring.outerRadius = cornerRadius < 1.0f
                           ? 1.0f
                           : juce::jmin (juce::jmax (juce::jmin (outer.getWidth(), outer.getHeight()) * 0.5f - 0.8f, 1.0f), cornerRadius);

    const juce::Rectangle<float> inner (outer.getX() + 2.0f, outer.getY() + 2.0f,
                                        juce::jmax (outer.getWidth() - 4.0f, 0.0f), juce::jmax (outer.getHeight() - 4.0f, 0.0f));
    if (inner.getWidth() > 0.0f && inner.getHeight() > 0.0f)
    {
        ring.inner = inner;
        ring.innerRadius = juce::jmax (ring.outerRadius - 2.0f, 1.0f);
    }
    return ring;
}

void paintFocusOutline (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool focused)
{
    if (! focused || ! keyboardNavigationActive)
        return;

    const auto ring = getFocusRingGeometry (area, cornerRadius);
    if (ring.outer.isEmpty())
        return;
    g.setColour (pick (0xD1FFC064, 0xB8E67F18));
    // The 1.6 stroke is centred on the outline and reaches 0.8 outwards. With the inset of 1.55 it
    // stays 0.75 inside the area, so a painter clipped to that area does not cut it.
    g.drawRoundedRectangle (ring.outer, ring.outerRadius, 1.6f);

    if (ring.inner.isEmpty())
        return;
    g.setColour (pick (0x2EFFFFFF, 0x6BF8FBFF));
    g.drawRoundedRectangle (ring.inner, ring.innerRadius, 0.8f);
}

int getPanelShadowCorner (float shadowLength)
{
    // A length of 0 still gives 1, and a length of 40 gives 16.8, rounded to 17. The upper limit
    // equals the margin drawn by buildPanelShadow, and a panel side of 8 or more already reaches
    // it: 56 x 0.42 = 23.52, rounded to 24.
    return juce::jlimit (1, 24, (int) std::round (shadowLength * 0.42f));
}

void paintGradientBackground (juce::Graphics& g, int width, int height)
{
    const auto top = darkAppearanceActive ? juce::Colour (0xFF111311) : juce::Colour (0xFFDBE2EC).brighter (0.015f);
    const auto w = (float) width, h = (float) height;
    g.setGradientFill (juce::ColourGradient (top, w / 2.0f, 0.0f, window.get(), w / 2.0f, h, false));
    g.fillRect (0, 0, width, height);
}

// The layers go from back to front: shadow, body gradient, light sheen at the top, then two
// outlines. Each covers part of the one before, so their order shapes the result.
void paintEditorPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    const bool dark = darkAppearanceActive;
    auto& cache = panelShadowCache();
    if (cache == nullptr)
        cache = std::make_unique<PanelShadowCache>();
    // There is a single entry, so panels that alternate between two radii blur the shadow again at
    // each paint. The small tolerance keeps float noise in the radius from doing the same.
    if (! cache->image.isValid() || cache->dark != dark || std::abs (cache->radius - cornerRadius) > 0.001f)
    {
        cache->image = buildPanelShadow (dark, cornerRadius);
        cache->dark = dark;
        cache->radius = cornerRadius;
    }

    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The destination extends 24 beyond the panel on each side, matching the margin in the cached
    // image, which makes 48 per axis.
    const auto shadowWidth = juce::jmax (w + 48.0f, 0.0f), shadowHeight = juce::jmax (h + 48.0f, 0.0f);
    drawNineSlice (g, cache->image, { x - 24.0f, y - 24.0f, shadowWidth, shadowHeight },
                   getPanelShadowCorner (shadowWidth), getPanelShadowCorner (shadowHeight));

    juce::Path body;
    body.addRoundedRectangle (area, cornerRadius);
    const auto top = dark ? juce::Colour (0xFF111311).brighter (0.07f) : juce::Colour (0xFFDBE2EC).brighter (0.085f);
    const auto bottom = dark ? juce::Colour (0xFF06090A).brighter (0.015f) : juce::Colour (0xFFE3E8F0).brighter (0.01f);
    g.setGradientFill (juce::ColourGradient (top, x + w / 2.0f, y, bottom, x + w / 2.0f, y + h, false));
    g.fillPath (body);

    {
        // The sheen is a plain rectangle, so it is clipped to the rounded body to keep it out of
        // the corners. The saved state lifts the clip again before the outlines are drawn.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (body);
        // Both ends share one RGB value and differ only in alpha, so the sheen fades out without
        // changing hue. It is fully transparent at 13, inside the 14-high rectangle, and leaves no
        // visible edge.
        g.setGradientFill (juce::ColourGradient (pick (0x0EFFFFFF, 0x6BF8FBFF), x + w / 2.0f, y,
                                                 pick (0x00FFFFFF, 0x00F8FBFF), x + w / 2.0f, y + 13.0f, false));
        g.fillRect (juce::Rectangle<float> (x, y, w, 14.0f));
    }

    g.setColour (pick (0x4C000000, 0x1F778391));
    // The half-pixel inset puts the whole 1-wide stroke inside the panel, from 0 to 1.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), cornerRadius, 1.0f);
    g.setColour (pick (0xEB29302E, 0xEBB6C0CE));
    // This stroke covers 0.5 to 1.5 from the edge and so overlaps the inner half of the one
    // before. Its radius shrinks by the same 0.5 as its inset grows, which keeps the curves
    // parallel.
    g.drawRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), cornerRadius - 0.5f, 1.0f);
}

// Two lines, each 1 wide, lie side by side: a shade centred on `x` and a faint light to its right.
// Both are transparent at the ends. From 0 to 100, the shade has its stops at 16, 50 and 84, and
// the light peaks at 50.
void paintSectionDivider (juce::Graphics& g, float x, float top, float bottom)
{
    juce::ColourGradient shade (pick (0x0029302E, 0x00B6C0CE), x, top, pick (0x0029302E, 0x00B6C0CE), x, bottom, false);
    shade.addColour (0.16, pick (0x8C29302E, 0x8CB6C0CE));
    shade.addColour (0.5, pick (0x854E5149, 0x857D8B9B));
    shade.addColour (0.84, pick (0x8C29302E, 0x8CB6C0CE));
    g.setGradientFill (shade);
    g.fillRect (juce::Rectangle<float> (x - 0.5f, top, 1.0f, bottom - top));

    juce::ColourGradient light (pick (0x00FFFFFF, 0x00F8FBFF), x, top, pick (0x00FFFFFF, 0x00F8FBFF), x, bottom, false);
    light.addColour (0.5, pick (0x08FFFFFF, 0x33F8FBFF));
    g.setGradientFill (light);
    g.fillRect (juce::Rectangle<float> (x + 0.5f, top, 1.0f, bottom - top));
}

const SkinImages& getSkinImages()
{
    static const SkinImages images = buildSkinImages();
    return images;
}

// The brightness scale is turned round: the lighter a source pixel, the further it moves from a
// pale tone towards a dark one. Alpha is kept, except for near-black pixels.
juce::Image makeBrightKnobFace (const juce::Image& darkFace)
{
    if (! darkFace.isValid())
        return {};

    juce::Image bright (juce::Image::ARGB, darkFace.getWidth(), darkFace.getHeight(), true);
    const juce::Image::BitmapData source (darkFace, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData destination (bright, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < darkFace.getHeight(); ++y)
        for (int x = 0; x < darkFace.getWidth(); ++x)
        {
            const auto pixel = unpremultipliedPixel (source, x, y);
            const float a = (float) pixel.getAlpha() / 255.0f;
            const float luminance = (0.2126f * pixel.getRed() + 0.7152f * pixel.getGreen() + 0.0722f * pixel.getBlue()) / 255.0f;

            if (luminance < 0.05f)
            {
                // An opaque near-black pixel ends with alpha 76, as a translucent dark tint. A
                // fully transparent pixel has luminance 0 and also lands here, where its alpha
                // stays 0.
                storePremultiplied (destination, x, y, juce::Colour (0xFF111820), alphaByte (a * 0.3f));
                continue;
            }

            // The second mix starts only above luminance 0.12, so darker pixels get the first
            // alone. An opaque mid grey of 128 has luminance 0.502, which gives t = 0.77 and u =
            // 0.92, and so mixes of about 45% and then 60%.
            const float t = juce::jlimit (0.0f, 1.0f, (luminance - 0.05f) * 1.7f);
            const float u = juce::jlimit (0.0f, 1.0f, (luminance - 0.12f) * 2.4f);
            const auto colour = juce::Colour (0xFFE4EBF1)
                                    .interpolatedWith (juce::Colour (0xFF9AA8B5), t * 0.58f)
                                    .interpolatedWith (juce::Colour (0xFF2F3D49), u * 0.66f);
            storePremultiplied (destination, x, y, colour, alphaByte (a));
        }
    return bright;
}

// A single-channel mask supplies its value as alpha, whereas an RGB mask counts as opaque and
// gives a solid block of colour.
juce::Image makeTintedMask (const juce::Image& mask, juce::Colour colour)
{
    if (! mask.isValid())
        return {};

    juce::Image tinted (juce::Image::ARGB, mask.getWidth(), mask.getHeight(), true);
    const juce::Image::BitmapData source (mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData destination (tinted, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < mask.getHeight(); ++y)
        for (int x = 0; x < mask.getWidth(); ++x)
            storePremultiplied (destination, x, y, colour, unpremultipliedPixel (source, x, y).getAlpha());
    return tinted;
}

void retainSharedResources()
{
    const std::lock_guard<std::mutex> lock (useCountLock);
    ++useCount;
}

void releaseSharedResources()
{
    bool wasLast = false;
    {
        const std::lock_guard<std::mutex> lock (useCountLock);
        // Only the step from 1 to 0 frees the caches: a release at 2 leaves 1 and keeps them, and
        // an extra release at 0 leaves 0 and frees nothing.
        wasLast = useCount == 1;
        useCount = juce::jmax (0, useCount - 1);
    }

    if (wasLast)
    {
        panelShadowCache().reset();
        cardShadowCache().reset();
    }
}

int getSharedResourceUseCount()
{
    const std::lock_guard<std::mutex> lock (useCountLock);
    return useCount;
}

// The reference is valid only until the last editor's release destroys the vector, so callers
// should fetch it again for each paint. Adding a template can also move the existing ones.
std::vector<CardShadowTemplate>& getCardShadowCache()
{
    auto& cache = cardShadowCache();
    if (cache == nullptr)
        cache = std::make_unique<std::vector<CardShadowTemplate>>();
    return *cache;
}

// Looks at the pointer directly, because getCardShadowCache would create the cache it is asked
// about.
bool hasCardShadowCache()
{
    return cardShadowCache() != nullptr;
}

bool hasPanelShadowCache()
{
    return panelShadowCache() != nullptr;
}

juce::Image getCachedPanelShadow()
{
    const auto& cache = panelShadowCache();
    // The returned Image shares its pixels with the cache by reference count, so it stays usable
    // after the cache is freed or rebuilt.
    return cache != nullptr ? cache->image : juce::Image();
}

} // namespace Karvo::Pelorin::Theme
