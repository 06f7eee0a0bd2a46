/*
 * Paints the controls in layers from back to front, working from the component's current state, so
 * one shared instance can serve any number of components. Variants are chosen by component
 * properties, whose names are built once in ids(); the boolean ones are read through flag(). The
 * size arithmetic sits in static functions (getToggleLayout, getKnobGeometry, getButtonSkinCorner)
 * that the draw methods call before they paint. JUCE draws a text button with drawButtonBackground
 * and then drawButtonText, so both test the muted property and must agree on it.
 */
#include "AmpLookAndFeel.h"

#include "ui/AlertLookAndFeel.h"
#include "ui/NineSlice.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

#include <cmath>

namespace Karvo::Pelorin
{
namespace
{

// Kept as ready-made identifiers because building a juce::Identifier looks its text up in JUCE's
// string pool, which would otherwise happen several times in a paint. The texts must match what
// the controls set, or the variant is silently not drawn.
struct PropertyIds
{
    juce::Identifier browserMutedButton { "browserMutedButton" };
    juce::Identifier toggleLabelLeftAligned { "toggleLabelLeftAligned" };
    juce::Identifier bipolarKnob { "bipolarKnob" };
    juce::Identifier invertedKnobFill { "invertedKnobFill" };
    juce::Identifier knobFillColour { "knobFillColour" };
};

// The function-local static is built at the first call, not while the program loads, and the
// reference stays valid until exit.
const PropertyIds& ids()
{
    static const PropertyIds identifiers;
    return identifiers;
}

// A property that was never set reads as false, so a control without properties gets the standard
// drawing.
bool flag (const juce::Component& component, const juce::Identifier& id)
{
    return static_cast<bool> (component.getProperties().getWithDefault (id, false));
}

// Replaces the alpha instead of scaling it: a half-transparent colour given 0xE0 comes out at 224
// of 255. The cast selects juce::Colour's byte overload; the float one would expect 0 to 1.
juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8) alpha);
}

} // namespace

AmpLookAndFeel& getSharedAmpLookAndFeel()
{
    static AmpLookAndFeel lookAndFeel;
    return lookAndFeel;
}

// Groove and thumb are inset 3 pixels on each long side and 1 pixel at each end. At the default
// width of 10 that leaves 10 - 6 = 4 pixels, so the thumb's corner radius of 2 makes its ends
// fully round.
void AmpLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                                    int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    const auto fx = (float) x, fy = (float) y, w = (float) width, h = (float) height;
    g.setColour (Theme::pick (0x5906090A, 0x59E3E8F0));
    if (vertical)
        g.fillRoundedRectangle (fx + 3.0f, fy + 1.0f, juce::jmax (0.0f, w - 6.0f), juce::jmax (0.0f, h - 2.0f), 3.0f);
    else
        g.fillRoundedRectangle (fx + 1.0f, fy + 3.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 6.0f), 3.0f);

    // Only a colour set on this very bar replaces the accent.
    auto thumb = bar.isColourSpecified (juce::ScrollBar::thumbColourId) ? bar.findColour (juce::ScrollBar::thumbColourId)
                                                                        : Theme::accent.get();
    if (isMouseDown)
        thumb = thumb.brighter (0.34f);
    else if (isMouseOver)
        thumb = thumb.brighter (0.18f);
    g.setColour (withAlphaByte (thumb, 0xE0));

    // thumbStart is already a position in the component, so unlike the groove the thumb adds no y
    // (vertical) or x (horizontal) to it.
    if (vertical)
        g.fillRoundedRectangle (fx + 3.0f, (float) thumbStart + 1.0f, juce::jmax (0.0f, w - 6.0f), (float) thumbSize - 2.0f, 2.0f);
    else
        g.fillRoundedRectangle ((float) thumbStart + 1.0f, fy + 3.0f, (float) thumbSize - 2.0f, juce::jmax (0.0f, h - 6.0f), 2.0f);
}

