/*
 * Paints a gear button from three drawings, picked by the mouse state, over a shared button
 * background and beneath a focus outline. The drawings are loaded once in the constructor; the
 * colours around them are left to the painting helpers.
 */
#include "SettingsIconButton.h"

#include "ui/IconButtonPainting.h"
#include "ui/KeyboardClick.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

#include <PelorinThemeBinaryData.h>

namespace Karvo::Pelorin
{
namespace Data = PelorinThemeBinaryData;

SettingsIconButton::SettingsIconButton()
    : juce::Button ("Audio Settings"),
      normal (makeThemeDrawable (Data::settings_gear_normal_svg, Data::settings_gear_normal_svgSize)),
      over (makeThemeDrawable (Data::settings_gear_over_svg, Data::settings_gear_over_svgSize)),
      click (makeThemeDrawable (Data::settings_gear_click_svg, Data::settings_gear_click_svgSize))
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SettingsIconButton::~SettingsIconButton() = default;

bool SettingsIconButton::keyPressed (const juce::KeyPress& key)
{
    // Replaces Button's own Return handling, so the helper alone decides whether the key clicks.
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

const juce::Drawable* SettingsIconButton::chooseDrawable (bool highlighted, bool down) const
{
    // A missing pressed drawing falls through to the hover test, so a press without hover then
    // shows the normal one. The result is null if that is missing too.
    if (down && click != nullptr)
        return click.get();
    if (highlighted && over != nullptr)
        return over.get();
    return normal.get();
}

void SettingsIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A disabled button keeps the normal state's colours whatever the mouse does.
    const bool enabled = isEnabled();
    // Takes 2 pixels off all four sides, so 28 by 28 becomes 24 by 24; below 4 pixels the size
    // stops at zero.
    const juce::Rectangle<float> size (juce::jmax ((float) getWidth() - 4.0f, 0.0f), juce::jmax ((float) getHeight() - 4.0f, 0.0f));
    drawIconButtonBackground (g, enabled && highlighted, enabled && down, false, size);
    drawIconDrawable (g, chooseDrawable (enabled && highlighted, enabled && down), enabled, size, 5.4f);
    Theme::paintFocusOutline (g, { 2.0f, 2.0f, size.getWidth(), size.getHeight() }, 6.0f, hasKeyboardFocus (true));
}

} // namespace Karvo::Pelorin
