/*
 * Builds the plug-in's window around the rig editor and keeps its size, zoom, focus and overlays
 * in step. Sizes are kept in logical units, without the zoom: logicalSize() divides the window's
 * pixels by the zoom, and setSize() calls multiply by it again. Zoom requests and the browser's
 * folding both go through refitZoom(), then applyResizeLimits(), then setSize(), which brings
 * resized() to lay out the children and, once size tracking is on, to save the user's size.
 * Callbacks that may outlive the window hold a weak reference to it; the processor's restore
 * callback holds a plain pointer, which the destructor clears.
 */
#include "PluginEditor.h"
#include "StandaloneAudioSettings.h"
#include "WindowFit.h"

#include "plugin/PluginProcessor.h"
#include "service/Controller.h"
#include "service/JsonValues.h"
#include "ui/ProcessFlags.h"
#include "ui/SettingsStore.h"
#include "ui/Theme.h"
#include "ui/editor/ReleaseAnnouncements.h"

#include <cmath>

namespace
{

namespace Settings = Karvo::Pelorin::SettingsStore;
using Karvo::Pelorin::AmpEditorComponent;
using Karvo::Pelorin::PhoneDestination;

// Rounds by the current floating-point mode, by default to the nearest integer with ties to the
// even one: 2.5 gives 2, 3.5 gives 4.
int roundHalfToEven (double value)
{
    return static_cast<int> (std::nearbyint (value));
}

// The settings file is anyone's to edit: a number beyond the int range is held at its end.
int readEditorInt (const juce::var& section, const juce::Identifier& key, int defaultValue)
{
    // A missing key yields a void value, which selects the default; a key that is present is
    // converted, whatever its type.
    const auto value = section.getProperty (key, {});
    return value.isVoid() ? defaultValue : Karvo::Pelorin::Tone3000::jsonInt32 (value);
}

} // namespace

// Ties the processor's editor-open flag to this member's lifetime, so the flag is cleared however
// the editor goes, even when a later step of its constructor throws.
PluginEditor::OpenMark::OpenMark (PluginProcessor& owner)
    : processor (owner)
{
    processor.setEditorOpen (true);
}

PluginEditor::OpenMark::~OpenMark()
{
    processor.setEditorOpen (false);
}

// Each instance retains the shared theme resources once and releases them once in its destructor,
// so the calls stay balanced with several editors open.
PluginEditor::SharedStyle::SharedStyle()
{
    Karvo::Pelorin::Theme::retainSharedResources();
}

PluginEditor::SharedStyle::~SharedStyle()
{
    Karvo::Pelorin::Theme::releaseSharedResources();
}

