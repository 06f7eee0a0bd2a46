#pragma once

// The rig editor: the one component under the editor window that holds every control of
// the rig. Three slot tiles (pedal, amp, cab) with their pack selectors, eleven knobs and
// five switches bound to the rig's parameters, two level meters, the preset menu in the
// header, the tuner panel with its animated transition, the settings popovers and the
// status footer. A phone arrangement (built, though the plug-in window never selects it)
// shows one page at a time and moves these same controls into two scrolled pages.
//
// It reads what it shows through the slots' access interfaces, the parameter tree, the
// TONE3000 controller and the callbacks of `Dependencies`, and changes the rig only through
// the same interfaces. Parameters reach the controls through a message-thread poll, so a
// parameter changed on the audio thread never calls into the editor. Everything here runs
// on the message thread.

#include "EditorLayout.h"
#include "FooterLayout.h"
#include "LoadedModelPackSelector.h"
#include "NamModelDropper.h"
#include "ParameterPoll.h"
#include "presets/ArrowButton.h"
#include "presets/PelorinPresetMenu.h"
#include "presets/ControllerBrowserStateSource.h"
#include "presets/SessionBrowserStateSource.h"
#include "library/LoadedAssetSlot.h"
#include "library/slots/LoadedAssetSummary.h"
#include "service/ControllerListeners.h"
#include "tuner/UI.h"
#include "ui/browser/ToneBrowserComponent.h"
#include "ui/AmpLookAndFeel.h"
#include "ui/AppearanceManager.h"
#include "ui/AppearanceSwitchComponent.h"
#include "ui/BrowserAutoLoadToggleButton.h"
#include "ui/BrowserExpansionButton.h"
#include "ui/EqResetBehavior.h"
#include "ui/EqResetBehaviorPopover.h"
#include "ui/EqResetSettingsButton.h"
#include "ui/FrameSpinnerComponent.h"
#include "ui/KeyboardAuthorizedTextButton.h"
#include "ui/KeyboardKnobSlider.h"
#include "ui/KnobReadoutLabel.h"
#include "ui/LevelMeterComponent.h"
#include "ui/LiteModeButton.h"
#include "ui/LogoButton.h"
#include "ui/PdcOffsetDismissOverlay.h"
#include "ui/PdcOffsetPopover.h"
#include "ui/PowerSwitchButton.h"
#include "ui/SettingsIconButton.h"
#include "ui/TunerIconButton.h"
#include "ui/ZoomValueLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

