#pragma once

// The floating panel that shows and edits the delay-compensation offset of one model slot:
// its title and clock icon, the slot's estimated offset with "Set to Estimate", the offset
// itself (dragged or typed) and "Reset". Each of those edits is one change gesture on the
// slot's parameter, followed by onOffsetCommitted. The owner shows, hides and places it;
// it never closes itself.

#include "ui/OffsetValueLabel.h"
#include "ui/PdcOffsetActionButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Karvo::Pelorin
{

class PdcOffsetPopover : public juce::Component
{
public:
    // [message thread] The value is bound to the tree's parameter `parameterId` (none
    // when the tree lacks it).
    PdcOffsetPopover (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::String&& title);
    ~PdcOffsetPopover() override;

    // [message thread] The slot's colour for the outline and icon.
    void setAccentColour (juce::Colour colour);
    // [message thread] The slot's estimate, or -1 for none ("Set to Estimate" is enabled
    // exactly when there is one).
    void setEstimatedOffset (int samples);
    // [message thread] Reloads the icon and the label's editor colours after a theme change.
    void applyTheme();

    const juce::String& getTitle() const noexcept { return title; }
    juce::Colour getAccentColour() const noexcept { return accentColour; }
    int getEstimatedOffset() const noexcept { return estimatedOffsetSamples; }

    void paint (juce::Graphics&) override;
    void resized() override;

    // Where resized put the estimate box (what paint fills) and the row of the "PDC
    // offset" caption.
    juce::Rectangle<float> getEstimateBox() const noexcept { return estimateBox; }

    OffsetValueLabel offsetLabel;
    PdcOffsetActionButton setToEstimateButton { "Set PDC offset to estimate" };
    PdcOffsetActionButton resetButton { "Reset PDC offset" };
    // Called after every committed change; the editor recomputes the reported latency.
    std::function<void()> onOffsetCommitted;

private:
    juce::String title;
    std::unique_ptr<juce::Drawable> clockIcon;
    juce::Colour accentColour { 0xFFFFA500 };
    int estimatedOffsetSamples = -1;
    juce::Rectangle<float> estimateBox;
    float captionY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PdcOffsetPopover)
};

} // namespace Karvo::Pelorin
