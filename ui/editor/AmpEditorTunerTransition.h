#pragma once

// The transparent layer that paints the tuner's open and close animation: a cross-zoom of
// two snapshots (the rig with the tuner closed, the tuner panel alone) with a soft shadow.

#include "AmpEditorComponent.h"

namespace Karvo::Pelorin
{

class AmpEditorComponent::TunerTransitionComponent : public juce::Component
{
public:
    explicit TunerTransitionComponent (AmpEditorComponent& owner) : editor (owner)
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics&) override;

    // [any thread] The transition's easing of progress p.
    static double ease (double p);

private:
    void paintCard (juce::Graphics&, const juce::Image&, float x, float y, float w, float h, float opacity, float dimming) const;

    AmpEditorComponent& editor;
};

} // namespace Karvo::Pelorin