namespace Karvo::Pelorin
{

class AmpEditorComponent : public juce::Component,
                           public Karvo::NeuralAmpLoader::Access::Listener,
                           public Karvo::Pelorin::CabImpulseAccess::Listener,
                           public Tone3000::LoadedAssetListener,
                           public AppearanceManager::Listener,
                           public juce::FocusChangeListener,
                           public juce::KeyListener,
                           private juce::Timer
{
public:
    struct Dependencies
    {
        juce::AudioProcessor& processor;
        juce::AudioProcessorValueTreeState& parameters;
        Karvo::NeuralAmpLoader::Access& pedalModelAccess;
        Karvo::Pelorin::CabImpulseAccess& pedalImpulseAccess;
        Karvo::NeuralAmpLoader::Access& ampModelAccess;
        Karvo::NeuralAmpLoader::Access& cabModelAccess;
        Karvo::Pelorin::CabImpulseAccess& cabImpulseAccess;
        Karvo::Tuner::Processor& tuner;
        Tone3000::Controller* controller;
        Tone3000::BrowserSessionState& browserSession;
        PelorinPresetSessionState& presetSession;
        std::function<void()> recomputeLatency;
        std::function<LevelMeterSource::Snapshot()> inputMeter;
        std::function<LevelMeterSource::Snapshot()> outputMeter;
        std::function<float()> processingLoad; // percent
        std::function<void()> openAudioSettings;
        bool audioSettingsAvailable = false;
        std::function<void()> auxiliaryCallback;
        std::function<void (double)> zoomChanged;
        double initialZoom = 1.0;
        std::function<void (bool, double, bool)> browserExpansionChanged;
        std::function<void (bool)> tunerMuteChanged;
        std::function<void (bool)> tunerOpenChanged;
        bool phoneLayout = false;
        bool standaloneLayout = false;
    };

    enum class PdcOffsetSlot
    {
        pedal = 0,
        amp = 1,
        cab = 2
    };

    class TunerTransitionComponent;
    class PhoneRigContent;
    class PhoneSettingsContent;

    // The pages of the phone arrangement.
    enum PhonePage
    {
        rigPage = 0,
        browserPage = 1,
        settingsPage = 2
    };

    explicit AmpEditorComponent (Dependencies dependencies);
    ~AmpEditorComponent() override;

    // Refresh -------------------------------------------------------------------------------
    void currentModelChanged (Karvo::NeuralAmpLoader::Access&, const Karvo::NeuralAmpLoader::Access::CurrentModel&) override;
    void latencyChanged (Karvo::NeuralAmpLoader::Access&, int latencySamples) override;
    void impulseResponseChanged (Karvo::Pelorin::CabImpulseAccess&, const Karvo::Pelorin::CabImpulseAccess::CurrentImpulseResponse&) override;
    void onLoadedAssetChanged (const Tone3000::LoadedAssetSelections& selections) override;
    void appearanceChanged() override;
    void updateModelControlState();
    void resetPostEqIfConfigured();

    // Tuner and browser ---------------------------------------------------------------------
    void setTunerOpen (bool open);
    bool isTunerOpen() const noexcept { return tunerOpen; }
    bool isTunerShown() const noexcept { return tunerShown; }
    double getTunerProgress() const noexcept { return tunerProgress; }
    void toggleBrowserExpansion();
    bool isBrowserExpanded() const noexcept { return browserExpanded; }
    double getBrowserExpansionProgress() const noexcept { return browserExpansionProgress; }
    bool isBrowserAnimating() const noexcept { return browserExpansionAnimating; }
    // [message thread] One 16 ms animation step, for tests that do not wait for the timer.
    void stepAnimation() { timerCallback(); }
    bool isAnimationTimerRunning() const { return isTimerRunning(); }
    juce::Rectangle<int> tunerCoverArea() const;

    // Keyboard ------------------------------------------------------------------------------
    bool keyPressed (const juce::KeyPress&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void globalFocusChanged (juce::Component*) override;
    bool handleTabKey (int keyCode, int modifiers);
    bool beginKeyboardNavigation (juce::Component* target);
    juce::Array<juce::Component*> collectFocusOrder() const;
    juce::Component* defaultFocusTarget() const;
    // [message thread] While a layer of the window (the standalone's audio settings)
    // covers the whole editor, none of the editor's controls is in the focus order.
    void setCoveredByOverlay (bool covered) noexcept { coveredByOverlay = covered; }
    bool isCoveredByOverlay() const noexcept { return coveredByOverlay; }
    std::unique_ptr<juce::ComponentTraverser> createFocusTraverser() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // Settings and popovers -----------------------------------------------------------------
    void tunerAutoMuteChanged (bool value);
    void autoLoadChanged();
    void eqResetBehaviorChanged (EqResetBehavior behavior);
    void toggleEqResetPopover();
    void dismissEqResetPopover();
    void openPdcPopover (PdcOffsetSlot slot);
    void dismissPdcPopover();
    void appearanceChosen (AppearancePreference preference);
    void loadNextPreset();
    void loadPreviousPreset();
    bool isEqResetPopoverOpen() const noexcept { return eqResetPopoverOpen; }
    bool isPdcPopoverOpen() const noexcept { return pdcPopoverOpen; }
    // [message thread] The slot's delay-compensation area: a click there opens its popover.
    juce::Rectangle<int> pdcOpenerArea (PdcOffsetSlot slot) const;

    // Phone arrangement ---------------------------------------------------------------------
    // [message thread] Moves the rig and settings controls into the phone pages (true) or
    // back into the editor (false), keeping each control's visibility. Does nothing when
    // already so, or before both pages exist.
    void setPhoneComponentsMounted (bool mounted);
    bool arePhoneComponentsMounted() const noexcept { return phoneComponentsMounted; }
    // [message thread] Shows and enables the rig page's controls (spinners only while their
    // slot loads).
    void setRigControlsShown (bool shown);
    // [message thread] Shows the appearance switch; the auto-load toggle keeps its text only
    // on the desktop, where no settings row names it.
    void setSettingsControlsShown (bool shown);
    // [message thread] Chooses the arrangement that the next layout pass uses.
    void setPhoneLayoutActive (bool phone);
    bool isPhoneLayoutActive() const noexcept { return phoneLayoutActive; }
    // [message thread] Shows one page of the phone arrangement (laid out at once).
    void showPhonePage (int page);
    int getPhonePage() const noexcept { return phonePage; }
    // [any thread] The phone arrangement's class for an editor of this size: 2 (landscape,
    // the wide rig page) when wider than high, else 1.
    static int phoneLayoutClassFor (int width, int height) noexcept { return width > height ? 2 : 1; }
    PhoneRigContent* getPhoneRigContent() const noexcept { return phoneRigContent.get(); }
    PhoneSettingsContent* getPhoneSettingsContent() const noexcept { return phoneSettingsContent.get(); }

    // Painting and footer -------------------------------------------------------------------
    void paint (juce::Graphics&) override;
    void resized() override;
    FooterLayout currentFooterLayout() const;
    void refreshFooterDynamicContent();
    void handleFooterClick (const juce::MouseEvent&);
    juce::String getModeText() const;
    const juce::String& getFooterCpuText() const noexcept { return footerCpuText; }
    const juce::String& getFooterServiceStatusText() const noexcept { return footerServiceStatusText; }
    const juce::String& getFooterRequestRateText() const noexcept { return footerRequestRateText; }
    bool isFooterRateLimited() const noexcept { return footerRateLimited; }

    // Gate knob text conversions.
    static juce::String gateValueToText (double value);
    static double gateTextToValue (const juce::String& text);
    // The amp knob's colour for a browser category number.
    static juce::Colour ampCategoryColour (int category);
    static juce::String gearTypeCaption (int gearType);

    // Children, public so the window, the layout tests and the snapshots can reach them --
    AmpLookAndFeel lookAndFeel;
    std::unique_ptr<ToneBrowser::ToneBrowserComponent> toneBrowser; // built when there is a controller
    // The controller when the editor has one (the window always gives it), else the
    // processor's saved browser state.
    std::unique_ptr<PresetBrowserStateSource> presetBrowserState;
    PelorinPresetMenu presetMenu;
    BrixPresetMenu::ArrowButton previousPresetArrow { 2 }, nextPresetArrow { 3 };
    Karvo::Tuner::UI tunerPanel;
    std::unique_ptr<NamModelDropper> ampTile;
    FrameSpinnerComponent ampSpinner;
    LoadedModelPackSelector ampPackSelector;
    std::unique_ptr<NamModelDropper> pedalTile;
    FrameSpinnerComponent pedalSpinner;
    LoadedModelPackSelector pedalPackSelector;
    std::unique_ptr<NamModelDropper> cabTile;
    LoadedModelPackSelector cabPackSelector;
    LiteModeButton modelSizeSwitch;
    LevelMeterComponent inputMeter, outputMeter;
    KeyboardKnobSlider inputKnob, gateKnob, pedalOutKnob, pedalMixKnob, eqHighKnob, eqLowKnob, eqMidKnob, ampOutKnob, mixKnob,
        outputKnob, cabOutKnob;
    PowerSwitchButton pedalPower { PowerSwitchButton::Style::moduleIcon }, ampPower { PowerSwitchButton::Style::moduleIcon },
        cabPower { PowerSwitchButton::Style::moduleIcon }, rigPower { PowerSwitchButton::Style::switchImage };
    BrowserAutoLoadToggleButton autoLoadSwitch;
    ZoomValueLabel zoomLabel;
    KnobReadoutLabel inputReadout, gateReadout, pedalOutReadout, pedalMixReadout, eqHighReadout, eqLowReadout, eqMidReadout,
        ampOutReadout, mixReadout, outputReadout, cabOutReadout;
    juce::Label powerCaption { "Power", "Power" };
    juce::Label versionLabel;
    std::unique_ptr<PhoneSettingsContent> phoneSettingsContent;
    juce::Viewport settingsViewport;
    std::unique_ptr<PhoneRigContent> phoneRigContent;
    juce::Viewport rigViewport;
    KeyboardAuthorizedTextButton audioSetupButton { "Audio Setup" };
    std::unique_ptr<LogoButton> logoButton;
    std::unique_ptr<SettingsIconButton> settingsGear;
    std::unique_ptr<AppearanceSwitchComponent> appearanceSwitch;
    std::unique_ptr<TunerIconButton> tunerButton;
    std::array<std::unique_ptr<PdcOffsetPopover>, 3> pdcPopovers;
    std::unique_ptr<EqResetSettingsButton> eqResetSettingsButton;
    std::unique_ptr<EqResetBehaviorPopover> eqResetBehaviorPopover;
    std::unique_ptr<BrowserExpansionButton> browserExpansionButton;
    std::unique_ptr<PdcOffsetDismissOverlay> pdcDismissOverlay, eqResetDismissOverlay;
    std::unique_ptr<TunerTransitionComponent> tunerTransitionComponent;

    // State read by the tests -------------------------------------------------------------
    EqResetBehavior getEqResetBehavior() const noexcept { return eqResetBehavior; }
    bool getTunerAutoMute() const noexcept { return tunerAutoMute; }
    bool getAutoLoadFirstModelOnClick() const noexcept { return autoLoadFirstModelOnClick; }
    bool isSizeSwitchAvailable() const noexcept { return sizeSwitchAvailable; }
    const Tone3000::LoadedAssetSelections& getLoadedAssetSelections() const noexcept { return loadedAssetSelections; }
    juce::Array<juce::Component*> middleAreaComponents() const;
    ParameterPoll& getParameterPoll() noexcept { return parameterPoll; }

private:
    class FooterDynamicRefreshTimer : public juce::Timer
    {
    public:
        explicit FooterDynamicRefreshTimer (AmpEditorComponent& e) : editor (e) {}
        void timerCallback() override
        {
            if (editor.isShowing())
                editor.refreshFooterDynamicContent();
        }

    private:
        AmpEditorComponent& editor;
    };

    class FocusTraverser;

    // The construction steps, in their order.
    void buildPanels();
    void buildTiles();
    void buildRigControls (Dependencies& d);
    void buildPhonePages();
    void readPreferences();
    void buildHeader();
    void buildPopovers();
    void configureKnobs (double initialZoom);
    void registerListeners();
    void configureKnob (KeyboardKnobSlider& knob, KnobReadoutLabel& readout, const juce::String& caption, const char* property);
    void attachParameters();
    void setKnobFillColour (juce::Slider& knob, juce::Colour colour);
    void placeKnobInRow (KeyboardKnobSlider& knob, KnobReadoutLabel& readout, juce::Rectangle<int> slot);
    void placeKnobInBox (KeyboardKnobSlider& knob, KnobReadoutLabel& readout, juce::Rectangle<int> box);
    // The desktop arrangement's steps, in their order.
    void placeHeader (const EditorLayout& layout);
    void placeBrowser (const EditorLayout& layout);
    void placeTiles (const EditorLayout& layout);
    void placeKnobsAndSwitches (const EditorLayout& layout);
    void showRigControls();
    void placeTunerLayers (juce::Rectangle<int> cover);
    void placeFooterControls();
    void bringControlsToFront();
    void placeSpinnerAfterCaption (FrameSpinnerComponent& spinner, const NamModelDropper& tile, const juce::String& caption);
    void resizedForPhone();
    void placePhoneRigPage (juce::Rectangle<int> page);
    void placePhoneSettingsPage (juce::Rectangle<int> page);
    juce::Array<juce::Component*> rigPageControls() const;
    juce::Array<juce::Component*> settingsPageControls() const;
    void placePopovers();
    // Tells each tile where its pack selector stands (nowhere while it is hidden).
    void showPackAreasOnTiles();
    void timerCallback() override;
    void beginTunerTransition();
    void finishTunerTransition (double target, double previousProgress);
    void dropTunerSnapshots();
    void repaintTunerCover();
    void updatePackSelectorsEnabled();
    void closeOpenPopovers();
    // The popover that is open (the EQ-reset one or a delay-compensation one), or none.
    juce::Component* openPopover() const;
    // After `popover` was hidden: a focus it held (or nobody's) goes back to `opener`
    // when that still shows, else to nobody, so that no hidden control keeps a key.
    void returnFocusFromPopover (bool popoverHeldFocus, juce::Component* opener);
    int& firstNotificationFlag (const void* source);
    Tone3000::LoadedAssetSummary summaryFor (Tone3000::LoadedAssetSlot slot) const;
    AssetDropperDisplayInfo displayInfoFor (Tone3000::LoadedAssetSlot slot) const;
    juce::File artworkFileFor (Tone3000::LoadedAssetSlot slot) const;
    void clearSlot (Tone3000::LoadedAssetSlot slot);
    void wirePackSelector (LoadedModelPackSelector& selector, Tone3000::LoadedAssetSlot slot);
    NamModelDropper* tileFor (PdcOffsetSlot slot) const;

    juce::AudioProcessorValueTreeState& parameters;
    Karvo::NeuralAmpLoader::Access& pedalModelAccess;
    Karvo::Pelorin::CabImpulseAccess& pedalImpulseAccess;
    Karvo::NeuralAmpLoader::Access& ampModelAccess;
    Karvo::NeuralAmpLoader::Access& cabModelAccess;
    Karvo::Pelorin::CabImpulseAccess& cabImpulseAccess;
    Karvo::Tuner::Processor& tuner;
    Tone3000::Controller* controller;
    AppearanceManager* appearanceManager = nullptr;

    std::function<void()> recomputeLatency;
    std::function<float()> cpuLoadPercent;
    std::function<void()> openAudioSettings;
    std::function<void()> auxiliaryCallback;
    std::function<void (bool, double, bool)> browserExpansionChanged;
    std::function<void (bool)> tunerMuteChanged;
    std::function<void (bool)> tunerOpenChanged;

    ParameterPoll parameterPoll;
    bool phoneLayoutActive = false;
    bool phoneComponentsMounted = false;
    int phonePage = rigPage;
    bool standaloneLayout = false;
    bool audioSettingsAvailable = false;
    bool destroying = false;
    bool built = false; // set once every child exists

    // Refresh state.
    EqResetBehavior eqResetBehavior;
    std::array<int, 5> firstNotificationSeen { 0, 0, 0, 0, 0 };
    std::array<std::size_t, 3> lastModelHash { 0, 0, 0 };
    std::array<std::size_t, 2> lastImpulseHash { 0, 0 };
    Tone3000::LoadedAssetSelections loadedAssetSelections;
    std::array<bool, 3> slotSwitchedOff { false, false, false };
    bool sizeSwitchAvailable = false;

    // Settings state.
    bool tunerAutoMute = false;
    bool autoLoadFirstModelOnClick = true;
    bool pdcPopoverOpen = false;
    bool eqResetPopoverOpen = false;
    int openPdcSlot = -1;

    // Tuner transition.
    bool tunerOpen = false, tunerShown = false, tunerOpening = false, tunerClosing = false;
    double tunerProgress = 0.0, tunerLastTickMs = 0.0;
    juce::WeakReference<juce::Component> tunerFocusReturn;
    juce::Image tunerClosedSnapshot, tunerPanelSnapshot;
    juce::Rectangle<int> tunerSnapshotArea;
    float tunerSnapshotScale = 1.0f;
    bool tunerSnapshotsValid = false, tunerSnapshotCapturing = false;

    // Browser expansion.
    bool browserExpanded = true, browserExpansionAnimating = false;
    double browserExpansionProgress = 1.0, browserExpansionStart = 1.0, browserExpansionElapsed = 0.0, browserExpansionLastTickMs = 0.0;
    bool resizeSettlePending = false;
    double resizeSettleDeadlineMs = 0.0;

    // Keyboard.
    juce::WeakReference<juce::Component> lastFocused, previousFocused;
    juce::WeakReference<juce::Component> pdcFocusReturn; // what had the focus when a delay popover opened
    bool coveredByOverlay = false;

    // Footer.
    juce::String footerCpuText, footerServiceStatusText, footerRequestRateText;
    bool footerRateLimited = false, footerShowsRequestRate = false;
    juce::Time footerLastToggleMouseDownTime;
    std::unique_ptr<FooterDynamicRefreshTimer> footerRefreshTimer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AmpEditorComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpEditorComponent)
};

} // namespace Karvo::Pelorin