// Takes 42% of the side so that two opposite corners leave a middle strip to stretch: 24 pixels
// give 10.08, rounded to 10, and 24 - 20 = 4 remain. From 42 pixels upwards the limit of 18 holds,
// and a tiny side still gets 1.
int AmpLookAndFeel::getButtonSkinCorner (float length)
{
    return juce::jlimit (1, 18, juce::roundToInt (length * 0.42f));
}

// The background colour JUCE passes in is ignored, so setting buttonColourId does not change this
// drawing. The tint comes from the button's other colour ids: buttonOnColourId when toggled on,
// the off text colour otherwise.
void AmpLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool on = button.getToggleState();
    const bool enabled = button.isEnabled();
    const bool focused = button.hasKeyboardFocus (true);
    const auto tint = button.findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::textColourOffId);
    const juce::Rectangle<float> inner (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));

    if (flag (button, ids().browserMutedButton))
    {
        // Mixes a little tint into the window colour: 18% when on, 9% under the mouse, 4.5% at
        // rest. The on state is tested first, so hovering over a selected button does not change
        // its fill.
        auto fill = Theme::window.get().interpolatedWith (tint, on ? 0.18f : highlighted ? 0.09f : 0.045f);
        if (down)
            fill = fill.brighter (0.05f);
        if (! enabled)
            fill = withAlphaByte (fill, 0x6B);
        g.setColour (fill);
        g.fillRoundedRectangle (inner, 4.0f);

        const int outlineAlpha = ! enabled ? 0x2E : on ? 0xC7 : highlighted ? 0x61 : 0x38;
        g.setColour (withAlphaByte (tint, outlineAlpha));
        g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f), 4.0f, on ? 1.1f : 0.8f);
        Theme::paintFocusOutline (g, inner, 4.0f, focused);
        return;
    }

    const auto& skins = Theme::getSkinImages();
    // The first matching state wins: a disabled button that is also on gets the disabled skin, and
    // a selected one shows as pressed while held down. Focus counts only with
    // keyboardNavigationActive; without it a focused button keeps its hover or default skin.
    const juce::Image* skin = &skins.buttonDefault;
    if (! enabled)
        skin = &skins.buttonDisabled;
    else if (down)
        skin = &skins.buttonPressed;
    else if (on)
        skin = &skins.buttonSelected;
    else if (focused && keyboardNavigationActive)
        skin = &skins.buttonFocus;
    else if (highlighted)
        skin = &skins.buttonHover;

    // The corners are worked out for each direction separately: a button of 100 by 24 gives 18
    // across and 10 down.
    drawNineSlice (g, *skin, { 0.0f, 0.0f, w, h }, getButtonSkinCorner (w), getButtonSkinCorner (h));

    // Depends on the toggle state alone, so a selected button keeps its tint while the pressed or
    // disabled skin is showing.
    if (on)
    {
        g.setColour (withAlphaByte (tint, 0x2E));
        g.fillRoundedRectangle (inner, 5.0f);
    }
    g.setColour (withAlphaByte (tint, on ? 0xDB : 0x57));
    g.drawRoundedRectangle (inner, 5.0f, highlighted ? 1.25f : 1.0f);
    Theme::paintFocusOutline (g, inner, 5.0f, focused);
}

void AmpLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool muted = flag (button, ids().browserMutedButton);
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    if (! button.isEnabled())
        colour = withAlphaByte (colour, muted ? 0x7A : 0x8C);

    g.setColour (colour);
    g.setFont (Theme::makeFont (muted ? 1 : 3, juce::Font::bold));
    // Applied on both sides: a button 100 pixels wide leaves 76 for the text, or 84 when muted.
    const int inset = muted ? 8 : 12;
    g.drawFittedText (button.getButtonText(), { inset, 0, juce::jmax (0, button.getWidth() - 2 * inset), button.getHeight() },
                      juce::Justification::centred, 1);
}

