#include "EqResetOptionButton.h"

#include "ui/KeyboardClick.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

EqResetOptionButton::EqResetOptionButton (const juce::String& text) : juce::Button (text)
{
    setButtonText (text);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

EqResetOptionButton::~EqResetOptionButton() = default;

void EqResetOptionButton::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

bool EqResetOptionButton::keyPressed (const juce::KeyPress& key)
{
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

void EqResetOptionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int w = getWidth(), h = getHeight();
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax ((float) w - 1.0f, 0.0f), juce::jmax ((float) h - 1.0f, 0.0f));
    const bool active = highlighted || down || selected;

    const auto field = Theme::field.get();
    g.setColour (active ? field.brighter (down ? 0.08f : 0.03f).withAlpha ((juce::uint8) 0xFF) : field.withAlpha ((juce::uint8) 0xB8));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour ((selected ? Theme::accent.get() : Theme::idleOutline.get()).withAlpha ((juce::uint8) (active ? 0xD1 : 0x70)));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    const int s = juce::jmin (juce::jmax (w - 16, 0), 16);
    const juce::Rectangle<float> box ((float) (8 + (s - 13) / 2), (float) ((h - 13) / 2), 13.0f, 13.0f);
    g.setColour (selected ? Theme::accent.get().withAlpha ((juce::uint8) 0xEB) : Theme::pick (0x6B06090A, 0x6BE3E8F0));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour ((selected ? Theme::accent.get() : Theme::idleOutline.get()).withAlpha ((juce::uint8) 0xDB));
    g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);

    if (selected)
    {
        const auto centre = box.getPosition() + juce::Point<float> (6.5f, 6.5f);
        juce::Path tick;
        tick.startNewSubPath (centre + juce::Point<float> (-3.7f, -0.2f));
        tick.lineTo (centre + juce::Point<float> (-1.0f, 2.7f));
        tick.lineTo (centre + juce::Point<float> (4.2f, -3.0f));
        g.setColour (Theme::pick (0xF006090A, 0xF0E3E8F0));
        g.strokePath (tick, juce::PathStrokeType (1.45f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const int gap = juce::jmin (juce::jmax (w - 16, 0) - s, 5);
    g.setColour (Theme::pick (0xE0FFF5E8, 0xE0182331));
    g.setFont (Theme::makeFont (0, juce::Font::bold));
    g.drawFittedText (getButtonText(), { 8 + s + gap, 0, juce::jmax (w - 16, 0) - s - gap, h }, juce::Justification::centredLeft, 1);

    Theme::paintFocusOutline (g, r, 4.0f, hasKeyboardFocus (true));
}

} // namespace Karvo::Pelorin
