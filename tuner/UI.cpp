/*
 * Turns the detector's published result into the panel's picture and sends the user's edits back
 * out. A timer tick or a change of visibility leads to refresh, which copies the result into
 * latest, and paint then works from that copy, so one picture never mixes two analyses. The
 * geometry is computed afresh from the panel's size and the current cents text: the text row gives
 * way to the header, and the meter takes the height left under the text row. Header controls are
 * placed in resized, and their colours come from applyTheme, while painted parts fetch the palette
 * on each paint. Edits go to the detector's reference or out through the two callbacks.
 */
#include "UI.h"

#include "ui/FontOptions.h"
#include "ui/NumericText.h"

#include <cmath>

namespace Karvo::Tuner
{
namespace
{

juce::Font panelFont (float height, int style)
{
    return Pelorin::FontOptions (height, style).toFont();
}

// Compares first because resized calls this on every layout, where the font is normally the same
// and needs no repaint.
void setFontIfChanged (juce::Label& label, const juce::Font& font)
{
    if (label.getFont() != font)
    {
        label.setFont (font);
        label.repaint();
    }
}

} // namespace

UI::UI (Processor& detector) : processor (detector)
{
    setOpaque (false);

    // Editing starts with a double click, and losing the focus commits the typed text instead of
    // discarding it.
    referenceLabel.setEditable (false, true, false);
    referenceLabel.setJustificationType (juce::Justification::centred);
    referenceLabel.setFont (panelFont (11.0f, juce::Font::plain));
    referenceLabel.setMouseCursor (juce::MouseCursor::IBeamCursor);
    referenceLabel.onTextChange = [this] { applyTypedReference (referenceLabel.getText()); };

    applyTheme();
    updateReferenceLabel();

    autoMuteToggle.setButtonText ("Auto Mute");
    autoMuteToggle.setTooltip ("Mute audio while the tuner is open");
    autoMuteToggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    autoMuteToggle.onClick = [this] { autoMuteClicked(); };

    closeButton.onClick = [this]
    {
        if (onCloseRequested)
            onCloseRequested();
    };

    captionLabel.setText ("Reference Pitch", juce::dontSendNotification);
    captionLabel.setJustificationType (juce::Justification::centredRight);
    captionLabel.setFont (panelFont (10.5f, juce::Font::bold));

    applyTheme();
    addAndMakeVisible (captionLabel);
    addAndMakeVisible (referenceLabel);
    addAndMakeVisible (autoMuteToggle);
    addAndMakeVisible (closeButton);
    startTimer (refreshIntervalMs);
}

UI::~UI()
{
    // Stopped first, so no tick can reach a panel whose members are being destroyed.
    stopTimer();
    onCloseRequested = nullptr;
    onAutoMuteChanged = nullptr;
}

// The child controls hold their own colours and need applyTheme; the repaint covers what paint
// draws, as it builds its palette from the flag each time.
void UI::setLightAppearance (bool light)
{
    if (lightAppearance == light)
        return;
    lightAppearance = light;
    applyTheme();
    repaint();
}

void UI::setAutoMute (bool shouldAutoMute)
{
    if (autoMute == shouldAutoMute)
        return;
    autoMute = shouldAutoMute;
    // Sent without notification: a value that comes from the owner must not go back to it as if
    // the user had clicked.
    autoMuteToggle.setToggleState (autoMute, juce::dontSendNotification);
}

void UI::autoMuteClicked()
{
    // The toggle has already flipped itself when onClick runs, so its state is the new value. The
    // callback is called even if that equals the stored one.
    const bool state = autoMuteToggle.getToggleState();
    if (state != autoMute)
    {
        autoMute = state;
        autoMuteToggle.setToggleState (autoMute, juce::dontSendNotification);
    }
    if (onAutoMuteChanged)
        onAutoMuteChanged (autoMute);
}

void UI::applyTheme()
{
    const auto palette = makePalette (lightAppearance);
    closeButton.setLightAppearance (lightAppearance);

    autoMuteToggle.setColour (juce::ToggleButton::textColourId, palette[mutedTextColour]);
    autoMuteToggle.setColour (juce::ToggleButton::tickColourId, palette[highlightColour]);
    autoMuteToggle.setColour (juce::ToggleButton::tickDisabledColourId, palette[borderColour]);
    captionLabel.setColour (juce::Label::textColourId, palette[mutedTextColour]);

    referenceLabel.setColour (juce::Label::backgroundColourId, palette[fieldColour]);
    referenceLabel.setColour (juce::Label::outlineColourId, palette[borderColour].brighter (lightAppearance ? 0.02f : 0.12f));
    referenceLabel.setColour (juce::Label::textColourId, palette[textColour]);
    // The label copies its explicit colours to the text editor it creates.
    referenceLabel.setColour (juce::TextEditor::textColourId, palette[textColour]);
    referenceLabel.setColour (juce::TextEditor::backgroundColourId, palette[fieldColour]);
    referenceLabel.setColour (juce::TextEditor::focusedOutlineColourId, palette[accentColour]);
    referenceLabel.setColour (juce::CaretComponent::caretColourId, palette[accentColour]);
}

// The label reads the detector's live reference, not latest.referenceHz, so a new reference shows
// without waiting for another analysis.
void UI::refresh()
{
    latest = processor.getLatestResult();
    updateReferenceLabel();
    repaint();
}

// Saves the wait for the next tick, so an old reading is not shown on opening. If a parent is
// still hidden, isShowing is false and a later tick does the refresh.
void UI::visibilityChanged()
{
    if (isShowing())
        refresh();
}

void UI::timerCallback()
{
    // The timer also runs while the panel is hidden; this test then spares the lock and the
    // repaint.
    if (isShowing())
        refresh();
}

void UI::updateReferenceLabel()
{
    // A tick during an edit would otherwise overwrite what the user is typing.
    if (referenceLabel.isBeingEdited())
        return;
    // The detector stores a reference as given, so it is limited here for display: 455 shows as
    // "450 Hz" and 440.6 as "441 Hz".
    const auto hz = juce::roundToInt (juce::jlimit (minimumReferenceHz, maximumReferenceHz, processor.getReferenceHz()));
    const auto text = juce::String (hz) + " Hz";
    if (referenceLabel.getText() != text)
        referenceLabel.setText (text, juce::dontSendNotification);
}

// Stores a whole number within the limits: 442.6 becomes 443, 500 becomes 450 and 12 becomes 430.
void UI::applyTypedReference (const juce::String& typed)
{
    // A "," ends the number: the text reader stops at it.
    auto value = Pelorin::parseNumericPrefix (typed).getDoubleValue();
    // Written as a negated test so that NaN is caught along with zero and negative values; these
    // become 440 rather than the lower limit.
    if (! (value > 0.0))
        value = 440.0;
    processor.setReferenceHz ((double) juce::roundToInt (juce::jlimit (minimumReferenceHz, maximumReferenceHz, value)));
    // Replaces the typed text with the value really stored, so after typing 500 the field reads
    // "450 Hz".
    updateReferenceLabel();
}

juce::String UI::formatCents (double cents)
{
    return (cents > 0.0 ? "+" : "") + juce::String (cents, 1) + " cents";
}

// Linear over -50..+50 cents: 0 gives 0.5 and 12.5 gives 0.625. Values beyond either end stay at
// that end, so the dot never leaves the track.
float UI::centsToProportion (double cents)
{
    if (cents < -50.0)
        return 0.0f;
    return (float) ((juce::jmin (50.0, cents) + 50.0) / 100.0);
}

juce::String UI::getNoteText() const
{
    return latest.hasPitch ? latest.noteName + juce::String (latest.octave) : juce::String ("--");
}

juce::String UI::getCentsText() const
{
    return latest.hasPitch ? formatCents (latest.cents) : juce::String ("Play one string");
}

// inTune is tested first and also depends on time, so a reading 1 cent off that has not held long
// enough still gets the accent colour. The limit of 8 cents is inclusive on both sides.
juce::Colour UI::getDotColourFor (const Processor::Result& result, bool light)
{
    const auto palette = makePalette (light);
    if (result.inTune)
        return palette[inTuneColour];
    return std::abs (result.cents) <= 8.0 ? palette[accentColour] : palette[outOfTuneColour];
}

juce::Colour UI::getDotColour() const
{
    return getDotColourFor (latest, lightAppearance);
}

// Keeps 326 of the content width free and gives the note half of the rest, up to 142. A panel 500
// wide has 452 of content, so the column is (452 - 326) / 2 = 63; below 374 it is 0 and the note
// has no room.
float UI::getNoteColumnWidth() const
{
    const auto cw = juce::jmax ((float) getWidth() - 48.0f, 0.0f);
    return cw < 326.0f ? 0.0f : juce::jmin (142.0f, (cw - 326.0f) / 2.0f);
}

float UI::getTextRowOffset() const
{
    // The header row (right-aligned, at most 318 wide) shares its height with the note and
    // cents texts. When the panel is too narrow for the cents text to end left of the
    // header, the texts move down below the header instead of running under it.
    const auto cw = juce::jmax (getWidth() - 36, 0);
    // This must match the header placement in resized. For a width of 500 it is 18 + 464 - 318 =
    // 164, and with a note column of 63 the cents text may be up to 73 wide before the row moves.
    const auto headerLeft = (float) (18 + cw - juce::jmin (318, cw));
    const auto centsRight = getNoteColumnWidth() + 28.0f
                            + panelFont (22.0f, juce::Font::bold).getStringWidthFloat (getCentsText());
    if (centsRight <= headerLeft)
        return 0.0f;
    // The same height as the header row. In a panel of normal height the texts then start at 42,
    // just under the header's bottom edge at 40.
    return (float) juce::jmin (26, juce::jmax (getHeight() - 28, 0));
}

// With a height of 150 the row spans 16 to 70, or 42 to 96 when moved down. In a low panel it
// shrinks to what is left above the bottom margin of 16.
juce::Rectangle<float> UI::getTextRow() const
{
    const auto ah = juce::jmax ((float) getHeight() - 32.0f, 0.0f);
    const auto offset = getTextRowOffset();
    return { 24.0f, 16.0f + offset, juce::jmax ((float) getWidth() - 48.0f, 0.0f), juce::jmin (54.0f, juce::jmax (ah - offset, 0.0f)) };
}

juce::Rectangle<float> UI::getMeterArea() const
{
    const auto cw = juce::jmax ((float) getWidth() - 48.0f, 0.0f);
    const auto ah = juce::jmax ((float) getHeight() - 32.0f, 0.0f);
    const auto row = getTextRow();
    // The row's top less 16 gives back the offset, without measuring the text again. At height 150
    // and no offset, 118 - 54 = 64 remains: a gap of 4 and a meter 60 high.
    const auto rest = juce::jmax (ah - (row.getY() - 16.0f) - row.getHeight(), 0.0f);
    const auto gap = juce::jmin (4.0f, rest);
    return { 24.0f, row.getBottom() + gap, cw, juce::jmin (66.0f, rest - gap) };
}

void UI::resized()
{
    setFontIfChanged (referenceLabel, panelFont (11.0f, juce::Font::plain));
    setFontIfChanged (captionLabel, panelFont (10.5f, juce::Font::bold));

    const int cw = juce::jmax (getWidth() - 36, 0);
    const int rh = juce::jmin (26, juce::jmax (getHeight() - 28, 0));
    const int top = 14;
    int remaining = juce::jmin (318, cw);
    // Taken before the pieces below use up remaining; it is the fixed left edge of the header.
    const int x0 = 18 + cw - remaining;
    int right = 18 + cw;

    // Cuts the next piece off the right end of the header, so the order of the calls is the layout
    // from right to left. When space runs out a piece gets less or nothing: at width 200 the
    // caption shrinks from 96 to 72 and the toggle gets 0.
    auto takeFromRight = [&] (int wanted)
    {
        const auto taken = juce::jmin (wanted, remaining);
        right -= taken;
        remaining -= taken;
        return juce::Rectangle<int> (right, top, taken, rh);
    };

    closeButton.setBounds (takeFromRight (juce::jmin (26, cw)));
    takeFromRight (8);
    referenceLabel.setBounds (takeFromRight (58));
    captionLabel.setBounds (takeFromRight (96));
    takeFromRight (10);
    // Takes whatever is left. In a full header of 318 the pieces above use 198, which leaves 120.
    autoMuteToggle.setBounds (x0, top, juce::jmax (right - x0, 0), rh);
}

void UI::paint (juce::Graphics& g)
{
    const auto palette = makePalette (lightAppearance);
    const auto bounds = getLocalBounds().toFloat();

    g.setGradientFill (juce::ColourGradient (palette[panelTopColour], 0.0f, 0.0f, palette[panelBottomColour], 0.0f, bounds.getHeight(), false));
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (palette[borderColour]);
    // Moved in by half the line width, so the 1 pixel border is not clipped at the edge.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    const auto cw = juce::jmax (bounds.getWidth() - 48.0f, 0.0f);
    const auto row = getTextRow();
    const auto top = row.getY(), th = row.getHeight();
    const auto nw = getNoteColumnWidth();

    g.setColour (latest.inTune ? palette[inTuneColour] : palette[textColour]);
    g.setFont (panelFont (42.0f, juce::Font::bold));
    g.drawFittedText (getNoteText(), juce::Rectangle<float> (24.0f, top, nw, th).toNearestInt(), juce::Justification::centredLeft, 1);

    g.setColour (latest.inTune ? palette[inTuneColour] : palette[highlightColour]);
    g.setFont (panelFont (22.0f, juce::Font::bold));
    // The column width cancels out on the right: the box ends 28 before the panel's right edge,
    // however wide the note column is.
    g.drawFittedText (getCentsText(), juce::Rectangle<float> (nw + 28.0f, top, juce::jmax (cw - nw - 8.0f, 0.0f), th).toNearestInt(),
                      juce::Justification::centredLeft, 1);

    paintMeter (g, getMeterArea(), palette);
}

void UI::paintMeter (juce::Graphics& g, juce::Rectangle<float> area, const Palette& palette) const
{
    // The margins of 18 above and below hold the long ticks and the numbers; an area 36 high or
    // less leaves a track of no height.
    const juce::Rectangle<float> inner (area.getX() + 6.0f, area.getY() + 18.0f, juce::jmax (area.getWidth() - 12.0f, 0.0f),
                                        juce::jmax (area.getHeight() - 36.0f, 0.0f));
    g.setColour (palette[meterTrackColour]);
    g.fillRoundedRectangle (inner, 6.0f);

    g.setFont (panelFont (10.0f, juce::Font::plain));
    for (int v = -50; v <= 50; v += 10)
    {
        // The same mapping as centsToProportion, so the dot lines up with the ticks: -30 falls at
        // 0.2 of the width.
        const auto x = inner.getX() + (float) (v + 50) / 100.0f * inner.getWidth();
        const bool major = v == -50 || v == 0 || v == 50;
        const auto colour = v == 0 ? palette[highlightColour] : palette[mutedTextColour].withAlpha ((juce::uint8) 0x6B);
        const auto reach = major ? 9.0f : 4.0f;
        g.setColour (colour);
        g.drawLine (x, inner.getY() - reach, x, inner.getBottom() + reach, v == 0 ? 1.7f : 1.0f);
        // The labels take the tick's colour at full strength: at the ticks' faint alpha
        // the end labels could hardly be read.
        g.setColour (colour.withAlpha (1.0f));
        if (major)
            g.drawFittedText (juce::String (v), { juce::roundToInt (x - 22.0f), juce::roundToInt (inner.getBottom() + 8.0f), 44, 14 },
                              juce::Justification::centred, 1);
    }

    // The scale stays visible without a pitch; the glow and the dot need one.
    if (! latest.hasPitch)
        return;

    const auto centreY = inner.getCentreY();
    if (latest.inTune)
    {
        g.setColour (palette[inTuneColour].withAlpha ((juce::uint8) 0x33));
        // Centred on the 0 mark, not on the dot, and drawn first so that the dot lies on top.
        g.fillEllipse (juce::Rectangle<float> (48.0f, 48.0f).withCentre (inner.getCentre()));
    }
    const juce::Point<float> dot (inner.getX() + centsToProportion (latest.cents) * inner.getWidth(), centreY);
    const auto colour = getDotColour();
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (dot));
    g.setColour (colour.withAlpha ((juce::uint8) 0x54));
    g.drawEllipse (juce::Rectangle<float> (28.0f, 28.0f).withCentre (dot), 1.3f);
}

} // namespace Karvo::Tuner