// Without text the switch is centred in the whole button. With text the right part, 52% of the
// width limited to 24..42 plus 2, holds the switch, and the label gets the rest less 8 pixels. For
// 120 by 24, 62.4 is limited to 42, so the switch area is 44 wide from x = 76 and the label 68
// wide from x = 4. The switch then measures 38 by 18 at (79, 3), since its limits are smaller than
// the area less 4.
AmpLookAndFeel::ToggleLayout AmpLookAndFeel::getToggleLayout (float width, float height, bool hasText)
{
    ToggleLayout layout;
    float maximumWidth = 58.0f, maximumHeight = 22.0f;
    layout.switchArea = { 0.0f, 0.0f, width, height };
    if (hasText)
    {
        const auto area = juce::jmin (width, juce::jlimit (24.0f, 42.0f, 0.52f * width) + 2.0f);
        layout.switchArea = { width - area, 0.0f, area, height };
        layout.labelArea = { 4.0f, 0.0f, juce::jmax (0.0f, width - area - 8.0f), height };
        maximumWidth = 38.0f;
        maximumHeight = 18.0f;
    }
    const auto sw = juce::jmin (layout.switchArea.getWidth() - 4.0f, maximumWidth);
    const auto sh = juce::jmin (layout.switchArea.getHeight() - 4.0f, maximumHeight);
    layout.switchBounds = juce::Rectangle<float> (sw, sh).withCentre (layout.switchArea.getCentre());
    return layout;
}

void AmpLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const bool dark = darkAppearanceActive;
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool on = button.getToggleState();
    const bool active = button.isEnabled();
    const bool hasText = button.getButtonText().isNotEmpty();
    const auto layout = getToggleLayout (w, h, hasText);
    const auto sx = layout.switchBounds.getX(), sy = layout.switchBounds.getY();
    const auto sw = layout.switchBounds.getWidth(), sh = layout.switchBounds.getHeight();

    // The thumb keeps 3.5 pixels free above and below and 4 at the end it rests against. In a
    // switch of 38 by 18, d is 11 and the thumb starts 4 pixels in when off and 38 - 11 - 4 = 23
    // when on.
    const auto d = sh - 7.0f;
    const auto ty = sy + 3.5f;
    const auto tx = on ? sx + sw - d - 4.0f : sx + 4.0f;
    const auto tcx = tx + d / 2.0f, tcy = ty + d / 2.0f;

    // Turns grey when the button is disabled. The glow, halo and outline below reuse it, so they
    // need only a weaker alpha for that state, not another hue.
    const auto onColour = active ? Theme::accent.get() : juce::Colour (0xFF797168);
    const auto thumbColour = on ? onColour : active ? Theme::mutedText.get() : juce::Colour (0xB8797168);

    g.setColour (Theme::pick (0x57000000, 0x2E778391));
    g.fillRoundedRectangle (sx, sy + 2.0f, sw, sh, sh / 2.0f);
    g.setColour (Theme::pick (0xFF06090A, 0xFFD0D7E0));
    g.fillRoundedRectangle (sx, sy, sw, sh, sh / 2.0f);
    const auto innerHeight = juce::jmax (0.0f, sh - 4.0f);
    g.setColour (Theme::toggleTrack.get());
    g.fillRoundedRectangle (sx + 2.0f, sy + 2.0f, juce::jmax (0.0f, sw - 4.0f), innerHeight, innerHeight / 2.0f);

    if (on)
    {
        // In a radial JUCE gradient the first point is the centre and the second only sets the
        // radius, here about 22 pixels for a switch of 38 by 18. The light therefore starts at the
        // thumb and fades out along the track.
        juce::ColourGradient glow (withAlphaByte (onColour, active ? 0x57 : 0x38), tcx, tcy,
                                   withAlphaByte (onColour, 0x00), tcx - 0.58f * sw, tcy - 0.18f * sh, true);
        glow.addColour (0.28, withAlphaByte (onColour, active ? 0x3D : 0x29));
        glow.addColour (0.62, withAlphaByte (onColour, active ? 0x14 : 0x0E));
        g.setGradientFill (glow);
        g.fillRoundedRectangle (sx + 1.5f, sy + 1.5f, juce::jmax (0.0f, sw - 3.0f), juce::jmax (0.0f, sh - 3.0f), sh / 2.0f - 1.5f);
    }

    auto outline = on ? onColour : active ? Theme::idleOutline.get() : onColour;
    g.setColour (withAlphaByte (outline, highlighted ? 0xE0 : 0x9E));
    g.drawRoundedRectangle (sx + 0.5f, sy + 0.5f, juce::jmax (0.0f, sw - 1.0f), juce::jmax (0.0f, sh - 1.0f), sh / 2.0f,
                            highlighted ? 1.35f : 0.95f);

    const auto white = Theme::sheen.get();
    if (on)
    {
        // Painted after the track and outline but before the thumb, so the light spills over the
        // switch's edge and stays behind the thumb. In the dark theme its margin of 5.4 exceeds
        // the 3.5 pixel gap and reaches 1.9 pixels beyond the switch.
        juce::ColourGradient halo (withAlphaByte (onColour, active ? 0x75 : 0x3D), tcx, tcy, withAlphaByte (onColour, 0x00),
                                   tcx + 0.95f * d, tcy, true);
        halo.addColour (0.34, withAlphaByte (onColour, active ? 0x47 : 0x29));
        halo.addColour (0.72, withAlphaByte (onColour, 0x13));
        g.setGradientFill (halo);
        const auto p = dark ? 5.4f : 4.4f;
        g.fillEllipse (tx - p, ty - p, juce::jmax (0.0f, d + 2.0f * p), juce::jmax (0.0f, d + 2.0f * p));

        juce::ColourGradient gloss (withAlphaByte (white, active ? 0x38 : 0x14), tcx - 0.16f * d, tcy - 0.22f * d,
                                    withAlphaByte (onColour, 0x00), tcx + 0.78f * d, tcy + 0.2f * d, true);
        gloss.addColour (0.36, withAlphaByte (onColour, active ? 0x47 : 0x21));
        gloss.addColour (0.86, withAlphaByte (onColour, 0x00));
        g.setGradientFill (gloss);
        const auto q = dark ? 3.0f : 2.4f;
        g.fillEllipse (tx - q, ty - q, juce::jmax (0.0f, d + 2.0f * q), juce::jmax (0.0f, d + 2.0f * q));
    }

    g.setGradientFill (juce::ColourGradient (thumbColour.brighter (0.42f), tx, ty, thumbColour.darker (0.22f), tx + d, ty + d, false));
    g.fillEllipse (tx, down ? ty + 0.8f : ty, d, d);
    g.setColour (withAlphaByte (white, on ? 0x3D : 0x1A));
    g.drawEllipse (tx + 1.0f, ty + 1.0f, juce::jmax (0.0f, d - 2.0f), juce::jmax (0.0f, d - 2.0f), 0.8f);

    // A narrow button can leave no room for its label: at a width of 30 the switch area takes 26,
    // and 30 - 26 - 8 is negative, which the layout turns into 0. Then just the switch is drawn.
    if (hasText && layout.labelArea.getWidth() > 0.0f)
    {
        const auto labelColour = on ? Theme::pick (0xFFFFF5E8, 0xFF182331) : Theme::mutedText.get();
        g.setColour (withAlphaByte (labelColour, active ? 0xFF : 0x7A));
        g.setFont (Theme::makeFont (1, juce::Font::bold));
        g.drawFittedText (button.getButtonText(), layout.labelArea.toNearestInt(),
                          flag (button, ids().toggleLabelLeftAligned) ? juce::Justification::centredLeft : juce::Justification::centredRight, 1);
    }

    Theme::paintFocusOutline (g, { 0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) }, 5.0f, button.hasKeyboardFocus (true));
}

