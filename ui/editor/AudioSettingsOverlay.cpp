#include "AudioSettingsOverlay.h"

#include "ui/FontOptions.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{
namespace
{

// Heights and gaps of the compact arrangement, top to bottom.
constexpr int compactMargin = 12;
constexpr int compactTitleHeight = 22;
constexpr int compactComboHeight = 32;
constexpr int compactSummaryHeight = 36;
constexpr int compactSectionHeight = 24;
constexpr int compactMinimumViewportWidth = 354;
constexpr int compactSelectorInset = 54;

// The full arrangement: a centred card over the dimmed window.
constexpr int fullMaximumWidth = 760;
constexpr int fullMaximumHeight = 580;
constexpr int fullMarginX = 48;
constexpr int fullMarginY = 24;
constexpr int fullPadding = 28;
constexpr int fullHeaderHeight = 54;
constexpr int fullBlockHeight = 66;
constexpr int fullSummaryHeight = 34;
constexpr int fullComboWidth = 170;
constexpr int fullComboHeight = 30;
constexpr int fullSectionHeight = 24;
constexpr int fullMinimumAreaWidth = 522;
constexpr int fullSelectorInset = 162;

constexpr int closeButtonSize = 30;
constexpr int rescanButtonWidth = 84;

// Takes up to `height` pixels off the top of `area` (what remains when there is less).
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

juce::String formatKilohertz (double rate)
{
    const bool whole = std::abs (rate / 1000.0 - std::round (rate / 1000.0)) < 1.0e-6;
    return juce::String (rate / 1000.0, whole ? 0 : 1) + " kHz";
}

} // namespace

AudioSettingsOverlay::AudioSettingsOverlay (juce::AudioDeviceManager& manager, std::function<void()> onClose)
    : deviceManager (manager), lookAndFeel (std::make_unique<AudioSettingsLookAndFeel>())
{
    setLookAndFeel (lookAndFeel.get());

    titleLabel.setJustificationType (juce::Justification::centredLeft);
    summaryLabel.setJustificationType (juce::Justification::topLeft);
    sectionLabel.setJustificationType (juce::Justification::centredLeft);
    deviceTypeBox.setTooltip ("Audio system");
    deviceTypeBox.setTextWhenNothingSelected ("Audio system");
    deviceTypeBox.setTextWhenNoChoicesAvailable ("No audio system");
    rescanButton.setTooltip ("Look for audio devices again");
    rescanButton.onClick = [this] { rescanDevices(); };

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &summaryLabel, &deviceTypeBox, &sectionLabel,
                                                                 &rescanButton, &viewport })
        addAndMakeVisible (*child);

    // One input (the plug-in is mono) and up to a stereo pair out; the channel lists may
    // be emptied, so that a device with a single input still lists it.
    selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 1, 0, 2, false, false, false, false);
    inputChannelList = std::make_unique<InputChannelList> (deviceManager);
    inputChannelList->setVisible (false);
    closeButton = std::make_unique<OverlayCloseButton> ([this] { if (closeRequested) closeRequested(); });
    addAndMakeVisible (*closeButton);

    viewport.setScrollBarThickness (8);
    viewport.setViewedComponent (selector.get(), false);

    // The overlay veils the window: Tab runs round its own controls only, from the audio
    // system box through Rescan and the selector's controls (the viewport that holds them
    // is no stop of its own) to the close button.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    viewport.setWantsKeyboardFocus (false);
    int order = 0;
    for (auto* stop : std::initializer_list<juce::Component*> { &deviceTypeBox, &rescanButton, &viewport, closeButton.get() })
        stop->setExplicitFocusOrder (++order);

    deviceTypeValue.referTo (deviceTypeBox.getSelectedIdAsValue());
    deviceTypeChoice = std::make_unique<DeviceTypeChoice> (*this);
    deviceTypeValue.addListener (deviceTypeChoice.get());
    closeRequested = std::move (onClose);

    deviceManager.addChangeListener (this);
    refreshDeviceTypes();
    refreshSummary();
    applyColours();
}

AudioSettingsOverlay::~AudioSettingsOverlay()
{
    deviceManager.removeChangeListener (this);
    cancelPendingUpdate();

    selector->setLookAndFeel (nullptr);
    inputChannelList->setLookAndFeel (nullptr);
    deviceTypeBox.setLookAndFeel (nullptr);
    viewport.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
    viewport.setViewedComponent (nullptr, false);

    closeRequested = nullptr;
    deviceTypeValue.removeListener (deviceTypeChoice.get());
    deviceTypeChoice.reset();
    closeButton.reset();
    inputChannelList.reset();
    selector.reset();
    // The labels, the combo box, the button and the viewport go in the reverse order of
    // their declaration, the look-and-feel (declared first) last of all.
}

void AudioSettingsOverlay::setLayoutMode (int mode)
{
    if (mode == layoutMode)
        return;

    layoutMode = mode;
    resized();
    repaint();
}

int AudioSettingsOverlay::getSelectorWidth() const noexcept
{
    if (layoutMode == fullLayout)
        return juce::jmax (innerBounds.getWidth(), fullMinimumAreaWidth) - fullSelectorInset;

    return juce::jmax (viewport.getWidth(), compactMinimumViewportWidth) - compactSelectorInset;
}

