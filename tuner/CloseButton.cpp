/*
 * Paints an X in the colours of the light or dark palette; setLightAppearance() picks the variant
 * that the next paint uses.
 */
#include "CloseButton.h"

#include "tuner/Palette.h"
#include "ui/FontOptions.h"

namespace Karvo::Tuner
{

CloseButton::CloseButton() : juce::Button ("Close")
{
    setTooltip ("Close");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

CloseButton::~CloseButton() = default;

void CloseButton::setLightAppearance (bool light)
{
    if (lightAppearance == light)
        return;
    lightAppearance = light;
    repaint();
}

void CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto palette = makePalette (lightAppearance);
    // Hovering or pressing picks the stronger text colour, and only pressing makes it fully
    // opaque.
    g.setColour (palette[highlighted || down ? textColour : mutedTextColour].withAlpha ((juce::uint8) (down ? 255 : 235)));
    g.setFont (Pelorin::FontOptions (getHeight() >= 40 ? 18.0f : 14.0f, juce::Font::bold).toFont());
    g.drawFittedText ("X", getLocalBounds(), juce::Justification::centred, 1);
}

} // namespace Karvo::Tuner
