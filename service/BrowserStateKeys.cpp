/*
 * Builds and recognises the property names of the browser tree and turns the view enums into the
 * words saved under them. Saving filters its properties through isViewKey and hasSlotPrefix, so a
 * key that neither accepts is not kept.
 */
#include "service/BrowserStateKeys.h"

namespace Karvo::Pelorin::Tone3000::BrowserStateKeys
{

juce::Identifier slotKey (const char* prefix, const char* suffix)
{
    // The juce::String comes first because two char pointers cannot be joined with +.
    return juce::String (prefix) + suffix;
}

juce::Identifier displayNameFlagKey (const char* prefix, const char* flagSuffix)
{
    // For "currentNam" and "SupportsLite" this gives "currentNamDisplayNameSupportsLite".
    return juce::String (prefix) + displayName + flagSuffix;
}

juce::String categoryWord (BrowserCategory category)
{
    switch (category)
    {
        case BrowserCategory::pedal: return "pedal";
        case BrowserCategory::ampCabCombo: return "amp-cab-combo";
        case BrowserCategory::amp: return "amp";
        case BrowserCategory::cab: return "cab";
        case BrowserCategory::outboard: return "outboard";
        case BrowserCategory::space: return "space";
        case BrowserCategory::experimental: return "experimental";
        // Shares the default, so a damaged number such as 12 is saved as "all".
        case BrowserCategory::all:
        default: return "all";
    }
}

juce::String sourceWord (BrowserSource source)
{
    switch (source)
    {
        case BrowserSource::favorites: return "favorites";
        case BrowserSource::created: return "created";
        case BrowserSource::recent: return "recent";
        case BrowserSource::local: return "local";
        case BrowserSource::browse:
        default: return "browse";
    }
}

bool isViewKey (const juce::Identifier& name)
{
    // Compares the characters, not the pointers; a longer name such as "searchText2" does not
    // match.
    for (auto* key : viewKeys)
        if (name.toString() == key)
            return true;

    return false;
}

bool hasSlotPrefix (const juce::Identifier& name)
{
    const auto text = name.toString();

    // "currentNamAnything" passes, "currentnamFileName" does not.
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
