// The tuner's open and close transition, the browser expansion animation and the editor's
// 16 ms animation timer that drives both.

#include "AmpEditorComponent.h"

#include "AmpEditorTunerTransition.h"
#include "service/Controller.h"
#include "ui/ProcessFlags.h"

#include <cmath>

namespace Karvo::Pelorin
{

namespace
{

// Time for a full run from closed to open. A transition turned round halfway needs just the part
// that is left, as progress moves at a fixed rate.
constexpr double tunerSeconds = 0.36;
constexpr double browserSeconds = 0.22;

double stepSeconds (double& lastTickMs)
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // A last tick of 0 means the animation has just begun, so one frame of 1/60 second is assumed.
    // Longer gaps are cut to 0.05 seconds: after a stall of 200 ms the tuner moves by 0.05 / 0.36,
    // about 0.14, instead of jumping more than half the way.
    const double dt = lastTickMs <= 0.0 ? 1.0 / 60.0 : juce::jlimit (0.0, 0.05, (now - lastTickMs) / 1000.0);
    lastTickMs = now;
    return dt;
}

} // namespace

void AmpEditorComponent::closeOpenPopovers()
{
    dismissEqResetPopover();
    dismissPdcPopover();
}

// Releases both images. With the valid flag down the transition paints nothing, and timerCallback
// takes new snapshots if the tuner is still shown.
void AmpEditorComponent::dropTunerSnapshots()
{
    tunerClosedSnapshot = {};
    tunerPanelSnapshot = {};
    tunerSnapshotArea = {};
    tunerSnapshotScale = 1.0f;
    tunerSnapshotsValid = false;
}

void AmpEditorComponent::repaintTunerCover()
{
    // The margin of 24 pixels goes beyond the cover area and is cut at the editor's edge. The same
    // rectangle is used for the overlay, which therefore has to share the editor's origin.
    const auto area = tunerCoverArea().expanded (24).getIntersection (getLocalBounds());
    repaint (area);
    tunerTransitionComponent->repaint (area);
}

void AmpEditorComponent::updatePackSelectorsEnabled()
{
    // All three tests are needed: while the tuner closes, tunerOpen is already false but
    // tunerShown stays true until finishTunerTransition.
    const bool closed = ! tunerShown && ! tunerOpen && tunerProgress <= 0.0001;

    for (auto* selector : { &pedalPackSelector, &ampPackSelector, &cabPackSelector })
        selector->setInteractionEnabled (closed);
}

// tunerOpen is the goal and changes at once, tunerShown says the tuner is still on screen, and
// tunerProgress runs between them. The phone goes straight to the end state; the desktop sets the
// goal and lets timerCallback and finishTunerTransition do the rest.
void AmpEditorComponent::setTunerOpen (bool open)
{
    if (open == tunerOpen)
        return;

    // Done before the focus is recorded below, because a closing popover may give the focus back
    // to its opener.
    closeOpenPopovers();

    if (phoneLayoutActive)
    {
        // Goal, visibility, progress and both direction flags are set to their final values
        // together, so the timer finds no tuner work left.
        tunerOpen = tunerShown = open;
        tunerProgress = open ? 1.0 : 0.0;
        tunerOpening = tunerClosing = false;
        tunerLastTickMs = 0.0;

        if (tuner.isActive() != open)
            tuner.setActive (open);

        if (tunerMuteChanged)
            tunerMuteChanged (open && tunerAutoMute);

        tunerButton->setToggleState (open, juce::dontSendNotification);

        if (tunerOpenChanged)
            tunerOpenChanged (open);

        dropTunerSnapshots();
        resized();
        repaint();
        return;
    }

    if (open)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // A focus inside the editor is remembered for closing; otherwise the tuner button takes
        // its place.
        tunerFocusReturn = (focused != nullptr && (focused == this || isParentOf (focused))) ? focused : static_cast<juce::Component*> (tunerButton.get());
    }
    else if (tunerFocusReturn == nullptr)
    {
        // The remembered component may have been deleted while the tuner was open, which leaves
        // the pointer null.
        tunerFocusReturn = tunerButton.get();
    }

    tunerOpen = open;
    // True for closing as well, since the panel has to stay on screen until the transition is
    // over.
    tunerShown = true;
    tunerLastTickMs = 0.0;
    tunerOpening = open;
    tunerClosing = ! open;

    // The output mutes only while the tuner is open and auto-mute is on.
    if (tunerMuteChanged)
        tunerMuteChanged (tunerAutoMute ? open : false);

    tunerButton->setToggleState (open, juce::dontSendNotification);

    // Just the start is handled here. When closing, the tuner goes on running until
    // finishTunerTransition stops it.
    if (open && ! tuner.isActive())
        tuner.setActive (true);

    if (tunerOpenChanged)
        tunerOpenChanged (open);

    if (! isTimerRunning())
        startTimer (16);

    // Old images are dropped and new ones taken at each change of direction, so a reversal shows
    // the rig and panel as they are now.
    dropTunerSnapshots();
    beginTunerTransition();
    updatePackSelectorsEnabled();
    resized();
    repaintTunerCover();
}

