#include "BrowserExpansionButton.h"

#include "ui/KeyboardClick.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

BrowserExpansionButton::BrowserExpansionButton() : juce::Button ("Browser")
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

BrowserExpansionButton::~BrowserExpansionButton() = default;

void BrowserExpansionButton::setExpanded (bool shouldBeExpanded)
{
    if (expanded == shouldBeExpanded)
        return;
    expanded = shouldBeExpanded;
    repaint();
}

bool BrowserExpansionButton::keyPressed (const juce::KeyPress& key)
{
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

void BrowserExpansionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const juce::Rectangle<float> frame (0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f));

    if (highlighted || down)
    {
        g.setColour (Theme::raisedField.get().withAlpha ((juce::uint8) (down ? 0xBD : 0x85)));
        g.fillRoundedRectangle (frame, 5.0f);
    }

    g.setColour (Theme::mutedText.get().withAlpha ((juce::uint8) (highlighted ? 0xFA : 0xC7)));
    g.setFont (Theme::makeFont (1, juce::Font::bold));
    g.drawFittedText ("BROWSER", { 0, 0, getWidth(), juce::jmin (getHeight(), 16) }, juce::Justification::centred, 1);

    // The chevron's area: below the caption, less 28 at the sides and 5 at top and bottom.
    const auto b = juce::jmax (width - 56.0f, 0.0f);
    const auto a = juce::jmax (juce::jmax (height - 15.0f, 0.0f) - 10.0f, 0.0f);
    const auto cx = 28.0f + b / 2.0f, cy = 20.0f + a / 2.0f;
    const auto hw = juce::jmin (0.44f * b, 13.0f), hh = juce::jmin (0.4f * a, 4.6f);
    juce::Path chevron;
    if (expanded)
    {
        chevron.startNewSubPath (cx - hw, cy + hh);
        chevron.lineTo (cx, cy - hh);
        chevron.lineTo (cx + hw, cy + hh);
    }
    else
    {
        chevron.startNewSubPath (cx - hw, cy - hh);
        chevron.lineTo (cx, cy + hh);
        chevron.lineTo (cx + hw, cy - hh);
    }
    g.setColour (Theme::highlight.get().withAlpha ((juce::uint8) (down ? 0xFF : 0xDB)));
    g.strokePath (chevron, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    Theme::paintFocusOutline (g, frame, 5.0f, hasKeyboardFocus (true));
}

} // namespace Karvo::Pelorin
