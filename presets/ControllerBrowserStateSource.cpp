/*
 * Passes both browser state calls straight to the editor's controller and keeps no copy of the
 * state in between.
 */
#include "presets/ControllerBrowserStateSource.h"

#include "service/Controller.h"

namespace Karvo::Pelorin
{

juce::ValueTree ControllerBrowserStateSource::createStateTree()
{
    return browserController.createStateTree();
}

void ControllerBrowserStateSource::restoreFromPluginState (const juce::ValueTree& pluginState)
{
    browserController.restoreFromPluginState (pluginState);
}

} // namespace Karvo::Pelorin
