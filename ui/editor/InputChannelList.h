#pragma once

// The input channel list of the audio settings overlay. The plug-in has one mono input, so
// where JUCE's device selector offers a list of tick boxes for any number of inputs, this
// list picks exactly one: a click on a row makes that channel the only active input of the
// device. It offers the first 22 channels. It follows the device manager (channel names and the active channel are read
// again after every change, coalesced into one update) and shows the device's refusal of a
// channel in a message box that it dismisses when it goes. Message thread only.

#include "ui/ScopedMessageBox.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Karvo::Pelorin
{

class InputChannelList : public juce::ListBox,
                         private juce::ListBoxModel,
                         private juce::ChangeListener,
                         private juce::AsyncUpdater
{
public:
    static constexpr int rowHeight = 20;
    static constexpr int maximumShownRows = 22;

    // [message thread] Reads the current device's input channels and follows the manager.
    explicit InputChannelList (juce::AudioDeviceManager& manager);
    // [message thread] Stops following the manager and dismisses a message box it shows.
    ~InputChannelList() override;

    // [message thread] Reads the channel names and the active channel again.
    void refresh();

    // How many rows the list is sized for: every channel up to 22, and two rows (room for
    // the empty-list text) unless the device has exactly one channel. Channels beyond the
    // 22nd are still listed and reached by scrolling.
    int getShownRowCount() const noexcept;
    // The height of the list in the room of a list `roomHeight` high: as many 20-pixel rows
    // as fit there, at least 2 and at most getShownRowCount(), inside the outline. More
    // rows than that scroll.
    int getHeightWithin (int roomHeight) const noexcept;

    const juce::StringArray& getChannelNames() const noexcept { return channelNames; }
    // Whether the device has `channel` open as an input.
    bool isChannelActive (int channel) const noexcept;
    // [message thread] Makes `channel` the device's only input; a refusal shows in a message box.
    void chooseChannel (int channel);
    // Whether a refusal is on screen.
    bool isShowingRefusal() const { return refusalBox.isShowing(); }

    void paint (juce::Graphics& g) override;
    // During keyboard navigation the focused list wears the theme's ring over its rows.
    void paintOverChildren (juce::Graphics& g) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;

    juce::AudioDeviceManager& deviceManager;
    juce::StringArray channelNames;
    juce::String emptyHeading { "No input channels" };
    ScopedMessageBox refusalBox;
    // One flag per channel name, whether the device has it open; empty without channels.
    std::unique_ptr<bool[]> activeChannels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputChannelList)
};

} // namespace Karvo::Pelorin
