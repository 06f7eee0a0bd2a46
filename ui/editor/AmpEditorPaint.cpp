// What the rig editor draws itself: background, panels, dividers, the "TONE" caption, the
// slot captions and the status footer with its refresh.

#include "AmpEditorComponent.h"

#include "service/Controller.h"
#include "ui/AlertLookAndFeel.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

namespace
{

// Paints the editor's own surfaces and keeps the footer's texts current. paint() recomputes the
// layout resized() uses, so panels and dividers line up with the children. The CPU and service
// texts are cached: refreshFooterDynamicContent() gathers new values, compares them with the cache
// and repaints just the areas that changed, and paint() then draws from the cache. A click on the
// status area toggles the request rate and goes through the same refresh.
juce::Colour footerCaptionColour() { return juce::Colour (Theme::pick (0xD1918A7A, 0xD16F7B8A)); }
juce::Colour footerValueColour() { return juce::Colour (Theme::pick (0xDBFFF5E8, 0xDB182331)); }

void paintFooterCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption)
{
    g.setFont (Theme::makeFont (0, 0));
    g.setColour (footerCaptionColour());
    g.drawFittedText (caption.toUpperCase(), area.getX() + 4, area.getY(), juce::jmax (area.getWidth() - 4, 0),
                      juce::jmin (area.getHeight(), 15), juce::Justification::centredLeft, 1);
}

// The caption takes up to 15 pixels and the value gets the rest: a 36 pixel area leaves 21 for the
// value. In a 10 pixel area the caption takes all of it and the value's height becomes 0.
void paintFooterReadout (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption, const juce::String& value)
{
    paintFooterCaption (g, area, caption);
    const int top = juce::jmin (area.getHeight(), 15);
    g.setFont (Theme::makeFont (2, 0));
    g.setColour (footerValueColour());
    g.drawFittedText (value, area.getX() + 4, area.getY() + top, juce::jmax (area.getWidth() - 4, 0), area.getHeight() - top,
                      juce::Justification::centredLeft, 1);
}

} // namespace

// The order of the checks matters: loading is reported first, even if a model is already present,
// and the rate is read only once there is a model. A rate of 44100 reads as "44.1 kHz". A rate of
// zero or less means it is not known yet and never reaches the division.
juce::String AmpEditorComponent::getModeText() const
{
    auto& amp = ampModelAccess;

    if (amp.isLoading())
        return "Loading model";

    if (! amp.hasModel())
        return "Waiting for model";

    const double rate = amp.getModelSampleRate();

    if (rate <= 0.0)
        return "Preparing model";

    const auto kHz = juce::String (rate / 1000.0, 1) + " kHz";
    return amp.isResampling() ? "Resampling to " + kHz : "Native " + kHz;
}

// Uses the same inputs as placeFooterControls() and paint(), so repaint areas and click tests
// match what is on screen.
FooterLayout AmpEditorComponent::currentFooterLayout() const
{
    return computeFooterLayout (editorFooterStrip (getWidth(), getHeight()), sizeSwitchAvailable);
}