// Takes two pictures, the rig without the tuner and the tuner panel alone, by changing visibility
// and bounds for a moment and putting them back before it returns. The transition then moves these
// images instead of live controls.
void AmpEditorComponent::beginTunerTransition()
{
    const auto area = tunerCoverArea();

    // With nothing to capture the snapshots stay invalid, and timerCallback tries again at its
    // next tick.
    if (area.isEmpty() || getWidth() <= 0 || getHeight() <= 0)
    {
        dropTunerSnapshots();
        return;
    }

    // The images are taken at the display's scale to stay sharp: an area of 400 by 300 at scale 2
    // gives 800 by 600 pixels. It is never below 1.
    const float scale = juce::jmax (1.0f, juce::Component::getApproximateScaleFactorForComponent (this));

    // The rig as it looks with the tuner closed.
    struct Recorded { juce::Component* component; bool visible, enabled; };
    std::vector<Recorded> recorded;

    // Visibility and enabled state are noted for each child before any is touched, because both
    // are overwritten for the picture.
    for (auto* child : middleAreaComponents())
        recorded.push_back ({ child, child->isVisible(), child->isEnabled() });

    const bool panelVisible = tunerPanel.isVisible(), panelEnabled = tunerPanel.isEnabled();
    const bool transitionVisible = tunerTransitionComponent->isVisible();
    tunerSnapshotCapturing = true;

    for (auto& r : recorded)
    {
        // Three kinds need three rules: a spinner shows if its slot is loading, a selector if it
        // has a pack, and the rest if the layout gave them an area. Showing all of them would put
        // idle controls into the picture.
        const bool isSpinner = r.component == &ampSpinner || r.component == &pedalSpinner;
        const bool isSelector = dynamic_cast<LoadedModelPackSelector*> (r.component) != nullptr;

        if (isSpinner)
            r.component->setVisible ((r.component == &ampSpinner ? ampModelAccess : pedalModelAccess).isLoading());
        else if (isSelector)
            r.component->setVisible (static_cast<LoadedModelPackSelector*> (r.component)->getSelection().hasPack);
        else
            r.component->setVisible (! r.component->getBounds().isEmpty());

        // Disabled controls can be drawn dimmed, and the picture is to show the rig in its normal
        // state.
        r.component->setEnabled (true);
    }

    // Both cover the area being captured and would otherwise end up in the picture of the rig.
    tunerPanel.setVisible (false);
    tunerTransitionComponent->setVisible (false);
    tunerClosedSnapshot = createComponentSnapshot (area, true, scale);
    tunerSnapshotCapturing = false;

    tunerTransitionComponent->setVisible (transitionVisible);
    tunerPanel.setVisible (panelVisible);
    tunerPanel.setEnabled (panelEnabled);

    for (const auto& r : recorded)
    {
        r.component->setVisible (r.visible);
        r.component->setEnabled (r.enabled);
    }

    // The tuner panel alone, at the place it will take.
    const auto panelBounds = tunerPanel.getBounds();
    // The panel may not have its place yet, as setTunerOpen runs the layout after this method. It
    // is given the size of the area for the picture and its old bounds afterwards.
    tunerPanel.setBounds (area);
    tunerPanel.setVisible (true);
    tunerPanel.setEnabled (true);
    tunerPanelSnapshot = tunerPanel.createComponentSnapshot ({ 0, 0, area.getWidth(), area.getHeight() }, true, scale);
    tunerPanel.setBounds (panelBounds);
    tunerPanel.setVisible (panelVisible);
    tunerPanel.setEnabled (panelEnabled);

    tunerSnapshotArea = area;
    tunerSnapshotScale = scale;
    // One missing image makes the pair unusable, since paint relies on this flag for both.
    tunerSnapshotsValid = tunerClosedSnapshot.isValid() && tunerPanelSnapshot.isValid();
}

