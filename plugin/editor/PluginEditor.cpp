#include "PluginEditor.h"

#include "plugin/PluginProcessor.h"
#include "rig/PluginIdentity.h"
#include "ui/SettingsStore.h"

#include <cmath>

namespace
{

namespace Settings = Karvo::Pelorin::SettingsStore;

int roundHalfToEven (double value)
{
    return static_cast<int> (std::nearbyint (value));
}

int readEditorInt (const juce::var& section, const juce::Identifier& key, int defaultValue)
{
    const auto value = section.getProperty (key, {});
    return value.isVoid() ? defaultValue : static_cast<int> (value);
}

} // namespace

PluginEditor::OpenMark::OpenMark (PluginProcessor& owner)
    : processor (owner)
{
    processor.setEditorOpen (true);
}

PluginEditor::OpenMark::~OpenMark()
{
    processor.setEditorOpen (false);
}

PluginEditor::PluginEditor (PluginProcessor& processor)
    : juce::AudioProcessorEditor (&processor),
      openMark (processor),
      pluginProcessor (processor),
      browserState (processor.getBrowserSessionState()),
      presetMenu (processor, browserState, processor.getPresetSessionState()),
      zoom (clampZoom (Settings::readEditorZoom()))
{
    // The controller loads into the rig through the processor's switchable adapters, in
    // the order pedal model, pedal impulse, amp model, cab model, cab impulse.
    using Rig = Karvo::Pelorin::Processor;
    Karvo::Pelorin::Tone3000::Controller::SlotAccess access;
    access.pedalModel = &processor.getModelAccess (Rig::pedal);
    access.pedalImpulse = &processor.getPedalImpulseAccess();
    access.ampModel = &processor.getModelAccess (Rig::amp);
    access.cabModel = &processor.getModelAccess (Rig::cab);
    access.cabImpulse = &processor.getCabImpulseAccess();
    controller = std::make_unique<Karvo::Pelorin::Tone3000::Controller> (access, &processor.getBrowserSessionState());

    pluginProcessor.onStateRestored = [this] (const juce::ValueTree& state) { stateRestored (state); };
    addAndMakeVisible (presetMenu);

    // The host shows the window after this returns: take the keyboard focus then, once.
    setWantsKeyboardFocus (true);
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginEditor> (this)]
                                     {
                                         if (safe != nullptr)
                                             safe->grabFocusOnce();
                                     });
    setResizable (true, true);
    applyStoredSize();
}

PluginEditor::~PluginEditor()
{
    pluginProcessor.onStateRestored = nullptr;
    controller.reset();
}

double PluginEditor::clampZoom (double value) noexcept
{
    return value < 0.5 ? 0.5 : std::min (value, 4.0);
}

void PluginEditor::stateRestored (const juce::ValueTree& state)
{
    controller->restoreFromPluginState (state);
    ++restoredStateCount;
    lastRestoredState = state;
    // The processor has read the restored preset session record; the menu shows it.
    presetMenu.restoreSessionPreset();
    repaint();
}

void PluginEditor::resized()
{
    const int width = juce::jmin (presetMenuWidth, getWidth());
    presetMenu.setBounds ((getWidth() - width) / 2, presetMenuTop, width, presetMenuHeight);
}

void PluginEditor::grabFocusOnce()
{
    if (! focusGrabPending || ! isShowing())
        return;

    focusGrabPending = false;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused != this && ! isParentOf (focused))
        grabKeyboardFocus();
}

void PluginEditor::applyStoredSize()
{
    // The window opens with the tone browser collapsed: its height is fixed until the
    // browser exists to expand it.
    const double scale = zoom;
    setResizeLimits (roundHalfToEven (minimumWidth * scale), roundHalfToEven (collapsedHeight * scale),
                     roundHalfToEven (maximumWidth * scale), roundHalfToEven (collapsedHeight * scale));

    const auto section = Settings::getSection (Settings::load(), "editor");
    const int width = juce::jlimit (minimumWidth, maximumWidth, readEditorInt (section, "width", defaultWidth));
    rememberedExpandedHeight = juce::jlimit (minimumExpandedHeight, maximumExpandedHeight,
                                             readEditorInt (section, "height", defaultExpandedHeight));
    setSize (roundHalfToEven (width * scale), roundHalfToEven (collapsedHeight * scale));
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d21));
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.setFont (juce::Font (17.0f * static_cast<float> (zoom)));

    const auto& identity = Karvo::Pelorin::PluginIdentity::get();
    g.drawText (identity.productName + " " + identity.versionString, getLocalBounds(), juce::Justification::centred);
}