void AmpEditorComponent::paint (juce::Graphics& g)
{
    Theme::paintGradientBackground (g, getWidth(), getHeight());

    // On the phone the editor draws just the background and the line under the 52 pixel header.
    // tunerCoverArea() leaves that line free.
    if (phoneLayoutActive)
    {
        g.setColour (juce::Colour (Theme::pick (0x6129302E, 0x85B6C0CE)));
        g.fillRect (0, 52, getWidth(), 1);
        return;
    }

    const auto size = editorLayoutContentSize (getWidth(), getHeight());
    const auto layout = computeEditorLayout (size.x, size.y, standaloneLayout, browserExpansionProgress);

    // Each shape is drawn only where the repainted region meets it: a small repaint (a
    // footer figure, a knob's readout) skips the panel's shadow and gradients.
    const auto meets = [&g] (juce::Rectangle<float> shape) { return g.clipRegionIntersects (shape.getSmallestIntegerContainer()); };
    // The shadow reaches beyond the panel, so the test is widened by 24 pixels. Otherwise a
    // repaint touching just the shadow would leave a gap in it.
    const auto panelWithShadow = [] (juce::Rectangle<float> panel) { return panel.expanded (24.0f); };
    const auto panel = layout.rigPanel.toFloat();

    if (! panel.isEmpty() && meets (panelWithShadow (panel)))
        Theme::paintEditorPanel (g, panel, 10.0f);

    // The lower area holds the tone browser; its panel shows while the browser is out.
    if (! layout.browserArea.isEmpty() && toneBrowser == nullptr && meets (panelWithShadow (layout.browserArea.toFloat())))
        Theme::paintEditorPanel (g, layout.browserArea.toFloat(), 10.0f);

    // Dividers between the meters and the tiles.
    if (! layout.tileRowArea.isEmpty())
    {
        // The dividers stop 14 pixels short of the panel's edges: a panel from 100 to 500 gets
        // lines from 114 to 486.
        const auto top = (float) layout.rigPanel.getY() + 14.0f, bottom = (float) layout.rigPanel.getBottom() - 14.0f;

        for (const auto x : { (float) layout.inputMeterStrip.getRight() + 3.0f, (float) layout.outputMeterStrip.getX() - 4.0f })
            if (meets ({ x - 0.5f, top, 2.0f, bottom - top }))
                Theme::paintSectionDivider (g, x, top, bottom);
    }

    // The knob row's inner fill.
    if (! layout.knobRowArea.isEmpty() && layout.knobRowArea.getHeight() > 4)
    {
        // The fill takes its left edge and width from the tile row so that both line up. It loses
        // 2 pixels at top and bottom, which is why rows of 4 pixels or less are skipped above.
        const auto row = layout.knobRowArea.toFloat().withX ((float) layout.tileRowArea.getX()).withWidth ((float) layout.tileRowArea.getWidth()).reduced (0.0f, 2.0f);

        if (meets (row))
        {
            g.setColour (juce::Colour (Theme::pick (0x4729302E, 0x57B6C0CE)));
            g.fillRoundedRectangle (row, 7.0f);
            g.setColour (juce::Colour (Theme::pick (0x3D29302E, 0x52B6C0CE)));
            // Moving the outline in by half a pixel keeps its one pixel stroke inside the fill.
            g.drawRoundedRectangle (row.reduced (0.5f), 7.0f, 1.0f);
        }
    }

    // "TONE" over the post-EQ knobs.
    if (! layout.postEqArea.isEmpty())
    {
        const auto font = Theme::makeFont (0, 0);
        const float textWidth = font.getStringWidthFloat ("TONE");
        const auto eq = layout.postEqArea;
        // The pill is centred on the EQ area with 8 pixels beside the text: text 30 wide around
        // centre 200 gives a pill from 177 to 223. The 6.5 radius is half its height and makes the
        // ends round.
        const juce::Rectangle<float> pill ((float) eq.getCentreX() - textWidth / 2.0f - 8.0f, (float) eq.getY() + 1.0f, textWidth + 16.0f, 13.0f);

        if (meets (pill))
        {
            g.setColour (juce::Colour (Theme::pick (0x4C4E5149, 0x617D8B9B)));
            g.fillRoundedRectangle (pill, 6.5f);
            g.setColour (juce::Colour (Theme::pick (0xD6918A7A, 0xD66F7B8A)));
            g.setFont (font);
            g.drawFittedText ("TONE", pill.toNearestInt(), juce::Justification::centred, 1);
        }
    }

    // Slot captions on the tiles are drawn by the tiles; the footer by the editor.
    const auto strip = editorFooterStrip (getWidth(), getHeight());

    // Repaints that miss the footer end here, before any text is measured or drawn.
    if (strip.isEmpty() || ! g.clipRegionIntersects (strip))
        return;

    const auto footer = computeFooterLayout (strip, sizeSwitchAvailable);
    paintFooterReadout (g, footer.modeArea, "Mode", getModeText());
    paintFooterReadout (g, footer.cpuArea, "CPU", footerCpuText);

    const auto status = footer.statusArea;
    // The status caption is drawn here rather than by paintFooterReadout() because the warning
    // icon and the request rate share its row.
    const int captionHeight = juce::jmin (status.getHeight(), 15);
    g.setFont (Theme::makeFont (0, 0));
    g.setColour (footerCaptionColour());
    g.drawText ("API STATUS", status.getX() + 4, status.getY(), juce::jmax (status.getWidth() - 4, 0), captionHeight, juce::Justification::centredLeft);

    const auto icon = computeRateLimitIconArea (status);
    const bool iconShown = footerRateLimited && ! icon.isEmpty();

    if (iconShown)
        drawAlertIcon (g, juce::MessageBoxIconType::WarningIcon, icon.toFloat().reduced (1.0f));

    if (footerRequestRateText.isNotEmpty())
    {
        // The rate starts 7 pixels after the caption and moves 17 further for the icon. With the
        // status area at 300 and a caption 60 wide, it starts at 367, or at 384 with the icon.
        const int x = status.getX() + footerCaptionWidth ("API STATUS") + 7 + (iconShown ? 17 : 0);
        g.drawText ("(" + footerRequestRateText + ")", x, status.getY(), juce::jmax (status.getRight() - x, 0), captionHeight, juce::Justification::centredLeft);
    }

    g.setFont (Theme::makeFont (2, 0));
    g.setColour (footerValueColour());
    g.drawFittedText (footerServiceStatusText, status.getX() + 4, status.getY() + captionHeight, juce::jmax (status.getWidth() - 4, 0),
                      status.getHeight() - captionHeight, juce::Justification::centredLeft, 1);

    paintFooterCaption (g, footer.browserCaptionArea, "Browser");
    paintFooterCaption (g, footer.zoomCaptionArea, "Zoom");
}

