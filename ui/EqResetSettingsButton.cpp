#include "EqResetSettingsButton.h"

#include "ui/KeyboardClick.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

#include <PelorinThemeBinaryData.h>

namespace Karvo::Pelorin
{

EqResetSettingsButton::EqResetSettingsButton() : juce::Button ("Reset EQ behavior")
{
    setTooltip ("Reset EQ behavior");
    setClickingTogglesState (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    reloadIcon();
}

EqResetSettingsButton::~EqResetSettingsButton() = default;

void EqResetSettingsButton::reloadIcon()
{
    icon = makeThemeDrawable (PelorinThemeBinaryData::tone_eq_reset_settings_svg, PelorinThemeBinaryData::tone_eq_reset_settings_svgSize);
    repaint();
}

juce::Rectangle<float> EqResetSettingsButton::getIconArea (int width, int height)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax ((float) width - 1.0f, 0.0f), juce::jmax ((float) height - 1.0f, 0.0f));
    if (width >= 40 && height >= 40)
        return juce::Rectangle<float> (18.0f, 18.0f).withCentre (r.getCentre());
    return { r.getX() + 2.0f, r.getY() + 2.0f, juce::jmax (r.getWidth() - 4.0f, 0.0f), juce::jmax (r.getHeight() - 4.0f, 0.0f) };
}

bool EqResetSettingsButton::keyPressed (const juce::KeyPress& key)
{
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

void EqResetSettingsButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
    const bool on = getToggleState();
    const bool active = highlighted || down || on;

    if (active)
    {
        auto fill = Theme::field.get();
        if (down)
            fill = fill.brighter (0.08f);
        g.setColour (fill.withAlpha ((juce::uint8) (on ? 0xC2 : 0x94)));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (Theme::accent.get().withAlpha ((juce::uint8) (on ? 0xD6 : 0x9E)));
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
    }

    if (icon != nullptr)
    {
        const auto colour = active ? Theme::pick (0xF5FF941F, 0xF5C86400) : Theme::pick (0xD1918A7A, 0xD16F7B8A);
        recolouredCopy (*icon, { { 0xFFE3E3E3, colour }, { 0xFF000000, colour } })
            ->drawWithin (g, getIconArea (getWidth(), getHeight()),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, isEnabled() ? 1.0f : 0.38f);
    }

    Theme::paintFocusOutline (g, r, 4.0f, hasKeyboardFocus (true));
}

} // namespace Karvo::Pelorin
