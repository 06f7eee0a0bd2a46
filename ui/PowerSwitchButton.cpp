/*
 * Paints a bypass switch in one of two styles, choosing artwork from the toggle state, the mouse
 * flags and the active theme. The image style takes a ready picture for each combination and
 * scales it down to fit. The module style shows an accent-tinted copy of the normal drawing while
 * its module is on, and the theme's own drawings while it is bypassed. That tinted copy is a
 * cache: a new accent colour drops it, a theme change makes it stale, and the next choice of
 * drawing rebuilds it. The theme is read at the time of painting, so a theme change needs a
 * repaint but no reloading.
 */
#include "PowerSwitchButton.h"

#include "ui/KeyboardClick.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

#include <PelorinThemeBinaryData.h>

namespace Karvo::Pelorin
{
namespace
{
namespace Data = PelorinThemeBinaryData;

juce::Image image (const char* data, int size)
{
    // ImageCache shares the decoded picture between switches that ask for the same data. Data that
    // cannot be decoded gives an invalid image, which paintButton checks for.
    return juce::ImageCache::getFromMemory (data, size);
}

// Relies on the Artwork order: three "on" entries, then three "off" entries, both as normal, over,
// click. A press outranks a hover, so a bypassed switch that is hovered and pressed gives 3 + 2 =
// 5.
int artworkIndex (bool bypassed, bool highlighted, bool down)
{
    const int base = bypassed ? PowerSwitchButton::offNormal : PowerSwitchButton::onNormal;
    return base + (down ? 2 : highlighted ? 1 : 0);
}

} // namespace

PowerSwitchButton::PowerSwitchButton (Style s)
    : juce::Button ("Power"),
      style (s),
      darkImages { image (Data::power_switch_dark_on_normal_png, Data::power_switch_dark_on_normal_pngSize),
                   image (Data::power_switch_dark_on_over_png, Data::power_switch_dark_on_over_pngSize),
                   image (Data::power_switch_dark_on_click_png, Data::power_switch_dark_on_click_pngSize),
                   image (Data::power_switch_dark_off_normal_png, Data::power_switch_dark_off_normal_pngSize),
                   image (Data::power_switch_dark_off_over_png, Data::power_switch_dark_off_over_pngSize),
                   image (Data::power_switch_dark_off_click_png, Data::power_switch_dark_off_click_pngSize) },
      brightImages { image (Data::power_switch_bright_on_normal_png, Data::power_switch_bright_on_normal_pngSize),
                     image (Data::power_switch_bright_on_over_png, Data::power_switch_bright_on_over_pngSize),
                     image (Data::power_switch_bright_on_click_png, Data::power_switch_bright_on_click_pngSize),
                     image (Data::power_switch_bright_off_normal_png, Data::power_switch_bright_off_normal_pngSize),
                     image (Data::power_switch_bright_off_over_png, Data::power_switch_bright_off_over_pngSize),
                     image (Data::power_switch_bright_off_click_png, Data::power_switch_bright_off_click_pngSize) }
{
    // The entries must follow the Artwork order, as in the image arrays above, because
    // artworkIndex is used for both kinds.
    darkDrawables = { makeThemeDrawable (Data::module_power_dark_on_normal_svg, Data::module_power_dark_on_normal_svgSize),
                      makeThemeDrawable (Data::module_power_dark_on_over_svg, Data::module_power_dark_on_over_svgSize),
                      makeThemeDrawable (Data::module_power_dark_on_click_svg, Data::module_power_dark_on_click_svgSize),
                      makeThemeDrawable (Data::module_power_dark_off_normal_svg, Data::module_power_dark_off_normal_svgSize),
                      makeThemeDrawable (Data::module_power_dark_off_over_svg, Data::module_power_dark_off_over_svgSize),
                      makeThemeDrawable (Data::module_power_dark_off_click_svg, Data::module_power_dark_off_click_svgSize) };
    lightDrawables = { makeThemeDrawable (Data::module_power_light_on_normal_svg, Data::module_power_light_on_normal_svgSize),
                       makeThemeDrawable (Data::module_power_light_on_over_svg, Data::module_power_light_on_over_svgSize),
                       makeThemeDrawable (Data::module_power_light_on_click_svg, Data::module_power_light_on_click_svgSize),
                       makeThemeDrawable (Data::module_power_light_off_normal_svg, Data::module_power_light_off_normal_svgSize),
                       makeThemeDrawable (Data::module_power_light_off_over_svg, Data::module_power_light_off_over_svgSize),
                       makeThemeDrawable (Data::module_power_light_off_click_svg, Data::module_power_light_off_click_svgSize) };

    // A click flips the toggle state by itself, so no click handler is needed here to change the
    // bypass.
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    // Keeps the small icon above sibling components that are later brought to the front and would
    // otherwise cover it.
    if (style == Style::moduleIcon)
        setAlwaysOnTop (true);
}

PowerSwitchButton::~PowerSwitchButton() = default;

void PowerSwitchButton::setAccentColour (juce::Colour colour)
{
    // Colour equality alone is not enough to stop here: the cached icon must also exist and belong
    // to the current theme. After a theme change the same colour therefore still drops the icon
    // and asks for a repaint.
    if (colour == accentColour && tintedIcon != nullptr && tintedIconIsBright == ! darkAppearanceActive)
        return;
    accentColour = colour;
    tintedIcon.reset();
    repaint();
}

// The full rectangle takes the mouse, including transparent parts of the artwork; a switch without
// width or height takes nothing.
bool PowerSwitchButton::hitTest (int x, int y)
{
    return x >= 0 && x < getWidth() && y >= 0 && y < getHeight();
}

bool PowerSwitchButton::keyPressed (const juce::KeyPress& key)
{
    // Button's own handler, which clicks on Return, is not called, so the shared helper alone
    // decides what a key does.
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

// Returns a reference into this switch's arrays, so it must not be kept longer than the switch.
const juce::Image& PowerSwitchButton::chooseImage (bool highlighted, bool down) const
{
    const auto& images = darkAppearanceActive ? darkImages : brightImages;
    return images[(size_t) artworkIndex (getToggleState(), highlighted, down)];
}

// Makes the cached icon match the current theme and does nothing when it already does. The accent
// colour is not compared here, so whoever changes it has to reset tintedIcon, as setAccentColour
// does.
void PowerSwitchButton::updateTintedIcon()
{
    const bool bright = ! darkAppearanceActive;
    if (tintedIcon != nullptr && tintedIconIsBright == bright)
        return;

    tintedIconIsBright = bright;
    const auto& source = bright ? lightDrawables[onNormal] : darkDrawables[onNormal];
    // Without a source drawing the old theme's icon must go too; chooseDrawable then returns null
    // and the module style paints nothing.
    if (source == nullptr)
    {
        tintedIcon.reset();
        return;
    }
    // The two themes' drawings use different fills, so each branch has its own list, and the
    // listed fills become the accent colour. The copy leaves the source drawing intact for the
    // next tint.
    if (bright)
        tintedIcon = recolouredCopy (*source, { { 0xFF1F262D, accentColour }, { 0xFF05080A, accentColour }, { 0xFFC86400, accentColour } });
    else
        tintedIcon = recolouredCopy (*source, { { 0xFFF0E2C6, accentColour }, { 0xFFFFFFFF, accentColour }, { 0xFFFF941F, accentColour } });
}

// While the module is on, the mouse flags make no difference: the same tinted icon serves normal,
// hover and press. While it is bypassed, the index falls in 3 to 5. The result may be null, and
// the call may build the icon, which is why it is not const.
const juce::Drawable* PowerSwitchButton::chooseDrawable (bool highlighted, bool down)
{
    if (! getToggleState())
    {
        updateTintedIcon();
        return tintedIcon.get();
    }
    const auto& drawables = darkAppearanceActive ? darkDrawables : lightDrawables;
    return drawables[(size_t) artworkIndex (true, highlighted, down)].get();
}

// Bypassed icons are faded to half and brighten under the mouse; an icon that is on stays at full
// strength.
float PowerSwitchButton::getIconOpacity (bool highlighted, bool down) const
{
    if (! getToggleState())
        return 1.0f;
    return highlighted || down ? 0.72f : 0.5f;
}

void PowerSwitchButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();

    if (style == Style::switchImage)
    {
        const auto& chosen = chooseImage (highlighted, down);
        if (! chosen.isValid())
            return;

        g.setOpacity (enabled ? 1.0f : 0.45f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const auto iw = (float) chosen.getWidth(), ih = (float) chosen.getHeight();
        // The cap of 1 means artwork is shrunk but not enlarged. A 120 by 60 image in a 60 by 60
        // button gets scale 0.5 and is drawn 60 by 30, moved down by 15 to centre it.
        const auto scale = juce::jmin (1.0f, (float) getWidth() / iw, (float) getHeight() / ih);
        g.drawImageTransformed (chosen, juce::AffineTransform::scale (scale).translated (((float) getWidth() - iw * scale) / 2.0f,
                                                                                        ((float) getHeight() - ih * scale) / 2.0f));
        // Ends the disabled dimming so that it does not carry over to later drawing in this
        // context.
        g.setOpacity (1.0f);
        Theme::paintFocusOutline (g, { 3.0f, 3.0f, juce::jmax ((float) getWidth() - 6.0f, 0.0f), juce::jmax ((float) getHeight() - 6.0f, 0.0f) },
                                  8.0f, hasKeyboardFocus (true));
        return;
    }

    const auto opacity = getIconOpacity (highlighted, down);
    const auto* drawable = chooseDrawable (highlighted, down);
    if (drawable == nullptr)
        return;

    // A drawing keeps its own fills, so the disabled dimming is folded into its opacity.
    const auto contextOpacity = enabled ? 1.0f : 0.42f;
    // The two factors multiply: a disabled, bypassed icon without the mouse over it is drawn at
    // 0.42 * 0.5 = 0.21. The margin of 5 pixels leaves room for the focus outline, and the limits
    // at zero keep a tiny button from giving a negative size.
    drawable->drawWithin (g, { 5.0f, 5.0f, juce::jmax ((float) getWidth() - 10.0f, 0.0f), juce::jmax ((float) getHeight() - 10.0f, 0.0f) },
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, contextOpacity * opacity);
    Theme::paintFocusOutline (g, { 2.5f, 2.5f, juce::jmax ((float) getWidth() - 5.0f, 0.0f), juce::jmax ((float) getHeight() - 5.0f, 0.0f) },
                              5.0f, hasKeyboardFocus (true));
}

} // namespace Karvo::Pelorin
