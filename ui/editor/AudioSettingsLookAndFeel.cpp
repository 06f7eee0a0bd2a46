/*
 * Gives the controls their colours and shapes in two steps. applyTheme stores a palette in the
 * look's own colour table, and the draw methods later ask the control for a colour by id, so a
 * colour set on a single control wins over the palette. The level meter gets no component and
 * reads the table directly. Storing colours repaints nothing, so whoever switches the theme has to
 * repaint the controls afterwards.
 */
#include "AudioSettingsLookAndFeel.h"

#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{
namespace
{

// Takes the theme as an argument instead of reading the global flag, so that applyTheme yields one
// consistent palette for whichever theme it is asked for.
juce::Colour pick (bool dark, juce::uint32 darkColour, juce::uint32 brightColour)
{
    return juce::Colour (dark ? darkColour : brightColour);
}

} // namespace

AudioSettingsLookAndFeel::AudioSettingsLookAndFeel()
{
    // The flag is read once here; a later theme change reaches this look only through another
    // applyTheme call.
    applyTheme (darkAppearanceActive);
}

void AudioSettingsLookAndFeel::applyTheme (bool dark)
{
    const auto text = pick (dark, Theme::text.dark, Theme::text.bright);
    const auto accent = pick (dark, Theme::accent.dark, Theme::accent.bright);
    const auto field = pick (dark, 0xFF0B0E0E, 0xFFFFFFFF);
    const auto outline = pick (dark, Theme::idleOutline.dark, Theme::idleOutline.bright);

    setColour (juce::PopupMenu::backgroundColourId, pick (dark, 0xFF161A18, 0xFFFFFFFF));
    setColour (juce::PopupMenu::textColourId, text);
    // The highlight is a 22% tint of the accent, faint enough for the row to keep the ordinary
    // text colour.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (0.22f));
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    // JUCE paints a box's text for "nothing chosen" in this colour of the look itself (not
    // the box's) at half strength: the theme's text at half reads as its placeholders do.
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::arrowColourId, pick (dark, Theme::mutedText.dark, Theme::mutedText.bright));
    setColour (juce::ComboBox::focusedOutlineColourId, accent);
    setColour (juce::ListBox::outlineColourId, outline);
    setColour (juce::ListBox::textColourId, text);
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::TextButton::textColourOnId, pick (dark, 0xFF06090A, 0xFFFFFFFF));
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, accent);
    setColour (juce::ScrollBar::thumbColourId, outline);
    setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    setColour (juce::ResizableWindow::backgroundColourId, field);
    setColour (juce::Label::textColourId, text);
}

void AudioSettingsLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                             juce::ComboBox& box)
{
    // Half a pixel in on each side, a one pixel stroke fills whole pixels and isn't clipped: at
    // width 100 it is centred on 0.5 and 99.5.
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (0.5f);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (area, 5.0f);
    // The accent outline needs keyboard navigation as well as focus, so a box focused by a mouse
    // click keeps its plain outline.
    g.setColour (box.hasKeyboardFocus (true) && keyboardNavigationActive ? box.findColour (juce::ComboBox::focusedOutlineColourId)
                                                                         : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (area, 5.0f, 1.0f);

    // A small chevron at the right end.
    const float cx = (float) width - 14.0f, cy = (float) height * 0.5f;
    juce::Path chevron;
    // For a box 170 by 30 the centre is (156, 15), and the stroke runs (152, 13), (156, 17.5),
    // (160, 13).
    chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
    chevron.lineTo (cx, cy + 2.5f);
    chevron.lineTo (cx + 4.0f, cy - 2.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.4f));
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void AudioSettingsLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text must end before the chevron drawn by drawComboBox: at width 170 the label spans 4
    // to 146 and the chevron starts at 152. Below 28 pixels the width stays at zero instead of
    // going negative.
    label.setBounds (4, 1, juce::jmax (0, box.getWidth() - 28), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void AudioSettingsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                                     bool highlighted, bool down)
{
    const auto area = button.getLocalBounds().toFloat().reduced (0.5f);
    // A button that is toggled on ignores the background passed in and starts from the accent.
    auto fill = button.getToggleState() ? button.findColour (juce::TextButton::buttonOnColourId) : background;

    // Pressed wins over hovered. contrasting shifts the fill towards black or white, whichever
    // stands out, so one amount serves both themes.
    if (down)
        fill = fill.contrasting (0.12f);
    else if (highlighted)
        fill = fill.contrasting (0.06f);

    g.setColour (fill.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (area, 5.0f, 1.0f);
    Theme::paintFocusOutline (g, area, 5.0f, button.hasKeyboardFocus (true));
}

void AudioSettingsLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                            bool ticked, bool enabled, bool, bool)
{
    // The one pixel inset leaves room for the outer half (0.6) of the 1.2 stroke.
    const juce::Rectangle<float> box (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f);
    const auto accent = component.findColour (juce::ToggleButton::tickColourId);
    g.setColour (ticked ? accent : component.findColour (juce::ListBox::outlineColourId));
    g.drawRoundedRectangle (box, 3.0f, 1.2f);

    if (ticked)
    {
        juce::Path tick;
        // The points are fractions of the box, so the tick scales with it: a 22 by 22 area at the
        // origin gives (5.4, 11), (9.6, 16), (17, 6).
        tick.startNewSubPath (box.getX() + box.getWidth() * 0.22f, box.getCentreY());
        tick.lineTo (box.getX() + box.getWidth() * 0.43f, box.getBottom() - box.getHeight() * 0.25f);
        tick.lineTo (box.getRight() - box.getWidth() * 0.2f, box.getY() + box.getHeight() * 0.25f);
        g.setColour (accent.withMultipliedAlpha (enabled ? 1.0f : 0.5f));
        g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void AudioSettingsLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    // Taking 30% off the top and bottom leaves a bar 40% as tall as the area, such as 8 pixels of
    // 20.
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (0.5f, (float) height * 0.3f);
    g.setColour (findColour (juce::ListBox::outlineColourId).withAlpha (0.5f));
    g.fillRoundedRectangle (area, 2.0f);
    // JUCE hands a level already shaped for display; a quarter power spreads the quiet end.
    const float shown = juce::jlimit (0.0f, 1.0f, std::pow (level, 0.25f));
    g.setColour (findColour (juce::ToggleButton::tickColourId));
    // A level of 0.0625 fills half the bar; the limit above keeps levels over 1 inside the track.
    g.fillRoundedRectangle (area.withWidth (area.getWidth() * shown), 2.0f);
}

juce::Font AudioSettingsLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Theme::makeFont (3, juce::Font::plain);
}

// Ignores the button's height, so tall and short buttons carry text of the same size as the combo
// boxes.
juce::Font AudioSettingsLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return Theme::makeFont (3, juce::Font::plain);
}

} // namespace Karvo::Pelorin