PluginEditor::PluginEditor (PluginProcessor& processor)
    : juce::AudioProcessorEditor (&processor),
      openMark (processor),
      pluginProcessor (processor)
{
    using Rig = Karvo::Pelorin::Processor;

    // The controller loads into the rig through the processor's switchable adapters, in
    // the order pedal model, pedal impulse, amp model, cab model, cab impulse.
    Karvo::Pelorin::Tone3000::Controller::SlotAccess access;
    access.pedalModel = &processor.getModelAccess (Rig::pedal);
    access.pedalImpulse = &processor.getPedalImpulseAccess();
    access.ampModel = &processor.getModelAccess (Rig::amp);
    access.cabModel = &processor.getModelAccess (Rig::cab);
    access.cabImpulse = &processor.getCabImpulseAccess();
    // Created before the rig editor, which is given the raw pointer, and destroyed after it.
    controller = std::make_unique<Karvo::Pelorin::Tone3000::Controller> (access, &processor.getBrowserSessionState());

    // Read before the rig editor is built, since the zoom is one of its constructor arguments.
    zoom = clampZoom (Settings::readEditorZoom());

    ampEditor = std::make_unique<AmpEditorComponent> (AmpEditorComponent::Dependencies {
        processor, processor.getParameters(), processor.getModelAccess (Rig::pedal), processor.getPedalImpulseAccess(),
        processor.getModelAccess (Rig::amp), processor.getModelAccess (Rig::cab), processor.getCabImpulseAccess(), processor.getTuner(),
        controller.get(), processor.getBrowserSessionState(), processor.getPresetSessionState(),
        [&processor] { processor.requestLatencyUpdate(); },
        [&processor] { return processor.takeInputMeterSnapshot(); },
        [&processor] { return processor.takeOutputMeterSnapshot(); },
        [&processor] { return processor.getProcessingLoadPercent(); },
        // Only the standalone application has audio devices to choose.
        [safe = juce::WeakReference<PluginEditor> (this)] { if (auto* window = safe.get()) window->showAudioSettings(); },
        Karvo::Pelorin::StandaloneAudioSettings::isAvailable(), {},
        [safe = juce::WeakReference<PluginEditor> (this)] (double requested)
        { if (auto* window = safe.get()) window->zoomChanged (requested); },
        zoom,
        [safe = juce::WeakReference<PluginEditor> (this)] (bool expanded, double amount, bool collapsing)
        { if (auto* window = safe.get()) window->browserExpansionChanged (expanded, amount, collapsing); },
        [&processor] (bool muted) { processor.setTunerOutputMuted (muted); },
        [safe = juce::WeakReference<PluginEditor> (this)] (bool open)
        {
            if (auto* window = safe.get())
            {
                // tunerOpen mirrors the rig editor's state for refreshNavigationToggles(). The bar
                // is created after the rig editor, so this callback must not run while the rig
                // editor is still being constructed.
                window->tunerOpen = open;
                window->phoneNavigationBar->setVisible (false);
                window->refreshNavigationToggles();
            }
        },
        false, false });

    phoneNavigationBar = std::make_unique<Karvo::Pelorin::PhoneNavigationBar> ([this] (PhoneDestination d) { selectPhoneDestination (d); });

    auto& releases = Karvo::Pelorin::ReleaseAnnouncements::get();
    updateBadge = std::make_unique<Karvo::Pelorin::UpdateAvailableBadge> (
        [&releases] { return releases.isUpdateAvailable(); }, [&releases] { return releases.getLatestVersion(); },
        [&releases] (Karvo::Pelorin::UpdateAvailableBadge::StateCallback callback) -> std::function<void()>
        {
            // The returned function owns the way out of the subscription: it carries the token,
            // and calling it unsubscribes exactly this callback.
            const int token = releases.subscribe (std::move (callback));
            return [&releases, token] { releases.unsubscribe (token); };
        });
    updateBadge->setAlwaysOnTop (true);
    updateBadge->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // Captures a plain this, so the destructor has to clear the callback before anything it uses
    // is destroyed.
    pluginProcessor.onStateRestored = [this] (const juce::ValueTree& state) { stateRestored (state); };

    addAndMakeVisible (*ampEditor);
    phoneNavigationBar->setVisible (false);
    addAndMakeVisible (*phoneNavigationBar);
    phoneNavigationBar->setVisible (false);
    addChildComponent (*updateBadge);
    updateBadge->refresh();

    // The host shows the window after this returns: take the keyboard focus then, once.
    setWantsKeyboardFocus (true);
    juce::MessageManager::callAsync ([safe = juce::WeakReference<PluginEditor> (this)]
                                     { if (auto* window = safe.get()) window->grabFocusOnce(); });

    setResizable (true, true);
    const auto section = Settings::getSection (Settings::load(), "editor");
    const int width = juce::jlimit (minimumWidth, maximumWidth, readEditorInt (section, "width", defaultWidth));
    // Kept even when the browser starts folded: it is the height that browserExpansionChanged()
    // later grows the window to.
    expandedHeight = juce::jlimit (minimumExpandedHeight, maximumExpandedHeight, readEditorInt (section, "height", defaultExpandedHeight));
    applyResizeLimits();
    const int height = ampEditor->isBrowserExpanded() ? expandedHeight : collapsedHeight;
    // Setting the size calls resized() at once, which dereferences the rig editor, the navigation
    // bar and the badge, so all three must exist by now.
    setSize (roundHalfToEven (width * zoom), roundHalfToEven (height * zoom));

    lastLogicalBounds = {};
    // Tracking starts from the message loop, after the constructor and the host's first calls, so
    // the opening size is not taken for one the user chose.
    juce::MessageManager::callAsync ([safe = juce::WeakReference<PluginEditor> (this)]
                                     { if (auto* window = safe.get()) window->startSizeTracking(); });
}

PluginEditor::~PluginEditor()
{
    // The order matters: first no restore can reach the window any more, then the children go, and
    // the controller last, because the rig editor holds a raw pointer to it.
    pluginProcessor.onStateRestored = nullptr;
    audioSettingsOverlay.reset();
    updateBadge.reset();
    phoneNavigationBar.reset();
    ampEditor.reset();
    controller.reset();
}

