/*
 * Shows the current audio device's inputs as a list box that is its own model, and turns a chosen
 * row into a device setup with that single input. The rows are drawn from a snapshot of names and
 * open flags that refresh() takes. Changes in the device manager reach refresh() through an
 * asynchronous update, while a choice made here refreshes at once.
 */
#include "InputChannelList.h"

#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

InputChannelList::InputChannelList (juce::AudioDeviceManager& manager)
    : juce::ListBox ({}, nullptr), deviceManager (manager)
{
    setModel (this);
    setOutlineThickness (1);
    setRowHeight (rowHeight);
    setTitle ("Active input channel");
    deviceManager.addChangeListener (this);
    refresh();
}

InputChannelList::~InputChannelList()
{
    // The order matters: once the listener is gone no new update can be triggered, so the cancel
    // catches the last one. The model is detached because the ListBox base is destroyed after the
    // ListBoxModel base.
    deviceManager.removeChangeListener (this);
    cancelPendingUpdate();
    deselectAllRows();
    setModel (nullptr);
    channelNames.clear();
}

void InputChannelList::refresh()
{
    channelNames.clear();
    // Names and flags are replaced together, since isChannelActive() checks an index against the
    // names and then reads the flags. Without a device both stay empty and the list shows its
    // heading.
    activeChannels.reset();

    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        channelNames = device->getInputChannelNames();
        const auto open = device->getActiveInputChannels();

        if (! channelNames.isEmpty())
        {
            activeChannels = std::make_unique<bool[]> ((size_t) channelNames.size());

            for (int i = 0; i < channelNames.size(); ++i)
                activeChannels[(size_t) i] = open[i];
        }
    }

    updateContent();
    repaint();
}

int InputChannelList::getShownRowCount() const noexcept
{
    const int channels = channelNames.size();
    return channels == 1 ? 1 : juce::jlimit (2, maximumShownRows, channels);
}

int InputChannelList::getHeightWithin (int roomHeight) const noexcept
{
    const int shown = getShownRowCount();
    // With 8 channels and a room of 110 pixels, 5 rows fit, so the height is 5 * 20 plus 2 for the
    // outline, 102. A room of 30 still gives two rows, but a single channel gives one.
    const int rows = juce::jmin (shown, juce::jmax (2, roomHeight / rowHeight));
    return rows * rowHeight + 2 * getOutlineThickness();
}

bool InputChannelList::isChannelActive (int channel) const noexcept
{
    return activeChannels != nullptr && juce::isPositiveAndBelow (channel, channelNames.size()) && activeChannels[(size_t) channel];
}

void InputChannelList::chooseChannel (int channel)
{
    if (! juce::isPositiveAndBelow (channel, channelNames.size()))
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    // With the default channels left on, the device manager would replace the mask set below with
    // its own choice.
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.inputChannels.setBit (channel);
    const auto error = deviceManager.setAudioDeviceSetup (setup, true);

    if (error.isNotEmpty())
        refusalBox = ScopedMessageBox::show (juce::MessageBoxIconType::WarningIcon, "Input Channel Unavailable", error);

    // Runs after a refusal too, so the radio mark shows what the device really has open, not the
    // row that was clicked.
    refresh();
}

int InputChannelList::getNumRows()
{
    // Every channel is offered: the list is never taller than 22 rows, the rest scroll, so
    // the inputs of a large interface can still be chosen.
    return channelNames.size();
}

void InputChannelList::paint (juce::Graphics& g)
{
    juce::ListBox::paint (g);

    if (channelNames.isEmpty())
    {
        g.setColour (Theme::mutedText.get());
        g.setFont (Theme::makeFont (2, juce::Font::plain));
        g.drawText (emptyHeading, getLocalBounds().reduced (8, 0).withHeight (rowHeight + 2), juce::Justification::centredLeft, true);
    }
}

void InputChannelList::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);
    Theme::paintFocusOutline (g, getLocalBounds().toFloat().reduced (1.0f), 4.0f, hasKeyboardFocus (true));
}

void InputChannelList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, channelNames.size()))
        return;

    const bool active = isChannelActive (row);

    if (active)
        g.fillAll (Theme::accent.get().withAlpha (darkAppearanceActive ? 0.14f : 0.12f));

    // A radio mark: only one channel can be the input.
    const float mark = (float) height * 0.55f;
    const juce::Rectangle<float> circle (6.0f, ((float) height - mark) * 0.5f, mark, mark);
    g.setColour (active ? Theme::accent.get() : Theme::idleOutline.get());
    g.drawEllipse (circle, 1.2f);

    if (active)
        g.fillEllipse (circle.reduced (mark * 0.25f));

    g.setColour (Theme::text.get().withMultipliedAlpha (active ? 1.0f : 0.8f));
    g.setFont (Theme::makeFont (2, juce::Font::plain));
    const int textLeft = (int) circle.getRight() + 8;
    g.drawText (channelNames[row], textLeft, 0, juce::jmax (0, width - textLeft - 4), height, juce::Justification::centredLeft, true);
}

void InputChannelList::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    chooseChannel (row);
}

void InputChannelList::returnKeyPressed (int row)
{
    chooseChannel (row);
}

void InputChannelList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    triggerAsyncUpdate();
}

void InputChannelList::handleAsyncUpdate()
{
    refresh();
}

} // namespace Karvo::Pelorin
