// The theme: the font shim and size roles, the focus ring, the panel shadow cache, the
// tone browser's card shadows kept in it, the use count of the shared caches, and the
// recoloured and tinted skin images.

#include "UiTestFixture.h"

#include "ui/FontOptions.h"
#include "ui/Theme.h"
#include "ui/browser/ToneBrowserComponent.h"

namespace uitest
{
namespace
{
using namespace Karvo::Pelorin;

using ThemeTest = UiTest;

TEST_F (ThemeTest, fontsUseTheDefaultTypefaceAtTheRoleHeights)
{
    // Indexed by role: role 0 is 10 high and role 5 is 17. A new role needs a new entry here and a
    // higher loop limit.
    const float heights[] { 10.0f, 11.25f, 12.5f, 13.5f, 15.0f, 17.0f };
    for (int role = 0; role < 6; ++role)
    {
        const auto font = Theme::makeFont (role, juce::Font::bold);
        EXPECT_FLOAT_EQ (font.getHeight(), heights[role]);
        EXPECT_TRUE (font.isBold());
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    }

    const juce::Font plain = FontOptions (8.5f, juce::Font::italic);
    EXPECT_FLOAT_EQ (plain.getHeight(), 8.5f);
    EXPECT_TRUE (plain.isItalic());
    // Each with... call hands on a changed set of options, so the later height of 9 replaces the
    // 8.5 given at construction.
    EXPECT_EQ (FontOptions (8.5f).withStyle (juce::Font::bold).withHeight (9.0f).toFont().getHeight(), 9.0f);

    // On this platform the default sans-serif face resolves to DejaVu Sans.
    EXPECT_EQ (plain.getTypefacePtr()->getName(), "DejaVu Sans");
}

TEST_F (ThemeTest, theFocusRingFollowsItsAreaAndRadius)
{
    // The outer ring is inset by 1.55 on each side: 40 - 3.1 = 36.9 and 20 - 3.1 = 16.9. The inner
    // ring lies 2 further in, with a radius smaller by 2. The requested radius of 20 is too large
    // for an area 20 high and comes out as 7.65, below half the outer ring's height.
    const auto ring = Theme::getFocusRingGeometry ({ 0.0f, 0.0f, 40.0f, 20.0f }, 20.0f);
    EXPECT_NEAR (ring.outer.getX(), 1.55f, 1.0e-5f);
    EXPECT_NEAR (ring.outer.getWidth(), 36.9f, 1.0e-4f);
    EXPECT_NEAR (ring.outer.getHeight(), 16.9f, 1.0e-4f);
    EXPECT_NEAR (ring.outerRadius, 7.65f, 1.0e-4f);
    EXPECT_NEAR (ring.inner.getX(), 3.55f, 1.0e-5f);
    EXPECT_NEAR (ring.inner.getWidth(), 32.9f, 1.0e-4f);
    EXPECT_NEAR (ring.inner.getHeight(), 12.9f, 1.0e-4f);
    EXPECT_NEAR (ring.innerRadius, 5.65f, 1.0e-4f);

    // With a requested radius of 0.5 both radii stop at 1, so neither reaches zero or goes
    // negative after the inset.
    const auto small = Theme::getFocusRingGeometry ({ 0.0f, 0.0f, 40.0f, 20.0f }, 0.5f);
    EXPECT_EQ (small.outerRadius, 1.0f);
    EXPECT_EQ (small.innerRadius, 1.0f);
    // Insets of 1.55 on both sides need 3.1, more than the 3 available, so the ring is empty
    // instead of having a negative size.
    EXPECT_TRUE (Theme::getFocusRingGeometry ({ 0.0f, 0.0f, 3.0f, 3.0f }, 4.0f).outer.isEmpty());
}

// Paints onto a cleared image, so a pixel with non-zero alpha can only come from the outline. The
// keyboard navigation state is not a parameter: it is the global flag, which the caller sets
// beforehand.
juce::Image paintFocusRing (bool focused)
{
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    juce::Graphics g (image);
    Theme::paintFocusOutline (g, { 0.0f, 0.0f, 40.0f, 20.0f }, 6.0f, focused);
    return image;
}

bool anyPixelSet (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

TEST_F (ThemeTest, theFocusRingShowsOnlyWhenFocusedDuringKeyboardNavigation)
{
    // Relies on keyboardNavigationActive still being false when the test starts; focus without
    // keyboard navigation draws nothing.
    EXPECT_FALSE (anyPixelSet (paintFocusRing (true)));
    keyboardNavigationActive = true;
    EXPECT_FALSE (anyPixelSet (paintFocusRing (false)));
    const auto ring = paintFocusRing (true);
    EXPECT_TRUE (anyPixelSet (ring));
    // The outer ring's colour in the dark theme is D1FFC064.
    const auto edge = ring.getPixelAt (20, 1);
    // The pixel is in the middle of the top edge, away from the rounded corners, where the outer
    // ring starts 1.55 down. An edge pixel may be partly covered, so its alpha need only be above
    // 0, while red and green are held just below FF and C0 to leave room for rounding.
    EXPECT_GT (edge.getAlpha(), 0);
    EXPECT_GE (edge.getRed(), 0xF0);
    EXPECT_GE (edge.getGreen(), 0xB0);
}

TEST_F (ThemeTest, thePanelShadowIsBuiltOncePerThemeAndRadius)
{
    juce::Image canvas (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (canvas);
    Theme::retainSharedResources();

    Theme::paintEditorPanel (g, { 40.0f, 40.0f, 100.0f, 80.0f }, 12.0f);
    // Holding this image keeps its pixel data alive after the cache drops it. A rebuilt shadow
    // therefore can't land at the same address, which makes the pointer comparisons below
    // reliable.
    const auto first = Theme::getCachedPanelShadow();
    ASSERT_TRUE (first.isValid());
    // The panel is 100 wide but the cached image only 80, so it is a template and not a picture of
    // the whole panel.
    EXPECT_EQ (first.getWidth(), 80);
    // A radius differing by 0.0005 counts as the same one. Comparing the pixel data pointers shows
    // reuse, which equal pixels would not.
    Theme::paintEditorPanel (g, { 40.0f, 40.0f, 100.0f, 80.0f }, 12.0005f);
    EXPECT_EQ (Theme::getCachedPanelShadow().getPixelData(), first.getPixelData());

    darkAppearanceActive = false;
    Theme::paintEditorPanel (g, { 40.0f, 40.0f, 100.0f, 80.0f }, 12.0f);
    EXPECT_NE (Theme::getCachedPanelShadow().getPixelData(), first.getPixelData());

    // This balances the single retain above, so the use count falls to 0 and the cache is dropped.
    Theme::releaseSharedResources();
    EXPECT_FALSE (Theme::hasPanelShadowCache());
}

TEST_F (ThemeTest, thePanelShadowCornersFollowTheShadowSize)
{
    EXPECT_EQ (Theme::getPanelShadowCorner (58.0f), 24); // a panel 10 wide: middle strip of 10
    EXPECT_EQ (Theme::getPanelShadowCorner (48.0f), 20); // width 0: middle of 8
    // Even a shadow one pixel wide keeps a corner of 1, not 0.
    EXPECT_EQ (Theme::getPanelShadowCorner (1.0f), 1);
}

TEST_F (ThemeTest, theSharedCachesLiveWhileAnyEditorIsOpen)
{
    juce::Image canvas (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (canvas);
    // The counts below are absolute, so a test that ran earlier without releasing what it retained
    // would stop this one here.
    ASSERT_EQ (Theme::getSharedResourceUseCount(), 0);
    // Only the opacity varies between calls, so a change in the number of cached templates comes
    // from it alone.
    const auto paintCard = [&] (float opacity)
    { ToneBrowser::ToneBrowserComponent::paintCachedCardShadow (g, { 40, 40, 100, 60 }, 26, 0, 7, opacity, 8.0f); };

    // One editor opened and closed frees whatever an earlier painter left.
    Theme::retainSharedResources();
    Theme::releaseSharedResources();
    EXPECT_FALSE (Theme::hasCardShadowCache());

    Theme::retainSharedResources();
    Theme::retainSharedResources();
    Theme::paintEditorPanel (g, { 10.0f, 10.0f, 50.0f, 50.0f }, 8.0f);
    // A painted card fills the card cache; the same shadow again reuses its template, another
    // opacity adds one.
    paintCard (0.58f);
    ASSERT_TRUE (Theme::hasCardShadowCache());
    EXPECT_EQ (Theme::getCardShadowCache().size(), 1u);
    // 0.5805 is close enough to 0.58 to share its template, so tiny differences in opacity don't
    // make the cache grow; 0.24 below gets its own.
    paintCard (0.5805f);
    EXPECT_EQ (Theme::getCardShadowCache().size(), 1u);
    paintCard (0.24f);
    EXPECT_EQ (Theme::getCardShadowCache().size(), 2u);
    EXPECT_EQ (Theme::getSharedResourceUseCount(), 2);

    // The count goes from 2 to 1, and both caches stay whole, including the two card templates.
    Theme::releaseSharedResources();
    EXPECT_TRUE (Theme::hasPanelShadowCache());
    ASSERT_TRUE (Theme::hasCardShadowCache()) << "nothing is pruned while an editor is open";
    EXPECT_EQ (Theme::getCardShadowCache().size(), 2u);

    Theme::releaseSharedResources();
    EXPECT_FALSE (Theme::hasPanelShadowCache());
    EXPECT_FALSE (Theme::hasCardShadowCache());
    EXPECT_EQ (Theme::getSharedResourceUseCount(), 0);

    Theme::retainSharedResources();
    Theme::paintEditorPanel (g, { 10.0f, 10.0f, 50.0f, 50.0f }, 8.0f);
    EXPECT_TRUE (Theme::hasPanelShadowCache()) << "the next editor's first paint builds it again";
    paintCard (0.58f);
    // One template, not three: the two from before the count reached 0 are gone, and the cache
    // starts afresh.
    EXPECT_EQ (Theme::getCardShadowCache().size(), 1u);
    Theme::releaseSharedResources();
}

TEST_F (ThemeTest, theBrightKnobFaceIsRecolouredPixelByPixel)
{
    // Pixel 0 is left as cleared, so the three pixels cover transparent, black and white.
    juce::Image source (juce::Image::ARGB, 3, 1, true);
    source.setPixelAt (1, 0, juce::Colour (0xFF000000));
    source.setPixelAt (2, 0, juce::Colour (0xFFFFFFFF));
    const auto bright = Theme::makeBrightKnobFace (source);

    EXPECT_EQ (bright.getPixelAt (0, 0).getAlpha(), 0) << "transparent stays transparent";
    // Read raw because getPixelAt undoes the premultiplication, and at an alpha of 0x4C that would
    // blur the stored values. Red is (17 x 76 + 127) / 256 = 5 and blue (32 x 76 + 127) / 256 = 9,
    // both cut to whole numbers. The opaque white pixel further down needs no such care.
    const juce::Image::BitmapData data (bright, juce::Image::BitmapData::readOnly);
    const auto black = *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (1, 0));
    EXPECT_EQ (black.getAlpha(), 0x4C) << "0.3 x 255 is 76.5, rounded to the even 76";
    EXPECT_EQ (black.getRed(), (0x11 * 0x4C + 127) / 256);
    EXPECT_EQ (black.getBlue(), (0x20 * 0x4C + 127) / 256);

    // White: t and u are 1, so E4 EB F1 goes towards 9A A8 B5 by 0.58 (185.08, 196.14, 206.2),
    // then towards 2F 3D 49 by 0.66: 93.95, 106.95 and 118.29, that is 5E 6B 76.
    EXPECT_EQ (bright.getPixelAt (2, 0).getARGB(), 0xFF5E6B76u);
}

TEST_F (ThemeTest, skinImagesAreDecodedWithTheirSizes)
{
    const auto& skins = Theme::getSkinImages();
    for (const auto* image : { &skins.knobFaceDark, &skins.knobFaceBright, &skins.knobFillMask, &skins.knobFillTinted, &skins.knobHandle })
    {
        EXPECT_EQ (image->getWidth(), 128);
        EXPECT_EQ (image->getHeight(), 128);
    }
    for (const auto* image : { &skins.buttonDefault, &skins.buttonHover, &skins.buttonPressed, &skins.buttonSelected,
                               &skins.buttonDisabled, &skins.buttonFocus })
    {
        EXPECT_EQ (image->getWidth(), 320);
        EXPECT_EQ (image->getHeight(), 64);
    }
    EXPECT_TRUE (skins.knobFaceBright.hasAlphaChannel());

    juce::Image mask (juce::Image::SingleChannel, 2, 1, true);
    // A single-channel image stores just the alpha, so the white is lost and 0x80 is kept. The
    // tint is opaque, so the mask's alpha has to come through unchanged.
    mask.setPixelAt (1, 0, juce::Colour (0x80FFFFFF));
    const auto tinted = Theme::makeTintedMask (mask, juce::Colour (0xFFFF941F));
    EXPECT_EQ (tinted.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (tinted.getPixelAt (1, 0).getAlpha(), 0x80);
}

} // namespace
} // namespace uitest
