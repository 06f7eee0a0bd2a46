/*
 * Builds the amp editor from the services handed to its constructor, wires the controls to them
 * and undoes that wiring in the destructor. The build steps run in a fixed order, because later
 * ones use children and preferences that earlier ones set up. Knobs and switches are bound to
 * parameters through parameterPoll, while tiles, pack selectors and dropped files work through the
 * controller and the model and impulse accesses. The controller may be null: callbacks that use it
 * test it first, and the tone browser is then left out. What the tiles show is read from
 * loadedAssetSelections.
 */
#include "AmpEditorComponent.h"

#include "AmpEditorTunerTransition.h"
#include "PhoneRigContent.h"
#include "PhoneSettingsContent.h"
#include "rig/ParameterIds.h"
#include "rig/PluginIdentity.h"
#include "service/Controller.h"
#include "ui/SettingsStore.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

#include <PelorinThemeBinaryData.h>

#include <cmath>

namespace Karvo::Pelorin
{

namespace Ids = ParameterIds;
using Tone3000::LoadedAssetSlot;

namespace
{

// The three property names are function-local statics, built on first use and valid until the
// process ends. JUCE pools identifier strings, so comparing two identifiers compares pointers, not
// text.
const juce::Identifier& bipolarKnob()
{
    static const juce::Identifier id ("bipolarKnob");
    return id;
}

const juce::Identifier& invertedKnobFill()
{
    static const juce::Identifier id ("invertedKnobFill");
    return id;
}

const juce::Identifier& browserMutedButton()
{
    static const juce::Identifier id ("browserMutedButton");
    return id;
}

// Chooses the state source for the preset menu: the controller's when there is one, otherwise the
// session object, so that the menu also works without a controller.
std::unique_ptr<PresetBrowserStateSource> makePresetBrowserState (Tone3000::Controller* controller, Tone3000::BrowserSessionState& session)
{
    if (controller != nullptr)
        return std::make_unique<ControllerBrowserStateSource> (*controller);

    return std::make_unique<SessionBrowserStateSource> (session);
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here.
// presetBrowserState must therefore be declared before presetMenu, which dereferences it, and
// openAudioSettings before audioSettingsAvailable. The latter tests the member and not
// d.openAudioSettings, which has been moved from by then; audio settings count as available only
// if the flag is set and there is a function to call.
AmpEditorComponent::AmpEditorComponent (Dependencies d)
    : presetBrowserState (makePresetBrowserState (d.controller, d.browserSession)),
      presetMenu (d.processor, *presetBrowserState, d.presetSession),
      tunerPanel (d.tuner),
      parameters (d.parameters),
      pedalModelAccess (d.pedalModelAccess),
      pedalImpulseAccess (d.pedalImpulseAccess),
      ampModelAccess (d.ampModelAccess),
      cabModelAccess (d.cabModelAccess),
      cabImpulseAccess (d.cabImpulseAccess),
      tuner (d.tuner),
      controller (d.controller),
      recomputeLatency (std::move (d.recomputeLatency)),
      cpuLoadPercent (std::move (d.processingLoad)),
      openAudioSettings (std::move (d.openAudioSettings)),
      auxiliaryCallback (std::move (d.auxiliaryCallback)),
      browserExpansionChanged (std::move (d.browserExpansionChanged)),
      tunerMuteChanged (std::move (d.tunerMuteChanged)),
      tunerOpenChanged (std::move (d.tunerOpenChanged)),
      phoneLayoutActive (d.phoneLayout),
      standaloneLayout (d.standaloneLayout),
      audioSettingsAvailable (d.audioSettingsAvailable && static_cast<bool> (openAudioSettings))
{
    // Alert windows, menus and windows opened later without a look of their own take the
    // shared one. It lives until the process ends and JUCE holds its default by weak
    // reference, so it stays installed when the editor closes: later alerts keep the theme.
    juce::LookAndFeel::setDefaultLookAndFeel (&getSharedAmpLookAndFeel());
    setLookAndFeel (&lookAndFeel);
    // Has to be set before the build steps, because buildHeader reads the stored preference
    // through it.
    appearanceManager = AppearanceManager::getInstance();

    // Each step builds on the children of the steps before it.
    buildPanels();
    buildTiles();
    buildRigControls (d);
    buildPhonePages();
    readPreferences();
    buildHeader();
    buildPopovers();
    configureKnobs (d.initialZoom);

    tunerTransitionComponent = std::make_unique<TunerTransitionComponent> (*this);
    addChildComponent (*tunerTransitionComponent);

    registerListeners();

    if (browserExpansionButton != nullptr)
        browserExpansionButton->setExpanded (browserExpanded);

    // The mute is requested only when auto-mute is on and the tuner is open. The destructor sends
    // false, so a mute requested here does not outlast the editor.
    if (tunerMuteChanged)
        tunerMuteChanged (tunerAutoMute && tunerOpen);

    built = true;
    updateModelControlState();
    refreshFooterDynamicContent();
    footerRefreshTimer = std::make_unique<FooterDynamicRefreshTimer> (*this);
    // Four refreshes a second; the destructor stops this timer before it takes anything apart.
    footerRefreshTimer->startTimer (250);
}

// Undoes the constructor's registrations while the members are still alive. A listener added in
// registerListeners or buildPopovers needs its removal here, or the object it was added to keeps a
// pointer to a destroyed editor.
AmpEditorComponent::~AmpEditorComponent()
{
    // Set before anything else, so that callbacks set off by the steps below can tell that the
    // editor is going away.
    destroying = true;

    // isParentOf covers children at any depth. Focus is given up while the focused child and the
    // editor are still whole.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
        focused->giveAwayKeyboardFocus();

    if (footerRefreshTimer != nullptr)
        footerRefreshTimer->stopTimer();

    stopTimer();

    // The controls go home before the pages that hold them.
    setPhoneComponentsMounted (false);
    // The viewports were given their pages without ownership, so they let go here and the
    // unique_ptr members delete the pages.
    settingsViewport.setViewedComponent (nullptr, false);
    rigViewport.setViewedComponent (nullptr, false);

    // The same five components as at the end of buildPopovers; the two lists have to stay in step.
    // The null test is for the EQ reset button, which is held by pointer.
    for (auto* listened : std::initializer_list<juce::Component*> { &modelSizeSwitch, &autoLoadSwitch, &tunerPanel, eqResetSettingsButton.get(), &zoomLabel })
        if (listened != nullptr)
            listened->removeKeyListener (this);

    if (tunerMuteChanged)
        tunerMuteChanged (false);

    // The tuner comes from outside through Dependencies, so without this it would stay active
    // after the editor has closed.
    if (tuner.isActive())
        tuner.setActive (false);

    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);

    appearanceManager->removeListener (this);

    if (controller != nullptr)
        controller->removeLoadedAssetListener (this);

    cabImpulseAccess.removeListener (this);
    pedalImpulseAccess.removeListener (this);
    cabModelAccess.removeListener (this);
    pedalModelAccess.removeListener (this);
    ampModelAccess.removeListener (this);

    // Bindings go before the controls they move.
    parameterPoll.detachAll();
    // JUCE requires a look-and-feel to be detached from its components before it is destroyed, and
    // lookAndFeel is a member of this editor.
    setLookAndFeel (nullptr);
}

// The tone browser (when there is a controller), the preset controls of the header and the
// tuner panel.
void AmpEditorComponent::buildPanels()
{
    // Without a controller toneBrowser stays null, which is why readPreferences tests it before
    // use.
    if (controller != nullptr)
    {
        toneBrowser = std::make_unique<ToneBrowser::ToneBrowserComponent> (*controller);
        addChildComponent (*toneBrowser);
    }

    // addChildComponent adds a child without making it visible, so nothing added in the build
    // steps shows until it is switched on.
    addChildComponent (presetMenu);
    addChildComponent (previousPresetArrow);
    addChildComponent (nextPresetArrow);
    previousPresetArrow.onClick = [this] { loadPreviousPreset(); };
    nextPresetArrow.onClick = [this] { loadNextPreset(); };
    tunerPanel.setOpaque (false);
    tunerPanel.onCloseRequested = [this] { setTunerOpen (false); };
    tunerPanel.onAutoMuteChanged = [this] (bool on) { tunerAutoMuteChanged (on); };
    addChildComponent (tunerPanel);
}

// The model size switch, the meters, the knobs, the power switches, the auto-load switch,
// the zoom field, the readouts and the two labels.
void AmpEditorComponent::buildRigControls (Dependencies& d)
{
    modelSizeSwitch.setName ("Model Size");
    modelSizeSwitch.setClickingTogglesState (true);
    addChildComponent (modelSizeSwitch);
    // The providers are moved out of d, which is why d comes in as a non-const reference and this
    // step can run only once for it.
    inputMeter.snapshotProvider = std::move (d.inputMeter);
    outputMeter.snapshotProvider = std::move (d.outputMeter);
    inputMeter.setScaleSide (LevelMeterComponent::ScaleSide::right);
    outputMeter.setScaleSide (LevelMeterComponent::ScaleSide::left);
    addChildComponent (inputMeter);
    addChildComponent (outputMeter);

    // A new knob needs an entry here, its readout in the list below and in the one in
    // configureKnobs, a configureKnob call and a binding in attachParameters.
    for (auto* knob : { &inputKnob, &gateKnob, &pedalOutKnob, &pedalMixKnob, &eqHighKnob, &eqLowKnob, &eqMidKnob, &ampOutKnob,
                        &mixKnob, &outputKnob, &cabOutKnob })
        addChildComponent (*knob);

    pedalPower.setName ("Pedal Power");
    ampPower.setName ("Amp Power");
    cabPower.setName ("Cab Power");
    rigPower.setName ("Power");

    for (auto* power : { &pedalPower, &ampPower, &cabPower, &rigPower })
    {
        power->setClickingTogglesState (true);
        addChildComponent (*power);
    }

    // The slot switches are on while the slot plays; the tiles dim while it is off.
    for (auto* power : { &pedalPower, &ampPower, &cabPower })
        power->onStateChange = [this] { updateModelControlState(); };

    autoLoadSwitch.setClickingTogglesState (true);
    addChildComponent (autoLoadSwitch);
    zoomLabel.onZoomChanged = std::move (d.zoomChanged);
    addChildComponent (zoomLabel);

    for (auto* readout : { &inputReadout, &gateReadout, &pedalOutReadout, &pedalMixReadout, &eqHighReadout, &eqLowReadout,
                           &eqMidReadout, &ampOutReadout, &mixReadout, &outputReadout, &cabOutReadout })
        addChildComponent (*readout);

    powerCaption.setJustificationType (juce::Justification::centred);
    addChildComponent (powerCaption);
    versionLabel.setText ("v" + PluginIdentity::get().versionString, juce::dontSendNotification);
    addChildComponent (versionLabel);
}

// The two phone pages, which scroll by touch, and the "Audio Setup" button.
void AmpEditorComponent::buildPhonePages()
{
    // No scroll bars; the controls come in when the phone arrangement mounts them.
    phoneSettingsContent = std::make_unique<PhoneSettingsContent> (*this);
    settingsViewport.setName ("Settings");
    // The false leaves ownership with phoneSettingsContent; with true the viewport would delete
    // the page as well.
    settingsViewport.setViewedComponent (phoneSettingsContent.get(), false);
    phoneRigContent = std::make_unique<PhoneRigContent>();
    rigViewport.setName ("Rig");
    rigViewport.setViewedComponent (phoneRigContent.get(), false);

    for (auto* viewport : { &settingsViewport, &rigViewport })
    {
        // Both bars are hidden, and the last two arguments still allow scrolling without them in
        // both directions.
        viewport->setScrollBarsShown (false, false, true, true);
        // With this mode dragging with a mouse scrolls the page too, not only a finger.
        viewport->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
        addChildComponent (*viewport);
    }

    audioSetupButton.setTooltip ("Open audio settings");
    audioSetupButton.onClick = [this] { if (openAudioSettings) openAudioSettings(); };
    addChildComponent (audioSetupButton);
}

// The preferences, read once; the browser is laid out and refreshed with them.
void AmpEditorComponent::readPreferences()
{
    // With no controller to ask, the browser counts as expanded.
    browserExpanded = controller == nullptr || controller->getViewState().browserExpanded;
    // Start and progress get the same end value, 1.0 for expanded or 0.0 for collapsed, so the
    // editor opens at rest and not partway through the animation.
    browserExpansionProgress = browserExpansionStart = browserExpanded ? 1.0 : 0.0;
    autoLoadFirstModelOnClick = SettingsStore::readAutoLoadFirstModelOnClick();
    // The stored value is set silently and before onClick is assigned, so reading the preference
    // does not run autoLoadChanged.
    autoLoadSwitch.setToggleState (autoLoadFirstModelOnClick, juce::dontSendNotification);
    autoLoadSwitch.onClick = [this] { autoLoadChanged(); };

    if (toneBrowser != nullptr)
    {
        toneBrowser->autoLoadFirstModelOnClick = autoLoadFirstModelOnClick;
        toneBrowser->updateHeaderAndAuthUi();
    }
    tunerAutoMute = SettingsStore::readTunerAutoMute();
    tunerPanel.setAutoMute (tunerAutoMute);
    // buildPopovers passes this value to the EQ reset popover, so the preferences must be read
    // before that step.
    eqResetBehavior = SettingsStore::readPostEqResetOnLoad();
}

// Every knob with its readout and the zoom field's first value, the gate's texts, then the
// parameter bindings.
void AmpEditorComponent::configureKnobs (double initialZoom)
{
    configureKnob (inputKnob, inputReadout, "Gain", "bipolarKnob");
    configureKnob (gateKnob, gateReadout, "Gate", "invertedKnobFill");
    configureKnob (pedalOutKnob, pedalOutReadout, "Out", "bipolarKnob");
    configureKnob (pedalMixKnob, pedalMixReadout, "Mix", nullptr);
    configureKnob (eqHighKnob, eqHighReadout, "High", "bipolarKnob");
    configureKnob (eqLowKnob, eqLowReadout, "Low", "bipolarKnob");
    configureKnob (eqMidKnob, eqMidReadout, "Mid", "bipolarKnob");
    configureKnob (ampOutKnob, ampOutReadout, "Out", "bipolarKnob");
    configureKnob (mixKnob, mixReadout, "Mix", nullptr);
    configureKnob (outputKnob, outputReadout, "Output", "bipolarKnob");
    configureKnob (cabOutKnob, cabOutReadout, "Out", "bipolarKnob");
    zoomLabel.setZoom (initialZoom);

    // The gate shows words at both ends of its range. The two functions are set before the
    // parameters are attached, and the readouts are refreshed last, when both texts and values are
    // in place.
    gateKnob.textFromValueFunction = [] (double value) { return gateValueToText (value); };
    gateKnob.valueFromTextFunction = [] (const juce::String& text) { return gateTextToValue (text); };
    attachParameters();

    for (auto* readout : { &inputReadout, &gateReadout, &pedalOutReadout, &pedalMixReadout, &eqHighReadout, &eqLowReadout,
                           &eqMidReadout, &ampOutReadout, &mixReadout, &outputReadout, &cabOutReadout })
        readout->refreshValueText();
}

// Listeners; every access reports at once, which only marks it as seen.
void AmpEditorComponent::registerListeners()
{
    // From here on the editor can be called back, so this step comes after the children those
    // callbacks touch have been built.
    pedalModelAccess.addListener (this);
    ampModelAccess.addListener (this);
    cabModelAccess.addListener (this);
    pedalImpulseAccess.addListener (this);
    cabImpulseAccess.addListener (this);

    if (controller != nullptr)
    {
        controller->addLoadedAssetListener (this);
        // Takes in the assets that were loaded before the editor opened; later changes arrive
        // through the listener.
        onLoadedAssetChanged (controller->getLoadedAssetSelections());
    }

    appearanceManager->addListener (this);
    // Called once by hand to apply the current appearance, now that the children exist.
    appearanceChanged();
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

void AmpEditorComponent::buildTiles()
{
    // Makes the drop handler for one slot. The returned lambda captures this and slot by value,
    // because it outlives buildTiles, whereas make may capture by reference since it runs only
    // inside this function.
    const auto dropInto = [this] (LoadedAssetSlot slot)
    {
        return [this, slot] (const juce::File& file)
        {
            if (controller == nullptr)
                return;

            // A dropped folder becomes a local pack aimed at this slot; a single file goes
            // straight into the slot.
            if (file.isDirectory())
            {
                controller->setLoadedLocalPack (file, Tone3000::localTargetForSlot (slot), {});
                return;
            }

            if (slot == LoadedAssetSlot::pedal)
                controller->loadFileIntoPedalSlot (file);
            else if (slot == LoadedAssetSlot::amp)
                controller->loadFileIntoAmpSlot (file);
            else
                controller->loadFileIntoCabSlot (file);
        };
    };

    // impulse is null for a slot that takes models only. The amp tile passes nullptr and lists
    // just .nam, while the pedal and cab tiles pass an access and list audio files as well.
    const auto make = [&] (LoadedAssetSlot slot, Karvo::NeuralAmpLoader::Access& access, CabImpulseAccess* impulse,
                           NamModelDropper::Labels labels)
    {
        auto tile = std::make_unique<NamModelDropper> (
            access, impulse, dropInto (slot), [this, slot] { return artworkFileFor (slot); },
            [this, slot] { return displayInfoFor (slot); }, [this, slot] { clearSlot (slot); }, std::move (labels));
        tile->onFavoriteToggled = [this, slot] (bool on)
        {
            if (controller == nullptr)
                return;

            // The asset is looked up at the moment of the click, since the slot's content may have
            // changed after the tile was made. An asset without a tone, or with an id of zero or
            // less, causes no favorite call.
            const auto info = controller->getLoadedAssetInfo (slot);

            if (info.hasTone && info.tone.id > 0)
                controller->toggleFavorite (info.tone.id, on);
        };
        addChildComponent (*tile);
        return tile;
    };

    ampTile = make (LoadedAssetSlot::amp, ampModelAccess, nullptr,
                    { "Amp", "Select an Amp/Amp+Cab from the browser", "Alternatively, drop a NAM file here", "Clear NAM model", ".nam", 3 });
    addChildComponent (ampSpinner);
    addChildComponent (ampPackSelector);
    pedalTile = make (LoadedAssetSlot::pedal, pedalModelAccess, &pedalImpulseAccess,
                      { "Pedal", "Select a Pedal from the browser", "Alternatively, drop a NAM or IR file here", "Clear pedal",
                        ".nam;.wav;.aif;.aiff;.flac", 1 });
    addChildComponent (pedalSpinner);
    addChildComponent (pedalPackSelector);
    cabTile = make (LoadedAssetSlot::cab, cabModelAccess, &cabImpulseAccess,
                    { "Cab", "Select a Cab from the browser", "Alternatively, drop a NAM or IR file here", "Clear cab",
                      ".nam;.wav;.aif;.aiff;.flac", 4 });
    addChildComponent (cabPackSelector);

    wirePackSelector (pedalPackSelector, LoadedAssetSlot::pedal);
    wirePackSelector (ampPackSelector, LoadedAssetSlot::amp);
    wirePackSelector (cabPackSelector, LoadedAssetSlot::cab);
}

// The slot is captured by value, so one function serves all three selectors. onModelChosen passes
// a position in the pack, whereas onStep passes a relative step and only schedules the load, which
// clearSlot can still cancel.
void AmpEditorComponent::wirePackSelector (LoadedModelPackSelector& selector, LoadedAssetSlot slot)
{
    selector.onOpen = [this, slot] { if (controller != nullptr) controller->showModelsForTone (slot); };
    selector.onModelChosen = [this, slot] (int index) { if (controller != nullptr) controller->loadPackModelIntoSlot (slot, index); };
    selector.onStep = [this, slot] (int delta) { if (controller != nullptr) controller->schedulePendingSlotLoad (slot, delta); };
    selector.onRemoveModel = [this, slot] (const Tone3000::Model& model)
    { if (controller != nullptr) controller->removeSlotModelFromLibrary (slot, model); };
}

void AmpEditorComponent::buildHeader()
{
    namespace Data = PelorinThemeBinaryData;
    logoButton = std::make_unique<LogoButton>();
    settingsGear = std::make_unique<SettingsIconButton>();
    settingsGear->setName ("Audio Settings");
    settingsGear->onClick = [this] { if (openAudioSettings) openAudioSettings(); };
    appearanceSwitch = std::make_unique<AppearanceSwitchComponent> (makeThemeDrawable (Data::sun_svg, Data::sun_svgSize),
                                                                   makeThemeDrawable (Data::moon_svg, Data::moon_svgSize));
    appearanceSwitch->preference = appearanceManager->getPreference();
    appearanceSwitch->onChange = [this] (AppearancePreference p) { appearanceChosen (p); };
    tunerButton = std::make_unique<TunerIconButton>();
    // The button does not flip itself. A click asks setTunerOpen for the opposite of tunerOpen,
    // and the panel's close request takes the same route, so tunerOpen decides the state.
    tunerButton->setClickingTogglesState (false);
    tunerButton->getProperties().set (browserMutedButton(), true);
    tunerButton->onClick = [this] { setTunerOpen (! tunerOpen); };

    // The element type is spelled out because the pointers have different classes and could not be
    // deduced as one list.
    for (auto* child : std::initializer_list<juce::Component*> { logoButton.get(), settingsGear.get(), appearanceSwitch.get(), tunerButton.get() })
        addChildComponent (*child);
}

void AmpEditorComponent::buildPopovers()
{
    // The order fixes the indices of pdcPopovers: 0 for pedal, 1 for amp, 2 for cab. Code that
    // picks a popover by number depends on it.
    const std::array<std::pair<const juce::String*, const char*>, 3> slots {
        std::pair { &Ids::pedalPdcOffset, "Pedal Loader" }, std::pair { &Ids::ampPdcOffset, "Amp Loader" },
        std::pair { &Ids::cabPdcOffset, "Cab Loader" } };

    for (size_t i = 0; i < slots.size(); ++i)
    {
        pdcPopovers[i] = std::make_unique<PdcOffsetPopover> (parameters, *slots[i].first, juce::String (slots[i].second));
        // A committed offset changes the delay to be reported, so the latency is worked out again.
        // The test is needed because calling an empty std::function throws.
        pdcPopovers[i]->onOffsetCommitted = [this] { if (recomputeLatency) recomputeLatency(); };
        addChildComponent (*pdcPopovers[i]);
    }

    eqResetSettingsButton = std::make_unique<EqResetSettingsButton>();
    eqResetSettingsButton->setTooltip ("Reset EQ behavior");
    eqResetSettingsButton->onClick = [this] { toggleEqResetPopover(); };
    addChildComponent (*eqResetSettingsButton);
    eqResetBehaviorPopover = std::make_unique<EqResetBehaviorPopover>();
    eqResetBehaviorPopover->setBehavior (eqResetBehavior);
    eqResetBehaviorPopover->onChange = [this] (EqResetBehavior b) { eqResetBehaviorChanged (b); };
    addChildComponent (*eqResetBehaviorPopover);

    browserExpansionButton = std::make_unique<BrowserExpansionButton>();
    browserExpansionButton->setName ("Browser");
    browserExpansionButton->onClick = [this] { toggleBrowserExpansion(); };
    addChildComponent (*browserExpansionButton);

    for (auto* keyed : std::initializer_list<juce::Component*> { &modelSizeSwitch, &autoLoadSwitch, &tunerPanel, eqResetSettingsButton.get(), &zoomLabel })
        keyed->addKeyListener (this);
}

// Gives a knob its look and ties it to its readout in both directions: the knob keeps a pointer to
// the readout, and the readout attaches to the knob. Both must therefore live equally long, as
// members of the editor do.
void AmpEditorComponent::configureKnob (KeyboardKnobSlider& knob, KnobReadoutLabel& readout, const juce::String& caption, const char* property)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The angles run from 135 to 405 degrees, a sweep of 270, and the true makes the knob stop at
    // its ends instead of wrapping round.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 0.75f, juce::MathConstants<float>::pi * 2.25f, true);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setName (caption);
    knob.readout = &readout;

    // Any name other than "bipolarKnob" sets the inverted fill, so a third property would need its
    // own branch. A null name sets neither, as for the two Mix knobs.
    if (property != nullptr)
        knob.getProperties().set (juce::Identifier (property) == bipolarKnob() ? bipolarKnob() : invertedKnobFill(), true);

    readout.setJustificationType (juce::Justification::centred);
    readout.attachToSlider (knob, caption);
}

void AmpEditorComponent::attachParameters()
{
    // Every id must be registered in the parameter tree, because the pointer is dereferenced right
    // after the assertion.
    const auto parameter = [this] (const juce::String& id) -> juce::RangedAudioParameter&
    {
        auto* p = parameters.getParameter (id);
        jassert (p != nullptr);
        return *p;
    };

    parameterPoll.attach (inputKnob, parameter (Ids::in));
    parameterPoll.attach (gateKnob, parameter (Ids::gate));
    parameterPoll.attach (pedalOutKnob, parameter (Ids::pedalGain));
    parameterPoll.attach (pedalMixKnob, parameter (Ids::pedalMix));
    parameterPoll.attach (eqHighKnob, parameter (Ids::postEqHigh));
    parameterPoll.attach (eqLowKnob, parameter (Ids::postEqLow));
    parameterPoll.attach (eqMidKnob, parameter (Ids::postEqMid));
    parameterPoll.attach (ampOutKnob, parameter (Ids::namGain));
    parameterPoll.attach (mixKnob, parameter (Ids::mix));
    parameterPoll.attach (outputKnob, parameter (Ids::out));
    parameterPoll.attach (cabOutKnob, parameter (Ids::irGain));

    // A slot switch is on while its slot is bypassed; automation re-evaluates the tiles.
    parameterPoll.attach (pedalPower, parameter (Ids::pedalBypass), [this] { updateModelControlState(); });
    parameterPoll.attach (ampPower, parameter (Ids::namBypass), [this] { updateModelControlState(); });
    parameterPoll.attach (cabPower, parameter (Ids::irBypass), [this] { updateModelControlState(); });
    parameterPoll.attach (rigPower, parameter (Ids::power));
    parameterPoll.attach (modelSizeSwitch, parameter (Ids::lite));
}

// Turns a gate value between -64 and 0 into text. The margin of 0.001 at each end absorbs
// rounding: -63.9995 reads "Off", -0.0005 reads "Closed", and -40 reads "-40.0 dB".
juce::String AmpEditorComponent::gateValueToText (double value)
{
    if (value <= -63.999)
        return "Off";

    if (value >= -0.001)
        return "Closed";

    return juce::String (value, 1) + " dB";
}

// The reverse of gateValueToText, ignoring case and outer spaces. "-40.0 dB" gives -40, since
// parsing stops after the number, and "-80" is limited to -64. Text without a number parses as 0,
// which is then shown as "Closed".
double AmpEditorComponent::gateTextToValue (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.equalsIgnoreCase ("off"))
        return -64.0;

