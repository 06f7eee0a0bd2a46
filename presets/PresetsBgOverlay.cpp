#include "presets/PresetsBgOverlay.h"

namespace BrixPresetMenu
{

PresetsBgOverlay::~PresetsBgOverlay() = default;

void PresetsBgOverlay::mouseUp (const juce::MouseEvent&)
{
    // The call deletes this overlay: it runs from a copy, and nothing may follow.
    if (auto callback = onClick)
        callback();
}

void PresetsBgOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x90), 4, {}).drawForRectangle (g, getLocalBounds());
}

} // namespace BrixPresetMenu