// Holds a zoom between 0.5 and 4.0: 0.3 becomes 0.5, and 5.0 becomes 4.0.
double PluginEditor::clampZoom (double value) noexcept
{
    return value < 0.5 ? 0.5 : std::min (value, 4.0);
}

void PluginEditor::stateRestored (const juce::ValueTree& state)
{
    ++restoredStateCount;
    // A ValueTree is a reference to shared data, so this keeps the same tree as the caller's, not
    // a snapshot of it.
    lastRestoredState = state;
    // The controller takes the browser state first; the processor has read the restored
    // preset session, which the menu then shows.
    controller->restoreFromPluginState (state);
    ampEditor->presetMenu.restoreSessionPreset();
    ampEditor->presetMenu.repaint();
}

// The area a window may use on the display the editor is on. An editor that is not yet in any
// native window has no meaningful screen position, so the primary display stands in; with no
// display at all the area is empty.
juce::Rectangle<int> PluginEditor::getAvailableDisplayArea() const
{
    if (displayAreaForTesting)
        return displayAreaForTesting();

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isOnDesktop() || getPeer() != nullptr ? displays.getDisplayForRect (getScreenBounds()) : nullptr;

    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

// The window's size with the zoom taken out, held to the range its state allows. With the browser
// folded, low and high are equal and the height is collapsedHeight whatever the pixels say; while
// it folds away, any height between the two extremes passes. The result depends on the current
// zoom, so callers that change the zoom read it first.
juce::Rectangle<int> PluginEditor::logicalSize() const
{
    const int width = juce::jlimit (minimumWidth, maximumWidth, roundHalfToEven (getWidth() / zoom));
    int low = collapsedHeight, high = collapsedHeight;

    if (browserCollapsing)
        high = maximumExpandedHeight;
    else if (ampEditor->isBrowserExpanded())
        low = minimumExpandedHeight, high = maximumExpandedHeight;

    return { 0, 0, width, juce::jlimit (low, high, roundHalfToEven (getHeight() / zoom)) };
}

// Sets the pixel limits for the current zoom and browser state, so it must follow a change of
// either. Folded, both height limits are equal and only the width can be dragged; while folding
// away, the lower limit drops to collapsedHeight so that the animation can pass below
// minimumExpandedHeight.
void PluginEditor::applyResizeLimits()
{
    const bool tall = browserCollapsing || ampEditor->isBrowserExpanded();
    const int low = tall && ! browserCollapsing ? minimumExpandedHeight : collapsedHeight;
    const int high = tall ? maximumExpandedHeight : collapsedHeight;
    setResizeLimits (roundHalfToEven (minimumWidth * zoom), roundHalfToEven (low * zoom), roundHalfToEven (maximumWidth * zoom),
                     roundHalfToEven (high * zoom));
}

// The application's window around the editor, or null in a plug-in, where the window is the
// host's, and while the editor is not yet inside a window on the desktop. Callers take null as
// nothing to move or measure.
juce::Component* PluginEditor::standaloneWindow() const
{
    if (! Karvo::Pelorin::StandaloneAudioSettings::isAvailable())
        return nullptr;

    auto* top = getTopLevelComponent();
    return top != this && top->isOnDesktop() ? top : nullptr;
}

juce::BorderSize<int> PluginEditor::nativeFrame (const juce::Component& top)
{
    if (auto* peer = top.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}

juce::Point<int> PluginEditor::windowFrame() const
{
    const auto* top = standaloneWindow();

    if (top == nullptr)
        return {};

    const auto native = nativeFrame (*top);
    // What the window adds around the editor in pixels: the wrapper's own parts plus the native
    // frame. An editor 1000 wide in a 1010 wide window with native borders of 1 on each side gives
    // 12. The lower bound of 0 covers a window momentarily smaller than its content.
    return { std::max (0, top->getWidth() - getWidth()) + native.getLeftAndRight(),
             std::max (0, top->getHeight() - getHeight()) + native.getTopAndBottom() };
}

void PluginEditor::keepWindowOnDisplay()
{
    auto* top = standaloneWindow();

    if (top == nullptr)
        return;

    const auto outline = nativeFrame (*top).addedTo (top->getBounds());
    const auto placed = Karvo::Pelorin::placeWindowOnDisplay (outline, getAvailableDisplayArea());

    // The outline includes the native frame but the component's position does not, so the shift is
    // applied rather than the position itself. With a left border of 8 and the outline moved from
    // -8 to 0, the window goes from 0 to 8. Its size is left alone.
    if (placed != outline)
        top->setTopLeftPosition (top->getPosition() + (placed.getPosition() - outline.getPosition()));
}

// Takes the nearest zoom to the request that the display allows, stores it and returns whether it
// changed. It does not resize anything: the caller must then set the limits and the size.
bool PluginEditor::refitZoom (double requested)
{
    requested = clampZoom (requested);
    const auto logical = logicalSize();
    const double fit = Karvo::Pelorin::fitZoomToDisplay (getAvailableDisplayArea(), { logical.getWidth(), logical.getHeight() }, windowFrame());

    // A zoom already beyond the display is held rather than shrunk under the user.
    const double newZoom = (fit < zoom && requested > zoom) ? zoom : std::min (fit, requested);

    if (std::abs (newZoom - zoom) < 0.001)
    {
        // The request was not granted, so the label is put back from the requested figure to the
        // zoom in force.
        if (std::abs (newZoom - requested) >= 0.001)
            ampEditor->zoomLabel.setZoom (zoom);

        return false;
    }

    zoom = newZoom;
    Settings::writeEditorZoom (zoom);
    ampEditor->zoomLabel.setZoom (zoom);
    return true;
}

void PluginEditor::zoomChanged (double requested)
{
    // Read before refitZoom() changes the zoom: dividing the old pixels by the new zoom would give
    // a different logical size, and the window would not scale.
    const auto logical = logicalSize();

    if (! refitZoom (requested))
        return;

    applyResizeLimits();
    setSize (roundHalfToEven (logical.getWidth() * zoom), roundHalfToEven (logical.getHeight() * zoom));
    keepWindowOnDisplay();
}

// Runs for the steps of the browser's unfolding and folding, with amount as the share that is out.
// The first folding call alone records the user's height, as browserCollapsing is set from then on
// and the later, smaller heights are passed over.
void PluginEditor::browserExpansionChanged (bool expanded, double amount, bool collapsing)
{
    const auto logical = logicalSize();

    // The height the user had with the browser out is kept when it starts folding away.
    if (collapsing && ! browserCollapsing && logical.getHeight() >= minimumExpandedHeight)
        expandedHeight = juce::jlimit (minimumExpandedHeight, maximumExpandedHeight, logical.getHeight());

    // Set before refitZoom() and applyResizeLimits(), both of which depend on it for the allowed
    // height.
    browserCollapsing = collapsing;
    // Interpolates between the two heights: with 300 folded and 700 expanded, an amount of 0.25
    // gives 400.
    const int height = roundHalfToEven (collapsedHeight + (expandedHeight - collapsedHeight) * juce::jlimit (0.0, 1.0, amount));
    juce::ignoreUnused (expanded);

    // Asking for the present zoom can only keep or lower it, never raise it. The result is ignored
    // because the limits and size are set below either way.
    refitZoom (zoom);
    applyResizeLimits();
    // Must be set before setSize(), which runs resized() synchronously: the height set here comes
    // from the animation and is not to be saved as the user's.
    skipNextSizeSave = true;
    setSize (roundHalfToEven (logical.getWidth() * zoom), roundHalfToEven (height * zoom));

    // Once the browser is out, a window that grew past the display's edge comes back on.
    if (! ampEditor->isBrowserAnimating())
        keepWindowOnDisplay();
}

void PluginEditor::startSizeTracking()
{
    // The baseline comes before the flag, so a later resized() at this same size finds no
    // difference and saves nothing.
    lastLogicalBounds = logicalSize();
    sizeTrackingActive = true;
    // The application has placed and shown its window by now.
    keepWindowOnDisplay();
}

// Tried from the constructor's queued call and at changes of visibility or parent, whichever first
// finds the editor showing. The attempt is then spent, and a child that already has the focus
// keeps it.
void PluginEditor::grabFocusOnce()
{
    if (! focusPending || ! isShowing())
        return;

    focusPending = false;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused != this && ! isParentOf (focused))
        grabKeyboardFocus();
}

void PluginEditor::visibilityChanged()
{
    grabFocusOnce();
}

void PluginEditor::parentHierarchyChanged()
{
    Karvo::Pelorin::StandaloneAudioSettings::keepWrapperControlsInJuceLook (*this);
    grabFocusOnce();
}

// The tuner is a toggle over the current page and leaves phoneDestination alone, so closing it
// shows the earlier page's button as selected again. Choosing a page closes the tuner first.
void PluginEditor::selectPhoneDestination (PhoneDestination destination)
{
    if (destination == PhoneDestination::Tuner)
    {
        ampEditor->setTunerOpen (! ampEditor->isTunerOpen());
    }
    else
    {
        if (ampEditor->isTunerOpen())
            ampEditor->setTunerOpen (false);

        phoneDestination = destination;
        ampEditor->showPhonePage (destination == PhoneDestination::Browser    ? AmpEditorComponent::browserPage
                                  : destination == PhoneDestination::Settings ? AmpEditorComponent::settingsPage
                                                                              : AmpEditorComponent::rigPage);
    }

    refreshNavigationToggles();
}

void PluginEditor::refreshNavigationToggles()
{
    const auto selected = tunerOpen ? PhoneDestination::Tuner : phoneDestination;

    for (auto d : { PhoneDestination::Rig, PhoneDestination::Browser, PhoneDestination::Tuner, PhoneDestination::Settings })
        phoneNavigationBar->getButton (d).setToggleState (d == selected, juce::dontSendNotification);

    phoneNavigationBar->repaint();
}

// Handles Tab alone; false passes the key on. Tab with Alt or the command key is left alone,
// judged by both the event's modifiers and those held right now. The audio settings come first
// while showing, then the rig editor, and navigation starts at the default target only when no
// particular control has the focus.
bool PluginEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::tabKey)
        return false;

    const auto realtime = juce::ModifierKeys::getCurrentModifiersRealtime();

    if (key.getModifiers().isAltDown() || key.getModifiers().isCommandDown() || realtime.isAltDown() || realtime.isCommandDown())
        return false;

    if (audioSettingsShowing())
        return handleTabInAudioSettings();

    if (ampEditor->handleTabKey (key.getKeyCode(), key.getModifiers().getRawFlags()))
        return true;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || focused == this || focused == ampEditor.get())
        return ampEditor->beginKeyboardNavigation (ampEditor->defaultFocusTarget());

    return false;
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (Karvo::Pelorin::darkAppearanceActive ? 0xFF06090A : 0xFFE3E8F0));
}