void AmpEditorComponent::finishTunerTransition (double target, double previousProgress)
{
    // Set to the exact goal so that no rounding remainder is left for later comparisons.
    tunerProgress = target;
    tunerLastTickMs = 0.0;

    if (! tunerOpen)
    {
        // On the desktop this is where the tuner leaves the screen after closing, and the tuner
        // itself stops here too.
        tunerShown = false;

        if (tuner.isActive())
            tuner.setActive (false);

        dropTunerSnapshots();
    }

    // The transition is over before the layout runs: the controls it hides while the tuner
    // closes (the post-EQ reset button) come back now, not at some later layout.
    const bool opened = tunerOpen && tunerOpening;
    const bool closed = ! tunerOpen && tunerClosing;

    if (opened)
        tunerOpening = false;

    if (closed)
        tunerClosing = false;

    updatePackSelectorsEnabled();
    resized();

    if (opened)
    {
        // Must follow the layout above, because the panel cannot take the focus before it is
        // showing.
        if (tunerPanel.isShowing())
            tunerPanel.grabKeyboardFocus();
    }

    if (closed)
    {
        auto* back = tunerFocusReturn.get();

        // The remembered control may have been hidden or disabled in the meantime; the tuner
        // button is the second choice, and if that cannot take the focus either, it stays where it
        // is.
        if (back != nullptr && back->isShowing() && back->isEnabled())
            back->grabKeyboardFocus();
        else if (tunerButton->isShowing() && tunerButton->isEnabled())
            tunerButton->grabKeyboardFocus();
    }

    if (std::abs (previousProgress - tunerProgress) > 0.0001)
        repaintTunerCover();
}

