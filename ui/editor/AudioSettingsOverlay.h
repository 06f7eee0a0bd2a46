#pragma once

// The audio settings of the standalone application, shown over the editor window: JUCE's
// device selector in a panel of the editor's look, with a title, the audio system's combo
// box and a rescan button, a line that sums up the open device, a close button and the
// selector in a scrolling viewport. The plug-in never builds one.
//
// JUCE lays its selector out for a dialog; the overlay rearranges the selector's own
// children after every layout of it: the input channel list of tick boxes gives way to
// InputChannelList (the plug-in has one input), the input rows come above the output rows,
// the label column widens to its longest label, the controls keep within the selector's
// width, and every part takes the editor's colours. JUCE lays the selector out again
// whenever the device changes, so the overlay follows the device manager and rearranges
// after each change, once the selector has done its own work (an asynchronous update).
//
// Two arrangements: compact (the whole area is the panel) and full (a centred panel of at
// most 760 x 580 over a dimmed window). It is a keyboard focus container: Tab goes round
// its own controls, the audio system box first and the close button last. Message thread
// only.

#include "AudioSettingsLookAndFeel.h"
#include "InputChannelList.h"
#include "OverlayCloseButton.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Karvo::Pelorin
{

class AudioSettingsOverlay : public juce::Component,
                             private juce::ChangeListener,
                             private juce::AsyncUpdater
{
public:
    enum LayoutMode
    {
        compactLayout = 0,
        fullLayout = 1
    };

    static constexpr int minimumLabelColumnWidth = 170;
    static constexpr int rowTolerance = 8;

    // [message thread] Shows `manager`'s devices; `onClose` runs when the close button is
    // clicked (the owner hides or deletes the overlay there). Starts in the compact layout.
    AudioSettingsOverlay (juce::AudioDeviceManager& manager, std::function<void()> onClose);
    // [message thread] Stops following the manager before anything it shows goes.
    ~AudioSettingsOverlay() override;

    // [message thread] Lays the panel out for `mode`; the mode in use already does nothing.
    void setLayoutMode (int mode);
    int getLayoutMode() const noexcept { return layoutMode; }

    // The panel's drawn card and the area inside its margins, from the last layout.
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    juce::Rectangle<int> getInnerBounds() const noexcept { return innerBounds; }
    int getSelectorWidth() const noexcept;

    juce::AudioDeviceSelectorComponent& getSelector() noexcept { return *selector; }
    InputChannelList& getInputChannelList() noexcept { return *inputChannelList; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getSummaryLabel() noexcept { return summaryLabel; }
    juce::ComboBox& getDeviceTypeBox() noexcept { return deviceTypeBox; }
    juce::Label& getSectionLabel() noexcept { return sectionLabel; }
    juce::Button& getRescanButton() noexcept { return rescanButton; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Button& getCloseButton() noexcept { return *closeButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The selector-tree routines, on any tree of components.

    // [message thread] Sets the seven colours the overlay restyles on `root` and every
    // component below it, from the dark or the bright palette.
    static void restyle (juce::Component& root, bool dark);
    // [message thread] Depth first, the first label attached to a component whose text is
    // `text`.
    static juce::Label* findAttachedLabel (juce::Component& root, const juce::String& text);
    // [message thread] Depth first, every label attached to a component, appended to `labels`.
    static void collectAttachedLabels (juce::Component& root, juce::Array<juce::Label*>& labels);

    // The components of one row of the selector and the union of their bounds.
    struct Row
    {
        juce::Array<juce::Component*> components;
        juce::Rectangle<int> bounds; // in the selector's coordinates
    };

    // [message thread] The non-label children beside `reference`'s attached component
    // whose vertical centres (seen from `selector`) lie within 8 pixels of that component's
    // centre; empty when the label is attached to nothing.
    static Row groupRow (juce::Component& selector, juce::Label& reference);
    // [message thread] Moves the row of `first` above the row of `second` when it lies below it.
    static void alignRows (juce::Component& selector, juce::Label* first, juce::Label* second);
    // [message thread] The widest attached label of the tree, at least 170 pixels.
    static int labelColumnWidth (juce::Component& selector);
    // [message thread] Puts `replacement` where the selector's input channel list is and
    // hides that list; hides `replacement` when the selector has none. The rows below move
    // up by the difference in height. True when the replacement shows.
    static bool swapChannelList (juce::Component& selector, InputChannelList& replacement);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;

    void layoutCompact();
    void layoutFull();
    // Below the block of either layout: the divider, the section label and the viewport.
    void layoutLowerPart (juce::Rectangle<int> area, int gapAboveDivider, int gapBelowDivider, int sectionHeight);
    void arrangeSelector();
    void arrangeSelectorTree();
    void fitControlColumn (juce::Component& panel, int labelColumn);
    void refreshDeviceTypes();
    void refreshSummary();
    void applyColours();
    void rescanDevices();

    // Forwards the audio system's combo box choice (its selected id) to the overlay.
    struct DeviceTypeChoice : juce::Value::Listener
    {
        explicit DeviceTypeChoice (AudioSettingsOverlay& o) : owner (o) {}
        void valueChanged (juce::Value&) override { owner.deviceTypeChosen(); }
        AudioSettingsOverlay& owner;
    };

    void deviceTypeChosen();

    juce::AudioDeviceManager& deviceManager;

    std::unique_ptr<AudioSettingsLookAndFeel> lookAndFeel;
    juce::Label titleLabel { {}, "Audio Settings" };
    juce::Label summaryLabel;
    juce::ComboBox deviceTypeBox;
    juce::Label sectionLabel { {}, "Devices and channels" };
    juce::TextButton rescanButton { "Rescan" };
    juce::Viewport viewport;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;
    std::unique_ptr<InputChannelList> inputChannelList;
    std::unique_ptr<OverlayCloseButton> closeButton;
    juce::Value deviceTypeValue;
    std::unique_ptr<DeviceTypeChoice> deviceTypeChoice;
    std::function<void()> closeRequested;

    int layoutMode = compactLayout;
    juce::Rectangle<int> panelBounds, innerBounds;
    int dividerY = 0;
    bool arranging = false;
    bool coloursDark = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsOverlay)
};

} // namespace Karvo::Pelorin