void AudioSettingsOverlay::resized()
{
    if (layoutMode == fullLayout)
        layoutFull();
    else
        layoutCompact();

    arrangeSelector();
    applyColours();
}

void AudioSettingsOverlay::layoutCompact()
{
    panelBounds = getLocalBounds();
    auto area = panelBounds.reduced (compactMargin);
    innerBounds = area;

    // The close button stands in the title's line, a little above it, so that it stays
    // clear of the combo box row below.
    closeButton->setBounds (area.getRight() - closeButtonSize, area.getY() - 4, closeButtonSize, closeButtonSize);
    titleLabel.setBounds (takeTop (area, compactTitleHeight).withTrimmedRight (closeButtonSize + 8));
    takeTop (area, 4);

    auto comboRow = takeTop (area, compactComboHeight);
    rescanButton.setBounds (comboRow.removeFromRight (juce::jmin (rescanButtonWidth, comboRow.getWidth())));
    comboRow.removeFromRight (juce::jmin (8, comboRow.getWidth()));
    deviceTypeBox.setBounds (comboRow);
    takeTop (area, 6);
    summaryLabel.setBounds (takeTop (area, compactSummaryHeight));
    layoutLowerPart (area, 10, 12, compactSectionHeight);
}

void AudioSettingsOverlay::layoutFull()
{
    const auto room = getLocalBounds().reduced (fullMarginX, fullMarginY);
    panelBounds = room.withSizeKeepingCentre (juce::jmin (fullMaximumWidth, room.getWidth()),
                                              juce::jmin (fullMaximumHeight, room.getHeight()));
    auto area = panelBounds.reduced (fullPadding);
    innerBounds = area;

    auto header = takeTop (area, fullHeaderHeight);
    closeButton->setBounds (juce::Rectangle<int> (closeButtonSize, closeButtonSize)
                                .withCentre ({ header.getRight() - closeButtonSize / 2, header.getCentreY() }));
    titleLabel.setBounds (header.withTrimmedRight (closeButtonSize + 8));
    takeTop (area, 18);

    auto block = takeTop (area, fullBlockHeight);
    const int comboHeight = juce::jmin (fullComboHeight, block.getHeight());
    deviceTypeBox.setBounds (block.getX(), block.getY(), juce::jmin (fullComboWidth, block.getWidth()), comboHeight);
    rescanButton.setBounds (deviceTypeBox.getRight() + 8, block.getY(),
                            juce::jmax (0, juce::jmin (rescanButtonWidth, block.getRight() - deviceTypeBox.getRight() - 8)), comboHeight);
    const int summaryHeight = juce::jmin (fullSummaryHeight, block.getHeight());
    summaryLabel.setBounds (block.withTop (block.getBottom() - summaryHeight));
    layoutLowerPart (area, 12, 13, fullSectionHeight);
}

void AudioSettingsOverlay::layoutLowerPart (juce::Rectangle<int> area, int gapAboveDivider, int gapBelowDivider, int sectionHeight)
{
    takeTop (area, gapAboveDivider);
    dividerY = area.getY();
    takeTop (area, 1);
    takeTop (area, gapBelowDivider);
    sectionLabel.setBounds (takeTop (area, sectionHeight));
    takeTop (area, 6);
    viewport.setBounds (area);
}

void AudioSettingsOverlay::paint (juce::Graphics& g)
{
    // A theme change (the system's, while the appearance follows it) repaints the window:
    // the children take the new colours before they are painted.
    if (darkAppearanceActive != coloursDark)
        applyColours();

    const auto panelColour = Theme::pick (0xFF121614, 0xFFF7F9FC);

    if (layoutMode == fullLayout)
    {
        g.fillAll (Theme::window.get().withAlpha (0.78f));
        const auto card = panelBounds.toFloat();
        juce::DropShadow (juce::Colours::black.withAlpha (darkAppearanceActive ? 0.55f : 0.18f), 24, { 0, 6 })
            .drawForRectangle (g, panelBounds);
        g.setColour (panelColour);
        g.fillRoundedRectangle (card, 12.0f);
        g.setColour (Theme::lines.get());
        g.drawRoundedRectangle (card.reduced (0.5f), 12.0f, 1.0f);
    }
    else
    {
        g.fillAll (panelColour);
    }

    g.setColour (Theme::lines.get());
    g.fillRect (innerBounds.getX(), dividerY, innerBounds.getWidth(), 1);
}

void AudioSettingsOverlay::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The selector rebuilds its children in its own listener; rearrange after it.
    triggerAsyncUpdate();
}

void AudioSettingsOverlay::handleAsyncUpdate()
{
    refreshDeviceTypes();
    refreshSummary();
    arrangeSelector();
    applyColours();
}