void AmpEditorComponent::timerCallback()
{
    // Tuner.
    const double target = tunerOpen ? 1.0 : 0.0;

    // The direction flags keep this branch alive even when progress already equals the goal, so
    // that the finishing work is not skipped.
    if (! (std::abs (tunerProgress - target) < 0.0001 && ! tunerOpening && ! tunerClosing))
    {
        if (tunerShown && ! tunerSnapshotsValid)
            beginTunerTransition();

        const double previous = tunerProgress;

        // Happens when the tuner is opened and closed again before the first tick: progress and
        // goal are both 0 but tunerClosing is set, so the transition is finished without moving.
        if (std::abs (tunerProgress - target) < 0.0001)
        {
            finishTunerTransition (target, previous);
        }
        else
        {
            const double dt = stepSeconds (tunerLastTickMs);
            // A step of 0.018 seconds moves progress by 0.018 / 0.36 = 0.05. Closing runs the same
            // way with the sign turned, from wherever progress stands.
            tunerProgress = juce::jlimit (0.0, 1.0, tunerProgress + (tunerOpen ? dt : -dt) / tunerSeconds);

            if (std::abs (tunerProgress - target) < 0.0001)
                finishTunerTransition (target, previous);
            else
                repaintTunerCover();
        }
    }

    // Browser expansion.
    if (browserExpansionAnimating)
    {
        browserExpansionElapsed += stepSeconds (browserExpansionLastTickMs);
        const double t = juce::jlimit (0.0, 1.0, browserExpansionElapsed / browserSeconds);
        // Fast at first, slow at the end: halfway through the time, t = 0.5 gives 1 - 0.125 =
        // 0.875 of the distance.
        const double eased = 1.0 - std::pow (1.0 - t, 3.0);
        const double goal = browserExpanded ? 1.0 : 0.0;
        browserExpansionProgress = browserExpansionStart + (goal - browserExpansionStart) * eased;

        if (t >= 1.0)
        {
            // The flag drops before the callback below, so the last call reports the exact goal
            // and a third argument of false.
            browserExpansionProgress = goal;
            browserExpansionAnimating = false;
        }

        // The window follows the animation; its third argument says whether it collapses.
        if (browserExpansionChanged)
            browserExpansionChanged (browserExpanded, browserExpansionProgress, ! browserExpanded && browserExpansionAnimating);
        else
            resized();

        repaint();
    }

    // Resize settle.
    if (resizeSettlePending && juce::Time::getMillisecondCounterHiRes() >= resizeSettleDeadlineMs)
        resizeSettlePending = false;

    // The timer is shared, so it stops just when the tuner, the browser and the resize wait are
    // all done. The tuner test mirrors the one at the top; if they differed, the timer could stop
    // before a transition is finished.
    if (! browserExpansionAnimating && std::abs (tunerProgress - (tunerOpen ? 1.0 : 0.0)) < 0.0001 && ! tunerOpening && ! tunerClosing
        && ! resizeSettlePending)
        stopTimer();
}

void AmpEditorComponent::toggleBrowserExpansion()
{
    browserExpanded = ! browserExpanded;

    if (controller != nullptr)
        controller->setBrowserExpanded (browserExpanded);

    // Starting from the current progress lets a second click halfway turn the animation round
    // without a jump. Each run takes the full browserSeconds, however short the way.
    browserExpansionStart = browserExpansionProgress;
    browserExpansionElapsed = 0.0;
    // Set to now instead of 0, so the first tick measures real time rather than assuming one
    // frame.
    browserExpansionLastTickMs = juce::Time::getMillisecondCounterHiRes();
    browserExpansionAnimating = true;

    if (browserExpansionButton != nullptr && browserExpansionButton->isExpanded() != browserExpanded)
    {
        browserExpansionButton->setExpanded (browserExpanded);
        browserExpansionButton->repaint();
    }

    if (! isTimerRunning())
        startTimer (16);

    // Called once before the first tick with the progress still unchanged, so the window learns
    // the new direction at once.
    if (browserExpansionChanged)
        browserExpansionChanged (browserExpanded, browserExpansionProgress, ! browserExpanded);
    else
        resized();

    repaint();
}

double AmpEditorComponent::TunerTransitionComponent::ease (double p)
{
    p = juce::jlimit (0.0, 1.0, p);
    // Slow at both ends: 0.25 gives 0.0625, 0.75 gives 0.9375, and the two halves meet at 0.5.
    const double e = p < 0.5 ? 4.0 * p * p * p : 1.0 - std::pow (2.0 - 2.0 * p, 3.0) / 2.0;
    return juce::jlimit (0.0, 1.0, e);
}