juce::AlertWindow* AmpLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                                      const juce::String& button2, const juce::String& button3,
                                                      juce::MessageBoxIconType iconType, int numButtons, juce::Component* associatedComponent)
{
    return getThemedAlertLookAndFeel().createAlertWindow (title, message, button1, button2, button3, iconType, numButtons, associatedComponent);
}

// The knob is a square centred in the area, shrunk by a margin and raised 1 pixel. For 60 by 80 at
// (0, 0) in the dark theme, the size is 60 - 6 = 54, x is 0 + 3 = 3 and y is 10 + 3 - 1 = 12. The
// size never falls below 1, which keeps the image scaling meaningful in an empty area.
AmpLookAndFeel::KnobGeometry AmpLookAndFeel::getKnobGeometry (int x, int y, int width, int height)
{
    const auto size = (float) juce::jmin (width, height);
    const int s = juce::roundToInt (size);
    const int knobSize = juce::jmax (1, s - (darkAppearanceActive ? 6 : 5));
    const auto offset = (float) (s - knobSize) / 2.0f;
    KnobGeometry knob;
    knob.size = (float) knobSize;
    knob.x = (float) juce::roundToInt ((float) x + ((float) width - size) / 2.0f) + offset;
    knob.y = (float) juce::roundToInt ((float) y + ((float) height - size) / 2.0f) + offset - 1.0f;
    return knob;
}