void PluginEditor::resized()
{
    // This window always uses the desktop arrangement; a rig editor found in its phone
    // arrangement is brought back, with its controls moved home.
    phoneLayout = false;

    const bool leavingPhone = ampEditor->isPhoneLayoutActive() || ampEditor->arePhoneComponentsMounted();

    if (leavingPhone)
    {
        ampEditor->setPhoneLayoutActive (false);
        ampEditor->setPhoneComponentsMounted (false);
        ampEditor->setRigControlsShown (true);
        ampEditor->setSettingsControlsShown (true);
    }

    phoneNavigationBar->setVisible (false);
    refreshNavigationToggles();
    phoneNavigationBar->setBounds ({});

    const auto logical = logicalSize();
    // The rig editor is laid out in logical units and scaled as a whole: at zoom 1.5, a logical
    // width of 1000 covers 1500 pixels.
    ampEditor->setTransform (juce::AffineTransform::scale ((float) zoom));
    ampEditor->setBounds (logical);

    // setBounds() calls resized() only when the size changes, so controls just moved home need
    // this explicit layout.
    if (leavingPhone)
        ampEditor->resized();

    updateBadge->setTopLeftPosition (getWidth() - updateBadge->getWidth() - 14, 14);
    updateBadge->toFront (false);

    // Comes after the badge is raised, so that an open overlay ends up in front of it.
    layoutAudioSettings();

    if (! sizeTrackingActive)
        return;

    // Only a size the user dragged with the browser fully out is saved. Sizes from the animation
    // or with the browser folded just move the baseline; a width changed while folded reaches the
    // file with the next saved size.
    if (skipNextSizeSave)
    {
        skipNextSizeSave = false;
        lastLogicalBounds = logical;
    }
    else if (! ampEditor->isBrowserExpanded() || ampEditor->isBrowserAnimating())
    {
        lastLogicalBounds = logical;
    }
    else if (logical != lastLogicalBounds)
    {
        lastLogicalBounds = logical;
        expandedHeight = logical.getHeight();
        // The whole file is loaded afresh and written back, so the other sections survive; a root
        // that is not an object is replaced by an empty one.
        auto root = Settings::load();

        if (! root.isObject())
            root = juce::var (new juce::DynamicObject());

        if (auto* section = Settings::getOrCreateSection (*root.getDynamicObject(), "editor"))
        {
            section->setProperty ("width", logical.getWidth());
            section->setProperty ("height", logical.getHeight());
        }

        Settings::save (root);
    }
}

