#pragma once

// What the product's preset menu needs of the tone browser's state: the live
// "Tone3000Browser" node when a preset is captured or applied, and a way to hand the
// applied state back. The TONE3000 controller of the open editor provides both
// (ControllerBrowserStateSource); an editor built without a controller has
// SessionBrowserStateSource serve them from the processor's saved browser state.

#include <juce_data_structures/juce_data_structures.h>

namespace Karvo::Pelorin
{

class PresetBrowserStateSource
{
public:
    virtual ~PresetBrowserStateSource() = default;

    // [message thread] A new "Tone3000Browser" node with the browser's view and slot
    // records as they are now (an invalid tree when there is nothing to report).
    virtual juce::ValueTree createStateTree() = 0;

    // [message thread] The browser takes the view and slot records of an applied
    // "PluginState" tree.
    virtual void restoreFromPluginState (const juce::ValueTree& pluginState) = 0;
};

} // namespace Karvo::Pelorin