// The slider's own rotary angles are ignored. The sweep is fixed at 270 degrees, from 1.25 pi to
// 2.75 pi clockwise from the top, which is about half past seven to half past four on a clock
// face.
void AmpLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float, float, juce::Slider& slider)
{
    using juce::MathConstants;
    const bool dark = darkAppearanceActive;
    const auto& properties = slider.getProperties();

    // The proportion where the value arc begins. For a bipolar knob with a linear range of -12 to
    // 12 it is 0.5; the limit keeps it on the track. The bipolar property wins when both are set.
    float anchor = 0.0f;
    if (flag (slider, ids().bipolarKnob))
        anchor = juce::jlimit (0.0f, 1.0f, (float) slider.valueToProportionOfLength (0.0));
    else if (flag (slider, ids().invertedKnobFill))
        anchor = 1.0f;
    const float p = juce::jlimit (0.0f, 1.0f, position);

    auto fill = Theme::accent.get();
    if (properties.contains (ids().knobFillColour))
    {
        // Read through 64 bits because an opaque ARGB value such as 0xFF000000 (4278190080) is too
        // large for a signed 32-bit integer.
        const auto stored = juce::Colour ((juce::uint32) (juce::int64) properties[ids().knobFillColour]);
        if (stored.getAlpha() != 0)
            fill = stored;
    }

    const auto knob = getKnobGeometry (x, y, width, height);
    const auto k = knob.size;
    const auto kx = knob.x, ky = knob.y;
    const auto cx = kx + k / 2.0f, cy = ky + k / 2.0f;
    const auto& skins = Theme::getSkinImages();

    const auto& face = dark ? skins.knobFaceDark : skins.knobFaceBright;
    if (face.isValid())
        g.drawImageTransformed (face, juce::AffineTransform::scale (k / (float) face.getWidth(), k / (float) face.getHeight()).translated (kx, ky));

    const auto radius = 0.41f * k;
    const juce::PathStrokeType stroke (juce::jmax (3.0f, 0.047f * k), juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    track.addCentredArc (cx, cy, radius, radius, 0.0f, 1.25f * MathConstants<float>::pi, 2.75f * MathConstants<float>::pi, true);
    g.setColour (withAlphaByte (fill.darker (dark ? 0.55f : 0.68f), dark ? 0x61 : 0x8A));
    g.strokePath (track, stroke);

    // Maps a proportion to an arc angle: 0 gives 1.25 pi, 0.5 gives 2 pi (the top) and 1 gives
    // 2.75 pi.
    auto theta = [] (float v) { return 1.25f * MathConstants<float>::pi + 1.5f * MathConstants<float>::pi * v; };
    // With rounded caps even an arc of no length could leave a dot, so none is drawn at the
    // anchor. The smaller angle goes first because the value may lie on either side: anchor 0.5
    // and p 0.25 give an arc from 1.625 pi to 2 pi.
    if (std::abs (theta (anchor) - theta (p)) > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, radius, radius, 0.0f, juce::jmin (theta (anchor), theta (p)), juce::jmax (theta (anchor), theta (p)), true);
        g.setColour (withAlphaByte (fill, dark ? 0xDB : 0xF5));
        g.strokePath (value, stroke);
    }

    if (! dark)
    {
        g.setColour (juce::Colour (0x6B7D8B9B));
        g.drawEllipse (kx + 5.0f, ky + 5.0f, juce::jmax (0.0f, k - 10.0f), juce::jmax (0.0f, k - 10.0f), 1.0f);
    }

    // The order matters: the image is scaled and moved into place first, so that the rotation can
    // turn it about the knob's centre in component coordinates.
    if (skins.knobHandle.isValid())
        g.drawImageTransformed (skins.knobHandle, juce::AffineTransform::scale (k / 128.0f)
                                                      .translated (kx, ky)
                                                      .rotated (0.5f * MathConstants<float>::pi + 1.5f * MathConstants<float>::pi * p, cx, cy));

    // The same direction as theta (p), less half pi, because cos and sin measure from the x axis
    // while JUCE arcs measure from the top. At p = 0.5 this is 1.5 pi, pointing straight up, so
    // the pointer meets the end of the value arc.
    const auto phi = 0.75f * MathConstants<float>::pi + 1.5f * MathConstants<float>::pi * p;
    const juce::Point<float> direction (std::cos (phi), std::sin (phi)), centre (cx, cy);
    const juce::Line<float> pointer (centre + direction * (0.055f * k), centre + direction * (0.285f * k));
    // Fades the pointer in as the value leaves the anchor, reaching full strength at 8% of the
    // travel. A distance of 0.04 gives t = 0.5, so the thin line has alpha 0.84 and the wide,
    // faint line beneath it 0.18.
    const auto t = juce::jmin (1.0f, std::abs (p - anchor) / 0.08f);
    const auto q = fill.darker (dark ? 0.3f : 0.18f).interpolatedWith (fill.brighter (dark ? 0.24f : 0.06f), t);
    g.setColour (q.withAlpha (0.1f + 0.16f * t));
    g.drawLine (pointer, juce::jmax (3.0f, 0.038f * k));
    g.setColour (q.withAlpha (0.68f + 0.32f * t));
    g.drawLine (pointer, juce::jmax (1.35f, 0.018f * k));

    // The outline follows the full centred square, not the smaller knob, and its large corner
    // radius makes it a circle.
    const auto size = (float) juce::jmin (width, height);
    Theme::paintFocusOutline (g, { (float) x + ((float) width - size) / 2.0f + 1.5f, (float) y + ((float) height - size) / 2.0f + 1.5f,
                                   juce::jmax (0.0f, size - 3.0f), juce::jmax (0.0f, size - 3.0f) },
                              size / 2.0f, slider.hasKeyboardFocus (true));
}

// Shrinks the label made by the base class to 75% of its font height, so 16 becomes 12. Every call
// starts from a new label, so the reduction does not build up; the caller takes over the label.
juce::Label* AmpLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    const auto font = label->getFont();
    const auto smaller = font.withHeight (font.getHeight() * 0.75f);
    if (smaller != font)
        label->setFont (smaller);
    return label;
}

} // namespace Karvo::Pelorin
