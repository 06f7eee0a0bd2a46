#pragma once

// The preset bar: a field showing the loaded preset's name ("PRESETS" when none, a "*"
// after it once the sound was changed), a Manage button at its left end that opens the
// preset folder, a Save button at its right end and optional previous and next arrows.
// A click on the field opens or closes the preset browser over the bar's parent. The field
// and the Save button are keyboard stops: during keyboard navigation Return on the field
// opens or closes the browser as a click does (its list then takes the focus), and Return
// on Save saves; outside it they take no key.
//
// Loading asks before unsaved changes are discarded (or offers the load dialog when no
// file is given); saving asks whether to overwrite the loaded preset or make a new one.
// What a preset holds is the owner's choice through getStateForPreset and
// setStateFromPreset; the file format is PresetFileFormat's. Questions, dialogs and the
// folder opener go through PresetDialogs.
//
// Threads. Everything runs on the message thread except the processor's three parameter
// notifications, which arrive on whichever thread changes a parameter, the audio thread
// included. There they only test atomics and the parameter's category; a change inside a
// gesture raises a flag and a PolledAsyncTrigger (posting from the audio thread could
// lock and allocate), and the message thread then marks the preset modified. Posted
// calls, dialog results and alert answers hold a weak reference and do nothing once the
// bar is gone.