void AmpEditorComponent::TunerTransitionComponent::paintCard (juce::Graphics& g, const juce::Image& image, float x, float y, float w, float h,
                                                              float opacity, float dimming) const
{
    if (! image.isValid() || w <= 0.0f || h <= 0.0f)
        return;

    // The corner radius is 8 percent of the height, at most 8: a height of 50 gives 4, and from
    // 100 up it stays 8.
    const float r = juce::jmin (0.08f * h, 8.0f);
    const juce::Rectangle<float> card (x, y, w, h);
    g.setColour (juce::Colour (darkAppearanceActive ? 0xFF111311 : 0xFFDBE2EC));
    // A solid base goes under the image, so that a card drawn with less opacity fades towards this
    // colour and not into what lies behind it.
    g.fillRoundedRectangle (card, r);
    {
        // The clip and the opacity apply to the image and its dimming; they are undone at the end
        // of the block so that the border is drawn unclipped.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (card, r);
        g.reduceClipRegion (clip);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));
        g.drawImage (image, card, juce::RectanglePlacement::stretchToFit);

        if (dimming > 0.0f)
        {
            // Dimming is limited to 0.72 and turned into a byte: 0.4 gives 102. The cast matters,
            // because withAlpha also has a float version that expects 0 to 1.
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) juce::roundToInt (255.0f * juce::jmin (0.72f, dimming))));
            g.fillRoundedRectangle (card, r);
        }
    }
    g.setColour (juce::Colour (darkAppearanceActive ? 0x6B29302E : 0x52B6C0CE));
    // The half-pixel inset puts the one-pixel line on whole pixels, and the maxima keep a tiny
    // card from getting a negative size.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), r, 1.0f);
}

void AmpEditorComponent::TunerTransitionComponent::paint (juce::Graphics& g)
{
    if (! editor.tunerSnapshotsValid)
        return;

    const auto area = editor.tunerSnapshotArea.toFloat();
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    g.reduceClipRegion (editor.tunerSnapshotArea);
    const float e = (float) ease (editor.tunerProgress);

    // Rises from 0 to 1 at the middle and falls back to 0, so the shadow is there just while the
    // cards move.
    const float s = std::sin (juce::MathConstants<float>::pi * e);

    if (s > 0.01f && W >= 1.0f && H >= 1.0f)
    {
        // The shadow measures between 0.64 and 0.74 of the area and is largest halfway.
        const float k = juce::jmax (0.01f, 0.64f + 0.1f * s);
        const auto shadow = juce::Rectangle<float> (k * W, k * H).withCentre ({ X + W / 2.0f, Y + 0.56f * H });
        const bool dark = darkAppearanceActive;
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) (dark ? 0x57 : 0x2E)), 0.0f, shadow.getY(),
                                                 juce::Colours::black.withAlpha ((juce::uint8) (dark ? 0x42 : 0x1F)), 0.0f, shadow.getBottom(), false));
        g.fillRoundedRectangle (shadow, 8.0f);
    }

    // The rig card shrinks from full size to half while the panel grows from half to full. Both
    // measure 0.75 at e = 0.5, the point where the drawing order changes.
    const float a = juce::jmax (0.01f, 1.0f - 0.5f * e);
    const float b = juce::jmax (0.01f, 0.5f + 0.5f * e);
    const auto closedCard = [&]
    {
        // Left out at the very end, when the panel covers it. Halfway its opacity is 0.83 and its
        // dimming 0.28.
        if (e < 0.995f)
            paintCard (g, editor.tunerClosedSnapshot, X + (W - a * W) / 2.0f, Y + (H - a * H) / 2.0f, a * W, a * H, 1.0f - 0.34f * e, 0.4f * e + 0.08f);
    };
    const auto panelCard = [&]
    {
        // The panel slides in from above: it starts 0.62 of the height higher, is 0.31 higher
        // halfway and ends centred, while its dimming goes from 0.42 to 0.
        if (e > 0.005f)
            paintCard (g, editor.tunerPanelSnapshot, X + (W - b * W) / 2.0f, Y + (H - b * H) / 2.0f - 0.62f * H * (1.0f - e), b * W, b * H,
                       0.36f + 0.64f * e, 0.42f * (1.0f - e));
    };

    // The later call lies in front, so the rig card is on top in the first half and the panel in
    // the second. Closing runs through the same values backwards.
    if (e < 0.5f)
    {
        panelCard();
        closedCard();
    }
    else
    {
        closedCard();
        panelCard();
    }
}

} // namespace Karvo::Pelorin