void AmpEditorComponent::refreshFooterDynamicContent()
{
    // Without a load callback the footer shows "--" instead of a number.
    const auto cpuText = cpuLoadPercent ? juce::String (cpuLoadPercent(), 1) + "%" : juce::String ("--");
    juce::String statusText, rateText;
    bool rateLimited = false;

    // With no controller the texts stay empty and the limit flag false, which clears whatever was
    // shown before.
    if (controller != nullptr)
    {
        const auto view = controller->getViewState();
        statusText = toneBrowser != nullptr ? toneBrowser->statusLabel.getText() : view.statusMessage;

        // While the rate is switched off its text stays empty, and paint() takes that as nothing
        // to draw.
        if (footerShowsRequestRate)
            rateText = toneBrowser != nullptr ? ToneBrowser::formatRequestRateText (*toneBrowser) : juce::String (view.requestsThisMinute) + "/min";

        // The limit is a point in time in milliseconds, so the warning goes away on the first
        // refresh after it has passed.
        rateLimited = view.rateLimitedUntil > juce::Time::currentTimeMillis();
    }

    const auto footer = currentFooterLayout();

    if (cpuText != footerCpuText)
    {
        footerCpuText = cpuText;
        repaint (footer.cpuArea.getIntersection (getLocalBounds()));
    }

    // Status, rate and icon share one area, so a change in any of them repaints it once.
    if (statusText != footerServiceStatusText || rateText != footerRequestRateText || rateLimited != footerRateLimited)
    {
        footerServiceStatusText = statusText;
        footerRequestRateText = rateText;
        footerRateLimited = rateLimited;
        repaint (footer.statusArea.getIntersection (getLocalBounds()));
    }
}

void AmpEditorComponent::handleFooterClick (const juce::MouseEvent& event)
{
    // The click may have started on a child component, so the component first pressed is used when
    // it is known.
    auto* origin = event.originalComponent != nullptr ? event.originalComponent : event.eventComponent;

    // Clicks from outside the editor's own component tree are ignored.
    if (origin == nullptr || (origin != this && ! isParentOf (origin)))
        return;

    const auto position = event.getEventRelativeTo (this).getPosition();

    // One press can arrive more than once, for instance through a child and the editor. Its press
    // time identifies it, so a repeat does not toggle the rate straight back.
    if (! currentFooterLayout().statusArea.contains (position) || event.mouseDownTime == footerLastToggleMouseDownTime)
        return;

    footerShowsRequestRate = ! footerShowsRequestRate;
    footerLastToggleMouseDownTime = event.mouseDownTime;
    // Refreshing at once makes the rate appear or vanish with the click instead of at the next
    // update.
    refreshFooterDynamicContent();
}

} // namespace Karvo::Pelorin
