#include "service/BrowserStateKeys.h"

namespace Karvo::Pelorin::Tone3000::BrowserStateKeys
{

juce::Identifier slotKey (const char* prefix, const char* suffix)
{
    return juce::String (prefix) + suffix;
}

juce::Identifier displayNameFlagKey (const char* prefix, const char* flagSuffix)
{
    return juce::String (prefix) + displayName + flagSuffix;
}

bool isViewKey (const juce::Identifier& name)
{
    for (auto* key : viewKeys)
        if (name.toString() == key)
            return true;

    return false;
}

bool hasSlotPrefix (const juce::Identifier& name)
{
    const auto text = name.toString();

    for (auto* prefix : slotPrefixes)
        if (text.startsWith (prefix))
            return true;

    return false;
}

juce::ValueTree findBrowserTree (const juce::ValueTree& pluginState)
{
    // getChildWithName returns the first child of the type, and an invalid tree for an
    // invalid parent.
    return pluginState.getChildWithName (treeType);
}

} // namespace Karvo::Pelorin::Tone3000::BrowserStateKeys
