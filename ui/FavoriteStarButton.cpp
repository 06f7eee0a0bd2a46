#include "FavoriteStarButton.h"

#include "ui/KeyboardClick.h"
#include "ui/Theme.h"

#include <cmath>

namespace Karvo::Pelorin
{

FavoriteStarButton::FavoriteStarButton()
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

FavoriteStarButton::~FavoriteStarButton() = default;

void FavoriteStarButton::setInteractive (bool shouldBeInteractive)
{
    if (interactive == shouldBeInteractive)
        return;
    interactive = shouldBeInteractive;
    setWantsKeyboardFocus (interactive);
    setMouseCursor (interactive ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

bool FavoriteStarButton::keyPressed (const juce::KeyPress& key)
{
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

juce::Path FavoriteStarButton::makeStar (float width, float height)
{
    const auto aw = juce::jmax (width - 6.0f, 0.0f), ah = juce::jmax (height - 6.0f, 0.0f);
    const juce::Point<float> centre (aw / 2.0f + 3.0f, ah / 2.0f + 3.0f);
    const auto outer = juce::jmin (aw, ah) / 2.0f, inner = 0.46f * outer;
    juce::Path star;
    for (int i = 0; i < 10; ++i)
    {
        const auto angle = juce::degreesToRadians (-90.0f + 36.0f * (float) i);
        const auto radius = i % 2 == 0 ? outer : inner;
        const juce::Point<float> point (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));
        if (i == 0)
            star.startNewSubPath (point);
        else
            star.lineTo (point);
    }
    star.closeSubPath();
    return star;
}

juce::Colour FavoriteStarButton::getOutlineColour() const
{
    if (getToggleState())
        return Theme::accent.get().brighter (0.28f);
    const int alpha = interactive ? 0xB8 : juce::jmin (255, juce::roundToInt (0xB8 * 0.46f));
    return Theme::mutedText.get().withAlpha ((juce::uint8) alpha);
}

void FavoriteStarButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const bool on = getToggleState();

    if (interactive && (highlighted || down))
    {
        g.setColour (Theme::window.get().withAlpha ((juce::uint8) (down ? 0xB8 : 0x85)));
        g.fillEllipse (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
    }

    const auto star = makeStar (w, h);
    if (on)
    {
        g.setColour (Theme::accent.get());
        g.fillPath (star);
    }
    g.setColour (getOutlineColour());
    g.strokePath (star, juce::PathStrokeType (on ? 1.1f : 1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    Theme::paintFocusOutline (g, { 1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }, 5.0f, hasKeyboardFocus (true));
}

} // namespace Karvo::Pelorin