    if (trimmed.equalsIgnoreCase ("closed"))
        return 0.0;

    return juce::jlimit (-64.0, 0.0, trimmed.getDoubleValue());
}

juce::String AmpEditorComponent::gearTypeCaption (int gearType)
{
    static const char* const captions[] = { "PEDAL", "AMP & CAB", "AMP", "CAB", "OUTBOARD GEAR", "SPACES", "EXPERIMENTAL", "PROCESSOR" };
    // Types count from 1, so 1 gives "PEDAL" and 8 gives "PROCESSOR". The JUCE check lets 0
    // through, and the second test stops it from reading captions[-1]; 0, 9 and negative values
    // give an empty string.
    return juce::isPositiveAndNotGreaterThan (gearType, 8) && gearType >= 1 ? juce::String (captions[gearType - 1]) : juce::String();
}

Tone3000::LoadedAssetSummary AmpEditorComponent::summaryFor (LoadedAssetSlot slot) const
{
    // Any slot other than pedal and amp is treated as the cab, here and in artworkFileFor,
    // clearSlot and the drop handler. A new slot would have to be added in each of them.
    if (slot == LoadedAssetSlot::pedal)
        return loadedAssetSelections.pedal.summary;

    return slot == LoadedAssetSlot::amp ? loadedAssetSelections.amp.summary : loadedAssetSelections.cab.summary;
}

AssetDropperDisplayInfo AmpEditorComponent::displayInfoFor (LoadedAssetSlot slot) const
{
    const auto summary = summaryFor (slot);
    AssetDropperDisplayInfo info;
    info.title = summary.displayName;
    info.detail = summary.fileName;
    const int category = (int) summary.category;
    // Shifts the category by one so that 0 can mean none: category 2 becomes 3, and a missing
    // category or one outside 0 to 7 becomes 0. The result has the range gearTypeCaption accepts.
    info.accentKind = summary.hasCategory && category >= 0 && category < 8 ? category + 1 : 0;
    return info;
}

juce::File AmpEditorComponent::artworkFileFor (LoadedAssetSlot slot) const
{
    const auto& record = slot == LoadedAssetSlot::pedal ? loadedAssetSelections.pedal
                         : slot == LoadedAssetSlot::amp ? loadedAssetSelections.amp : loadedAssetSelections.cab;
    // The disk is checked on each call, so artwork deleted in the meantime yields an empty File
    // and not a dead path.
    return record.artworkFile.existsAsFile() ? record.artworkFile : juce::File();
}

// Empties a slot in three steps: cancel, clear, publish. A scheduled load is cancelled first, as
// it could otherwise fill the slot again after the clearing.
void AmpEditorComponent::clearSlot (LoadedAssetSlot slot)
{
    if (controller != nullptr)
        controller->cancelPendingSlotLoad (slot);

    if (slot == LoadedAssetSlot::amp)
    {
        ampModelAccess.clearModel();
    }
    else if (slot == LoadedAssetSlot::pedal)
    {
        // Pedal and cab can hold a model or an impulse response, so both accesses are cleared
        // without asking which was in use.
        pedalModelAccess.clearModel();
        pedalImpulseAccess.clearImpulseResponse();
    }
    else
    {
        cabModelAccess.clearModel();
        cabImpulseAccess.clearImpulseResponse();
    }

    // Published last, so that the change goes out with the slot already cleared.
    if (controller != nullptr)
        controller->publishStateChange();
}

// The pointer is borrowed: the editor keeps ownership, and the result is null until buildTiles has
// run.
NamModelDropper* AmpEditorComponent::tileFor (PdcOffsetSlot slot) const
{
    return slot == PdcOffsetSlot::pedal ? pedalTile.get() : slot == PdcOffsetSlot::amp ? ampTile.get() : cabTile.get();
}

} // namespace Karvo::Pelorin
