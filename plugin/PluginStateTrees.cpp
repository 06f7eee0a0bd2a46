/*
 * Carries chosen parts of one state tree into another: whole children by type, or single parameter
 * values matched by id. The parameter merge walks the snapshot and looks each id up in the other
 * two trees, so their layouts may differ.
 */
#include "PluginStateTrees.h"

#include "rig/ParameterIds.h"

namespace Karvo::Pelorin::PluginStateTrees
{
namespace
{

const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

bool isOffsetParameter (const juce::String& id)
{
    return id == ParameterIds::pedalPdcOffset || id == ParameterIds::ampPdcOffset || id == ParameterIds::cabPdcOffset;
}

} // namespace

void copyChildOfType (juce::ValueTree& destination, const juce::ValueTree& source, const juce::Identifier& type)
{
    // Removal shifts later children down, so counting down keeps the indices still to visit
    // correct.
    for (int i = destination.getNumChildren(); --i >= 0;)
        if (destination.getChild (i).hasType (type))
            destination.removeChild (i, nullptr);

    // With no such child in the source, the destination ends up without one too.
    if (const auto child = source.getChildWithName (type); child.isValid())
        destination.appendChild (child.createCopy(), nullptr);
}

void copyBrowserAndSessionChildren (juce::ValueTree& destination, const juce::ValueTree& source)
{
    copyChildOfType (destination, source, "Tone3000Browser");
    copyChildOfType (destination, source, "PelorinPresetSession");
}

juce::ValueTree findChildWithId (const juce::ValueTree& tree, const juce::String& id)
{
    if (! tree.isValid())
        return {};

    if (tree.getProperty (idProperty).toString() == id)
        return tree;

    for (const auto& child : tree)
        if (auto found = findChildWithId (child, id); found.isValid())
            return found;

    return {};
}

void copyParameterTreeRecursive (const juce::ValueTree& snapshot, const juce::ValueTree& current, juce::ValueTree& target)
{
    if (! snapshot.isValid())
        return;

    const auto id = snapshot.getProperty (idProperty).toString();

    // An empty id would match the first node lacking the property; the children of skipped nodes
    // are still visited.
    if (id.isNotEmpty() && ! isOffsetParameter (id))
    {
        const auto currentNode = findChildWithId (current, id);
        auto targetNode = findChildWithId (target, id);

        // Snapshot 0.2, current 0.5, target 0.8 gives 0.5; with current still 0.2, the target
        // keeps 0.8.
        if (currentNode.isValid() && targetNode.isValid()
            && currentNode.getProperty (valueProperty) != snapshot.getProperty (valueProperty))
            targetNode.setProperty (valueProperty, currentNode.getProperty (valueProperty), nullptr);
    }

    for (const auto& child : snapshot)
        copyParameterTreeRecursive (child, current, target);
}

} // namespace Karvo::Pelorin::PluginStateTrees