#include "presets/ArrowButton.h"
#include "presets/PresetIconButton.h"
#include "presets/PresetsConfig.h"
#include "rig/PolledAsyncTrigger.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace BrixPresetMenu
{

namespace PresetBrowser
{
class Browser;
}

class PresetsBgOverlay;

class Presets : public juce::Component,
                public juce::AudioProcessorListener,
                public juce::ValueTree::Listener,
                public juce::ComponentListener,
                public juce::SettableTooltipClient
{
public:
    // (true, file) for a loaded or saved preset, (false, no file) for a failure.
    using Completion = std::function<void (bool, juce::File)>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetModifiedChanged (bool /*modified*/) {}
        // False takes the request over: the listener completes `callback` itself.
        virtual bool presetLoadRequested (const juce::File&, bool /*immediately*/, Completion /*callback*/) { return true; }
        virtual void presetLoaded (const juce::File&) {}
        virtual bool presetBrowserVisibilityRequested (bool /*show*/) { return true; }
        virtual void presetSelected (const juce::File&) {}
        virtual void presetNameChanged (const juce::String&) {}
        // May change the tree before it is written.
        virtual void presetAboutToBeSaved (const juce::File&, juce::ValueTree& /*state*/) {}
    };

    // [message thread] Registers with `processor`, creates the preset folder when it is
    // missing and lists the presets. The company and product names only make the default
    // folder; the last string has no effect.
    Presets (juce::AudioProcessor& processor, const juce::String& companyName, const juce::String& productName,
             const Config& config, const juce::String& unused = {});
    ~Presets() override;

    //==============================================================================
    // Loading and saving. [message thread]

    // Loads `file`, or offers the load dialog when it is empty or missing. `immediately`
    // loads at once without questions; otherwise the request runs as a posted call.
    void processLoadCurrentStateFromPreset (juce::File file, bool immediately, Completion callback);
    // Saves into `file`, or offers the save dialog when it is empty.
    void saveCurrentStateAsPreset (const juce::File& file, Completion callback);
    // The Save button: a new preset, or the question whether to overwrite the loaded one.
    void saveClicked();
    // Writes the owner's state into `file` (with the extension added when its name lacks
    // it); false when nothing was written.
    bool writePresetFile (const juce::File& file);
    void setCurrentPresetWasModified (bool modified);
    void refreshPresetName();

    //==============================================================================
    // The list and the browser. [message thread]

    // Relists every preset file under the folder, sorted naturally, ignoring case.
    void scanPresetFolder();
    int getNumPresets() const;
    // The loaded preset's index in the list; 0 when it is not listed.
    int getCurrentPresetIndex() const;
    // Requests the entry at `index` (no file when out of range).
    void loadPresetAtIndex (int index);
    void loadPreviousPreset();
    void loadNextPreset();
    // Asks the listeners, then loads (unless one of them took the request over).
    void requestPresetLoad (const juce::File& file, bool immediately, Completion onDone);
    void showPresetBrowser (bool show);
    void updateBrowserBounds();
    juce::StringArray getPresetFiles() const;

    //==============================================================================
    // State and settings. [message thread]
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    const juce::File& getPresetsFolder() const noexcept { return presetsFolder; }
    const juce::String& getFileExtension() const noexcept { return presetFileExtension; }
    const juce::File& getCurrentPresetFile() const noexcept { return currentPresetFile; }
    bool getCurrentPresetWasModified() const noexcept { return currentPresetWasModified; }
    const juce::String& getDisplayedPresetName() const noexcept { return displayedPresetName; }
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    bool isLoading() const noexcept { return isLoadingPreset.load(); }
    bool isSaving() const noexcept { return isSavingPreset.load(); }
    PresetBrowser::Browser* getBrowser() const noexcept { return browser.get(); }
    PresetsBgOverlay* getBrowserOverlay() const noexcept { return browserOverlay.get(); }
    bool isBrowserShowing() const;

    SavePresetButton& getSaveButton() noexcept { return saveButton; }
    ManagePresetsButton& getManageButton() noexcept { return manageButton; }
    ArrowButton& getPreviousButton() noexcept { return previousButton; }
    ArrowButton& getNextButton() noexcept { return nextButton; }

    void setBackgroundColour (juce::Colour colour);
    void setOutlineColour (juce::Colour colour);
    void setBackgroundAlpha (float alpha);
    void setSideButtonInset (int inset);
    void setLoadPresetAfterSaving (bool shouldLoad) noexcept { loadPresetAfterSaving = shouldLoad; }
    // Gives a browser that is open its close button (or takes it away) by showing it anew.
    void setShowCloseButton (bool shouldShow);
    bool getShowCloseButton() const noexcept { return showCloseButton; }
    void setBrowserTopOffset (int offset);
    int getBrowserTopOffset() const noexcept { return browserTopOffset; }
    float getBrowserScale() const noexcept { return browserScale; }

    // Paints the background instead of the default: (g, local bounds, mouse over, browser showing).
    std::function<void (juce::Graphics&, juce::Rectangle<int>, bool, bool)> customBackgroundPainter;
    // Sets the name's colour instead of the default font choice: (g, mouse over, browser showing).
    std::function<void (juce::Graphics&, bool, bool)> customTextStyle;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void paint (juce::Graphics& g) override;
    void resized() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    // [any thread]
    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* processor, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* processor, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // The state a preset holds: one binary value-tree stream. By default the processor's
    // own state. [message thread]
    virtual void getStateForPreset (juce::MemoryBlock& destination);
    // Applies a preset's binary value-tree stream. By default the processor's own state
    // restore. [message thread]
    virtual void setStateFromPreset (const void* data, size_t sizeInBytes);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

protected:
    juce::AudioProcessor& processor;
    juce::File presetsFolder;
    juce::File currentPresetFile;

private:
    friend class PresetBrowser::Browser;

    // Turns a parameter change that another thread reported into the modified mark.
    class ModifiedUpdate : public juce::AsyncUpdater
    {
    public:
        explicit ModifiedUpdate (Presets& owner) : presets (owner) {}
        void handleAsyncUpdate() override;

    private:
        Presets& presets;
    };

    void loadStateFromPresetFile (const juce::File& file, Completion callback);
    void openLoadDialog (Completion callback);
    bool writePresetFile (const juce::File& file, Completion callback);
    void afterPresetChanged (const juce::File& file, bool revealOnlyExistingFile);
    void markModifiedIfPresetExists();
    bool isMeterParameter (int index) const;
    juce::Component* alertParent();
    // [message thread] Tells the user that `file` was not written (the old file stays).
    void warnPresetNotSaved (const juce::File& file);
    juce::Font nameFont() const;

    std::atomic<bool> isLoadingPreset { false };
    std::atomic<bool> isSavingPreset { false };
    juce::String presetFileExtension;

    std::unique_ptr<PresetBrowser::Browser> browser;
    std::unique_ptr<PresetsBgOverlay> browserOverlay;
    juce::StringArray presetFiles;
    juce::CriticalSection presetListLock;
    int browserTopOffset = 0;
    float browserScale = 1.0f;
    bool showCloseButton = true;

    bool currentPresetWasModified = false;
    std::atomic<int> gestureDepth { 0 };
    juce::String displayedPresetName;

    SavePresetButton saveButton;
    ManagePresetsButton manageButton;
    ArrowButton previousButton { 2 };
    ArrowButton nextButton { 3 };
    juce::Rectangle<int> textArea;
    std::atomic<bool> isHovered { false };
    std::atomic<bool> isPressed { false };

    float backgroundAlpha = 1.0f;
    juce::Colour backgroundColour { 0xff1a1a1a };
    juce::Colour outlineColour { 0xffb3b3b3 };
    int sideButtonInset = -1;

    std::unique_ptr<juce::FileChooser> saveChooser;
    std::unique_ptr<juce::FileChooser> loadChooser;
    bool keepXmlPresetFiles = false;
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;
    bool loadPresetAfterSaving = true;

    const juce::Thread::ThreadID messageThread;
    std::atomic<bool> modifiedPending { false };
    ModifiedUpdate modifiedUpdate { *this };
    Karvo::Pelorin::PolledAsyncTrigger modifiedTrigger { modifiedUpdate };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Presets)
    JUCE_DECLARE_NON_COPYABLE (Presets)
};

} // namespace BrixPresetMenu
