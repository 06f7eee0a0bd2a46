/*
 * Draws a button as one of two icons, picked by a hover flag that the mouse handlers set and
 * painting reads. Whatever changes the picture asks for a repaint, and the subclasses supply only
 * their icon pair and tooltip.
 */
#include "presets/PresetIconButton.h"

#include "presets/PresetIcons.h"
#include "ui/KeyboardClick.h"
#include "ui/Theme.h"

namespace BrixPresetMenu
{

PresetIconButton::PresetIconButton (std::unique_ptr<juce::Drawable> normal, std::unique_ptr<juce::Drawable> hover)
    : normalIcon (std::move (normal)),
      hoverIcon (std::move (hover))
{
}

PresetIconButton::~PresetIconButton() = default;

void PresetIconButton::setIconPadding (float padding)
{
    iconPadding = padding;
    repaint();
}

void PresetIconButton::mouseEnter (const juce::MouseEvent& event)
{
    hovered = true;
    juce::ToggleButton::mouseEnter (event);
    repaint();
}

void PresetIconButton::mouseExit (const juce::MouseEvent& event)
{
    hovered = false;
    juce::ToggleButton::mouseExit (event);
    repaint();
}

bool PresetIconButton::keyPressed (const juce::KeyPress& key)
{
    return Karvo::Pelorin::clickOnReturnDuringKeyboardNavigation (*this, key);
}

void PresetIconButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // At a height of 40 and a padding of 0.23 the inset is 9.2 on each side; a negative padding
    // counts as none.
    const float inset = juce::jmax (0.0f, bounds.getHeight() * iconPadding);
    // Each inset stops at half the side it shortens, so a narrow button ends with an empty area,
    // for which drawCentred draws nothing.
    auto area = bounds.reduced (juce::jmin (inset, bounds.getWidth() * 0.5f), juce::jmin (inset, bounds.getHeight() * 0.5f));
    PresetIcons::drawCentred (g, hovered ? hoverIcon.get() : normalIcon.get(), area);
    Karvo::Pelorin::Theme::paintFocusOutline (g, bounds.reduced (1.0f), 5.0f, hasKeyboardFocus (true));
}

SavePresetButton::SavePresetButton()
    : PresetIconButton (PresetIcons::save (false), PresetIcons::save (true))
{
    setTooltip ("Save");
}

ManagePresetsButton::ManagePresetsButton()
    : PresetIconButton (PresetIcons::manage (false), PresetIcons::manage (true))
{
    setTooltip ("Manage Presets");
}

} // namespace BrixPresetMenu
