#include "service/BrowserSessionState.h"

#include "service/BrowserStateKeys.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{
// The kept part of a browser tree: the view keys and the slot keys, in their order.
// An empty result means there is nothing worth holding.
juce::ValueTree filteredBrowserTree (const juce::ValueTree& browserTree)
{
    if (! browserTree.isValid() || ! browserTree.hasType (BrowserStateKeys::treeType))
        return {};

    juce::ValueTree kept (BrowserStateKeys::treeType);

    for (int i = 0; i < browserTree.getNumProperties(); ++i)
    {
        const auto name = browserTree.getPropertyName (i);

        if (BrowserStateKeys::isViewKey (name) || BrowserStateKeys::hasSlotPrefix (name))
            kept.setProperty (name, browserTree.getProperty (name), nullptr);
    }

    return kept.getNumProperties() > 0 ? kept : juce::ValueTree();
}
} // namespace

void BrowserSessionState::store (const juce::ValueTree& browserTree)
{
    // A binary value is copied with its bytes, so the held tree shares nothing with the
    // caller's but juce::String texts, whose sharing is thread-safe.
    const std::lock_guard lock (mutex);
    tree = filteredBrowserTree (browserTree);
}

void BrowserSessionState::appendTo (juce::ValueTree& pluginState)
{
    const std::lock_guard lock (mutex);

    if (tree.isValid() && pluginState.isValid())
        pluginState.appendChild (tree.createCopy(), nullptr);
}

void BrowserSessionState::restoreFrom (const juce::ValueTree& pluginState)
{
    store (BrowserStateKeys::findBrowserTree (pluginState));
}

juce::ValueTree BrowserSessionState::copyTree()
{
    const std::lock_guard lock (mutex);
    return tree.createCopy();
}

} // namespace Karvo::Pelorin::Tone3000
