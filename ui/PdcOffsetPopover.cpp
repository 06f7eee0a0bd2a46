/*
 * Connects the two buttons to the offset label and lays out and paints the panel around them. Both
 * buttons write through the label's applyOffsetSamples, so they share its limits and gesture
 * handling, and the label's onGestureEnd is passed on as onOffsetCommitted. The estimate is only
 * displayed until its button is clicked. resized stores the estimate box and the caption row that
 * paint reads later, so the two methods must keep the same margins and row heights.
 */
#include "PdcOffsetPopover.h"

#include "ui/PopoverFrame.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

#include <PelorinThemeBinaryData.h>

namespace Karvo::Pelorin
{
namespace
{

std::unique_ptr<juce::Drawable> makeClockIcon()
{
    return makeThemeDrawable (PelorinThemeBinaryData::pdc_offset_clock_svg, PelorinThemeBinaryData::pdc_offset_clock_svgSize);
}

} // namespace

PdcOffsetPopover::PdcOffsetPopover (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::String&& popoverTitle)
    : title (std::move (popoverTitle)),
      clockIcon (makeClockIcon())
{
    // An unknown id gives null here, and the label then reports to its onValueChange instead.
    offsetLabel.parameter = state.getParameter (parameterId);
    setToEstimateButton.setButtonText ("Set to Estimate");
    resetButton.setButtonText ("Reset");

    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    addAndMakeVisible (offsetLabel);
    addAndMakeVisible (setToEstimateButton);
    addAndMakeVisible (resetButton);
    // Matches the initial estimate of -1; setEstimatedOffset enables the button later.
    setToEstimateButton.setEnabled (false);

    setToEstimateButton.onClick = [this]
    {
        // Keeps the -1 that stands for no estimate from being written as an offset. An estimate of
        // 60000 is limited by the label to 50000.
        if (estimatedOffsetSamples >= 0)
            offsetLabel.applyOffsetSamples (estimatedOffsetSamples);
    };
    resetButton.onClick = [this] { offsetLabel.applyOffsetSamples (0); };
    offsetLabel.onGestureEnd = [this]
    {
        if (onOffsetCommitted)
            onOffsetCommitted();
    };
}

PdcOffsetPopover::~PdcOffsetPopover()
{
    // A gesture still open ends as the label goes, without reporting a commit.
    onOffsetCommitted = nullptr;
}

void PdcOffsetPopover::setAccentColour (juce::Colour colour)
{
    accentColour = colour;
    repaint();
}

void PdcOffsetPopover::setEstimatedOffset (int samples)
{
    estimatedOffsetSamples = samples;
    setToEstimateButton.setEnabled (samples >= 0);
    repaint();
}

void PdcOffsetPopover::applyTheme()
{
    clockIcon = makeClockIcon();
    offsetLabel.applyEditorColours();
    offsetLabel.repaint();
    repaint();
}

void PdcOffsetPopover::resized()
{
    PopoverRows rows (getWidth(), getHeight());
    const int cw = rows.getContentWidth();
    auto row = [&rows] (int height) { return rows.take (height); };

    // The positions of these first rows are not kept: paint places the title and the first caption
    // at fixed coordinates, so a height changed here has to be matched there.
    row (20);
    row (12);
    row (3);
    const auto estimateRow = row (22);
    // The button takes up to 106 pixels at the right and the box gets the rest less a gap of 8.
    // With cw = 240 the button starts at 146 and the box runs from 12 to 138; with cw = 100 the
    // button fills the row and the box has width 0.
    const int buttonWidth = juce::jmin (cw, 106);
    setToEstimateButton.setBounds (12 + cw - buttonWidth, estimateRow.getY(), buttonWidth, estimateRow.getHeight());
    const auto boxWidth = (float) juce::jmax (cw - 106, 0);
    estimateBox = { 12.0f, (float) estimateRow.getY(), boxWidth - juce::jmin (boxWidth, 8.0f), (float) estimateRow.getHeight() };
    row (7);
    captionY = (float) row (12).getY();
    row (3);
    offsetLabel.setBounds (row (23));
    row (5);
    const auto resetRow = row (22);
    resetButton.setBounds (resetRow.withWidth (juce::jmin (cw, 54)));
}

void PdcOffsetPopover::paint (juce::Graphics& g)
{
    paintPopoverFrame (g, getLocalBounds(), accentColour);
    const auto cw = (float) juce::jmax (getWidth() - 24, 0);
    paintPopoverTitle (g, title, clockIcon.get(), accentColour, cw, 13.0f);

    g.setColour (Theme::mutedText.get());
    g.setFont (Theme::makeFont (0, 0));
    g.drawFittedText ("Estimated Offset", juce::Rectangle<float> (12.0f, 29.0f, cw, 12.0f).toNearestInt(), juce::Justification::centredLeft, 1);

    const auto box = estimateBox;
    g.setColour (Theme::field.get());
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (Theme::pick (0x704E5149, 0x707D8B9B));
    // The height of 21 is the 22 pixel row less half a pixel at top and bottom, so it depends on
    // the row height in resized.
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax (box.getWidth() - 1.0f, 0.0f), 21.0f, 4.0f, 1.0f);

    const bool hasEstimate = estimatedOffsetSamples >= 0;
    const auto textColour = hasEstimate ? Theme::text.get() : Theme::mutedText.get();
    g.setColour (textColour);
    g.setFont (Theme::makeFont (2, 0));
    // Limited like the value the button would write, so the text shows what a click will set.
    const auto estimateText = hasEstimate ? juce::String (juce::jmin (estimatedOffsetSamples, OffsetValueLabel::maximumOffsetSamples)) + " samples"
                                          : juce::String ("N/A");
    g.drawFittedText (estimateText, juce::Rectangle<float> (20.0f, box.getY(), juce::jmax (box.getWidth() - 16.0f, 0.0f), 22.0f).toNearestInt(),
                      juce::Justification::centredLeft, 1);

    // Uses the colour and font still set for the estimate, so this caption is muted too while the
    // estimate reads N/A.
    g.drawFittedText ("PDC offset", juce::Rectangle<float> (12.0f, captionY, cw, 12.0f).toNearestInt(), juce::Justification::centredLeft, 1);
}

} // namespace Karvo::Pelorin
