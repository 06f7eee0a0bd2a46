#pragma once

// What the rig page of the phone arrangement scrolls: the slot tiles and rig controls that
// the rig editor moves in while its phone pages are mounted, over a painted
// "GLOBAL CONTROLS" panel whose rectangle the rig editor's layout hands in.

#include "AmpEditorComponent.h"

namespace Karvo::Pelorin
{

class AmpEditorComponent::PhoneRigContent : public juce::Component
{
public:
    PhoneRigContent();
    ~PhoneRigContent() override;

    // [message thread] The global panel's rectangle in this component; repaints on a change.
    void setGlobalPanel (juce::Rectangle<int> panel);
    juce::Rectangle<int> getGlobalPanel() const noexcept { return globalPanel; }

    void paint (juce::Graphics&) override;

private:
    juce::Rectangle<int> globalPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhoneRigContent)
};

} // namespace Karvo::Pelorin
