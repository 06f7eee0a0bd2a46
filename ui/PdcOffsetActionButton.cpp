/*
 * Paints a compact text button whose fill shows the press and whose outline shows the hover, and
 * leaves Return to the shared keyboard click helper.
 */
#include "PdcOffsetActionButton.h"

#include "ui/KeyboardClick.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

PdcOffsetActionButton::PdcOffsetActionButton (const juce::String& componentName) : juce::Button (componentName)
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

PdcOffsetActionButton::~PdcOffsetActionButton() = default;

bool PdcOffsetActionButton::keyPressed (const juce::KeyPress& key)
{
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

void PdcOffsetActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The half-pixel inset centres the one-pixel outline on whole pixels, and the lower limit of 0
    // keeps a tiny button from getting a negative size.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    auto fill = Theme::field.get();
    if (down)
        fill = fill.brighter (0.08f);
    // Full opacity is forced after brightening, so nothing behind the button shows through,
    // whatever alpha the theme colour has.
    g.setColour (fill.withAlpha ((juce::uint8) 0xFF));
    g.fillRoundedRectangle (r, 4.0f);

    g.setColour (highlighted ? Theme::accent.get().withAlpha ((juce::uint8) 0xD1) : Theme::pick (0x7A4E5149, 0x7A7D8B9B));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    g.setColour (Theme::text.get().withAlpha ((juce::uint8) (isEnabled() ? 0xE0 : 0x5C)));
    g.setFont (Theme::makeFont (0, juce::Font::bold));
    // Five pixels stay free on each side: a button 54 wide has 44 for its text.
    g.drawFittedText (getButtonText(), { 5, 0, juce::jmax (getWidth() - 10, 0), getHeight() }, juce::Justification::centred, 1);

    Theme::paintFocusOutline (g, r, 4.0f, hasKeyboardFocus (true));
}

} // namespace Karvo::Pelorin
