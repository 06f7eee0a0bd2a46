/*
 * Records which half the mouse chose, turns a click into the new toggle state, and paints a
 * rounded track with a thumb on the selected half. The mouse handlers note the half before they
 * pass the event to juce::Button, because the base class calls clicked from inside its own
 * handling and clicked reads that note. The note counts from the press to the end of the release,
 * so a click that comes without a press takes the flipping path. Painting works from the toggle
 * state alone.
 */
#include "LiteModeButton.h"

#include "ui/FontOptions.h"
#include "ui/KeyboardClick.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

LiteModeButton::LiteModeButton() : juce::ToggleButton ("Model Size")
{
    setName ("Model Size");
    // With automatic toggling on, JUCE would flip the state before clicked runs, and the keyboard
    // path there would flip it straight back.
    setClickingTogglesState (false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

LiteModeButton::~LiteModeButton() = default;

void LiteModeButton::mouseDown (const juce::MouseEvent& event)
{
    segmentPending = true;
    // The middle belongs to the right half: at width 100, x = 49.9 gives Lite and x = 50 gives
    // Full.
    pressedFullHalf = event.position.x >= (float) getWidth() * 0.5f;
    juce::Button::mouseDown (event);
}

void LiteModeButton::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    // A release inside the button overrides the press, so pressing on Lite and sliding to Full
    // selects Full. A release outside leaves the half from the press in place.
    if (position.x >= 0 && position.x < getWidth() && position.y >= 0 && position.y < getHeight())
    {
        segmentPending = true;
        pressedFullHalf = event.position.x >= (float) getWidth() * 0.5f;
    }
    juce::Button::mouseUp (event);
    // Cleared only after the base call, since clicked runs within it; cleared earlier, a mouse
    // click would flip the state whichever half it hit.
    segmentPending = false;
}

bool LiteModeButton::keyPressed (const juce::KeyPress& key)
{
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

void LiteModeButton::clicked (const juce::ModifierKeys&)
{
    // Clicking the half that is already selected leaves the state as it is, while a keyboard click
    // changes it.
    setToggleState (segmentPending ? pressedFullHalf : ! getToggleState(), juce::dontSendNotification);
}

void LiteModeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // One pixel less than the component, because the track is drawn from 0.5: a width of 101 gives
    // w = 100 and a track from 0.5 to 100.5.
    const auto w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto halfW = w / 2.0f, radius = h / 2.0f;
    const bool on = getToggleState();
    const bool enabled = isEnabled();

    auto track = Theme::pick (0xFF06090A, 0xFFEBEEF3);
    if (down)
        track = track.brighter (darkAppearanceActive ? 0.07f : 0.02f);
    g.setColour (track.withAlpha ((juce::uint8) (enabled ? 0xC7 : 0x52)));
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, radius);

    const float y0 = 1.5f, tH = juce::jmax (h - 2.0f, 0.0f);
    const float r = juce::jmin (tH / 2.0f, juce::jmax (h / 2.0f - 1.0f, 1.0f));
    const float tW = juce::jmax (halfW - 1.0f, 0.0f);
    juce::Path thumb;
    if (! on)
    {
        // Only the outer corners are rounded; the inner side is square and ends on the divider.
        // With w = 100 this thumb spans 1.5 to 50.5 and the other one 50.5 to 99.5.
        const float left = 1.5f, right = left + tW;
        thumb.startNewSubPath (left + r, y0);
        thumb.lineTo (right, y0);
        thumb.lineTo (right, y0 + tH);
        thumb.lineTo (left + r, y0 + tH);
        thumb.quadraticTo (left, y0 + tH, left, y0 + tH - r);
        thumb.lineTo (left, y0 + r);
        thumb.quadraticTo (left, y0, left + r, y0);
    }
    else
    {
        const float left = halfW + 0.5f, right = left + tW;
        thumb.startNewSubPath (left, y0);
        thumb.lineTo (right - r, y0);
        thumb.quadraticTo (right, y0, right, y0 + r);
        thumb.lineTo (right, y0 + tH - r);
        thumb.quadraticTo (right, y0 + tH, right - r, y0 + tH);
        thumb.lineTo (left, y0 + tH);
    }
    thumb.closeSubPath();
    g.setColour (Theme::accent.get().withAlpha ((juce::uint8) (! enabled ? 0x14 : highlighted ? 0x3D : 0x29)));
    g.fillPath (thumb);

    const auto outline = highlighted ? Theme::accent.get() : Theme::idleOutline.get();
    g.setColour (outline.withAlpha ((juce::uint8) (! enabled ? 0x2E : highlighted ? 0x8F : 0x57)));
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), radius, highlighted ? 0.9f : 0.7f);

    g.setColour (Theme::pick (0x3D4E5149, 0x527D8B9B));
    g.drawLine (halfW + 0.5f, 2.5f, halfW + 0.5f, h - 1.5f, 0.7f);

    auto nearest = [] (float v) { return juce::roundToInt (v); };
    const auto strong = Theme::text.get().withAlpha ((juce::uint8) (enabled ? 0xD1 : 0x5C));
    const auto weak = Theme::mutedText.get().withAlpha ((juce::uint8) (enabled ? 0x94 : 0x47));
    g.setFont (FontOptions (8.5f, juce::Font::bold).toFont());
    g.setColour (on ? weak : strong);
    g.drawFittedText ("Lite", { 2, 0, juce::jmax (nearest (halfW) - 4, 0), juce::jmax (nearest (h), 0) }, juce::Justification::centred, 1);
    g.setColour (on ? strong : weak);
    g.drawFittedText ("Full", { nearest (halfW + 0.5f) + 2, 0, juce::jmax (nearest (w - halfW) - 4, 0), juce::jmax (nearest (h), 0) },
                      juce::Justification::centred, 1);

    Theme::paintFocusOutline (g, { 0.5f, 0.5f, w, h }, radius, hasKeyboardFocus (true));
}

} // namespace Karvo::Pelorin