void PluginEditor::showAudioSettings()
{
    auto* deviceManager = Karvo::Pelorin::StandaloneAudioSettings::findDeviceManager();

    if (deviceManager == nullptr)
        return;

    if (audioSettingsOverlay == nullptr)
    {
        audioSettingsOverlay = std::make_unique<Karvo::Pelorin::AudioSettingsOverlay> (
            *deviceManager, [safe = juce::WeakReference<PluginEditor> (this)] { if (auto* window = safe.get()) window->closeAudioSettings(); });
        // Above the update badge, which is always on top too.
        audioSettingsOverlay->setAlwaysOnTop (true);
        addChildComponent (*audioSettingsOverlay);
    }

    // Read before the overlay is made visible. On a repeated request the opener must not be
    // recorded again, since the focus may by then be inside the overlay, and closing would try to
    // return it there.
    const bool wasShowing = audioSettingsOverlay->isVisible();
    audioSettingsOverlay->setVisible (true);
    layoutAudioSettings();

    if (wasShowing)
        return;

    // The rig behind is veiled: none of its controls keeps the focus or is a stop.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    audioSettingsOpener = focused != nullptr && isParentOf (focused) ? focused : ampEditor->settingsGear.get();
    ampEditor->setCoveredByOverlay (true);
    audioSettingsOverlay->grabKeyboardFocus();
}

