#pragma once

// The browser state of the preset menu taken from the TONE3000 controller of the open
// editor: the live "Tone3000Browser" node as the browser shows it now (also a view that
// has not been published yet), and an applied state handed back, so that the open browser
// takes the preset's slot records at once.

#include "presets/PresetBrowserStateSource.h"
#include "service/ControllerListeners.h"

namespace Karvo::Pelorin
{

class ControllerBrowserStateSource : public PresetBrowserStateSource
{
public:
    // `controller` must outlive this object.
    explicit ControllerBrowserStateSource (Tone3000::Controller& controller) : browserController (controller) {}

    juce::ValueTree createStateTree() override;
    void restoreFromPluginState (const juce::ValueTree& pluginState) override;

private:
    Tone3000::Controller& browserController;
};

} // namespace Karvo::Pelorin