void AudioSettingsOverlay::arrangeSelector()
{
    const int width = getSelectorWidth();

    if (arranging || width <= 0)
        return;

    const juce::ScopedValueSetter<bool> busy (arranging, true);

    if (selector->getWidth() != width)
        selector->setSize (width, juce::jmax (1, selector->getHeight()));

    // JUCE's layout first (which also sizes the selector from its settings panel), then ours.
    selector->resized();
    arrangeSelectorTree();

    // JUCE leaves blank room below its last row; a scroll bar shows only for real rows.
    int lowest = 0;

    for (auto* child : selector->getChildren())
        if (child->isVisible())
            for (auto* row : child->getNumChildComponents() > 0 && dynamic_cast<juce::ComboBox*> (child) == nullptr
                                 ? child->getChildren() : juce::Array<juce::Component*> { child })
                if (row->isVisible())
                    lowest = juce::jmax (lowest, selector->getLocalArea (row->getParentComponent(), row->getBounds()).getBottom());

    viewport.setScrollBarsShown (lowest > viewport.getHeight(), selector->getWidth() > viewport.getWidth());
}

void AudioSettingsOverlay::arrangeSelectorTree()
{
    // The overlay's own combo box chooses the audio system: the selector's copy goes, and
    // its settings move up into the room.
    if (auto* typeLabel = findAttachedLabel (*selector, "Audio device type:"))
    {
        auto* typeBox = typeLabel->getAttachedComponent();

        for (auto* child : selector->getChildren())
            if (child != typeBox && child != typeLabel && child->getNumChildComponents() > 0 && child->getY() > typeBox->getY())
                child->setTopLeftPosition (child->getX(), typeBox->getY());

        typeBox->setVisible (false);
    }

    swapChannelList (*selector, *inputChannelList);
    alignRows (*selector, findAttachedLabel (*selector, "Input:"), findAttachedLabel (*selector, "Output:"));

    auto* inputChannels = findAttachedLabel (*selector, "Active input channel:");

    if (inputChannels == nullptr)
        inputChannels = findAttachedLabel (*selector, "Active input channels:");

    auto* outputChannels = findAttachedLabel (*selector, "Active output channels:");
    alignRows (*selector, inputChannels, outputChannels);

    const int column = labelColumnWidth (*selector);

    for (auto* label : { inputChannels, outputChannels, findAttachedLabel (*selector, "Output:"), findAttachedLabel (*selector, "Device:") })
        if (label != nullptr && label->getAttachedComponent() != nullptr)
            if (auto* panel = label->getAttachedComponent()->getParentComponent(); panel != nullptr && panel != selector.get())
            {
                fitControlColumn (*panel, column);
                break;
            }

    // A channel list's label names its first row, not the middle of a tall list.
    for (auto* label : { inputChannels, outputChannels })
        if (label != nullptr)
            if (auto* list = label->getAttachedComponent())
                label->setBounds (label->getX(), list->getY(), label->getWidth(), juce::jmin (list->getHeight(), 24));
}

void AudioSettingsOverlay::refreshDeviceTypes()
{
    deviceTypeBox.clear (juce::dontSendNotification);
    const auto& types = deviceManager.getAvailableDeviceTypes();
    const auto current = deviceManager.getCurrentAudioDeviceType();

    for (int i = 0; i < types.size(); ++i)
    {
        deviceTypeBox.addItem (types[i]->getTypeName(), i + 1);

        if (types[i]->getTypeName() == current)
            deviceTypeBox.setSelectedId (i + 1, juce::dontSendNotification);
    }
}

void AudioSettingsOverlay::deviceTypeChosen()
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    const int index = static_cast<int> (deviceTypeValue.getValue()) - 1;

    if (juce::isPositiveAndBelow (index, types.size()) && types[index]->getTypeName() != deviceManager.getCurrentAudioDeviceType())
        deviceManager.setCurrentAudioDeviceType (types[index]->getTypeName(), true);
}

void AudioSettingsOverlay::refreshSummary()
{
    juce::String text;

    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        const double rate = device->getCurrentSampleRate();
        const int buffer = device->getCurrentBufferSizeSamples();
        const auto dot = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
        text << device->getName() << "\n" << formatKilohertz (rate) << dot << buffer << " samples";

        if (rate > 0.0)
            text << " (" << juce::String (1000.0 * buffer / rate, 1) << " ms)";
    }
    else
    {
        text = "No audio device is open";
    }

    summaryLabel.setText (text, juce::dontSendNotification);
}

void AudioSettingsOverlay::rescanDevices()
{
    if (auto* type = deviceManager.getCurrentDeviceTypeObject())
        type->scanForDevices();

    // The selector reads the device names again on the manager's change message.
    deviceManager.sendChangeMessage();
}

void AudioSettingsOverlay::applyColours()
{
    const bool dark = coloursDark = darkAppearanceActive;
    lookAndFeel->applyTheme (dark);
    restyle (*this, dark);

    titleLabel.setFont (FontOptions (14.0f, juce::Font::bold).toFont());
    summaryLabel.setFont (Theme::makeFont (3, juce::Font::plain));
    summaryLabel.setColour (juce::Label::textColourId, Theme::mutedText.get());
    sectionLabel.setFont (Theme::makeFont (1, juce::Font::bold));
    sectionLabel.setColour (juce::Label::textColourId, Theme::accent.get());
    repaint();
}

} // namespace Karvo::Pelorin