// Needs an existing overlay. Returning false lets JUCE move the focus to the next control;
// otherwise navigation begins at the focused control, or at the overlay's default one when the
// focus is outside it.
bool PluginEditor::handleTabInAudioSettings()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool inside = audioSettingsOverlay->isParentOf (focused);

    if (inside && Karvo::Pelorin::keyboardNavigationActive)
        return false;

    auto* target = inside ? focused : audioSettingsOverlay->createKeyboardFocusTraverser()->getDefaultComponent (audioSettingsOverlay.get());
    return ampEditor->beginKeyboardNavigation (target);
}

void PluginEditor::layoutAudioSettings()
{
    if (audioSettingsOverlay == nullptr)
        return;

    audioSettingsOverlay->setLayoutMode (Karvo::Pelorin::AudioSettingsOverlay::fullLayout);
    audioSettingsOverlay->setBounds (getLocalBounds());
    audioSettingsOverlay->toFront (false);
}

void PluginEditor::closeAudioSettings()
{
    if (audioSettingsOverlay == nullptr)
        return;

    // The close button's click is still running: the overlay goes after it, unless it was
    // shown again in between.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Judged before hiding, which can itself move the focus. A focus held elsewhere is not taken
    // away; otherwise it returns to the control that had it at opening, or to the settings button
    // when that one is gone, hidden or disabled.
    const bool heldFocus = focused == nullptr || focused == this || audioSettingsOverlay->isParentOf (focused);
    audioSettingsOverlay->setVisible (false);
    ampEditor->setCoveredByOverlay (false);

    if (heldFocus)
    {
        auto* opener = audioSettingsOpener.get();

        if (opener != nullptr && opener->isShowing() && opener->isEnabled())
            opener->grabKeyboardFocus();
        else if (ampEditor->settingsGear != nullptr && ampEditor->settingsGear->isShowing())
            ampEditor->settingsGear->grabKeyboardFocus();
    }

    juce::MessageManager::callAsync ([safe = juce::WeakReference<PluginEditor> (this)]
                                     {
                                         // The window may be closed before this runs, and an
                                         // earlier queued call may already have destroyed the
                                         // overlay, so both are checked.
                                         if (auto* window = safe.get())
                                             if (window->audioSettingsOverlay != nullptr && ! window->audioSettingsOverlay->isVisible())
                                                 window->audioSettingsOverlay.reset();
                                     });
}
