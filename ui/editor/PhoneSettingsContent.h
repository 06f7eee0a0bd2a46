#pragma once

// What the settings page of the phone arrangement scrolls: the appearance switch, the
// auto-load toggle, the model-size switch and (in a standalone build) the audio settings
// button, which the rig editor moves in while its phone pages are mounted, with the
// section headings, row titles and the version painted around them. It reads which rows
// exist from its owner.

#include "AmpEditorComponent.h"
#include "PhoneSettingsLayout.h"

namespace Karvo::Pelorin
{

class AmpEditorComponent::PhoneSettingsContent : public juce::Component
{
public:
    explicit PhoneSettingsContent (AmpEditorComponent& owner);
    ~PhoneSettingsContent() override;

    // [message thread] The rows for this component's size and the owner's current state.
    PhoneSettingsLayout currentLayout() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    AmpEditorComponent& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhoneSettingsContent)
};

} // namespace Karvo::Pelorin
