#pragma once

// Small operations on plug-in state trees that saving, restoring and rolling back share.
// All of them change trees without an undo manager.

#include <juce_data_structures/juce_data_structures.h>

namespace Karvo::Pelorin::PluginStateTrees
{

// Removes every child of `type` from `destination` (last first), then appends a deep copy
// of the first child of `type` of `source`, when it has one. [any thread]
void copyChildOfType (juce::ValueTree& destination, const juce::ValueTree& source, const juce::Identifier& type);

// copyChildOfType for "Tone3000Browser", then "PelorinPresetSession". [any thread]
void copyBrowserAndSessionChildren (juce::ValueTree& destination, const juce::ValueTree& source);

// The first node, depth first and the tree itself first, whose "id" is `id`; invalid
// when there is none. [any thread]
juce::ValueTree findChildWithId (const juce::ValueTree& tree, const juce::String& id);

// For `snapshot` and each node below it with an "id" (the three delay-compensation
// offsets excepted): when `current` holds another "value" for that id than the snapshot
// did, the node of that id in `target` takes the value of `current` (listeners notified).
// Carries parameter edits made since the snapshot into `target`. [message thread]
void copyParameterTreeRecursive (const juce::ValueTree& snapshot, const juce::ValueTree& current, juce::ValueTree& target);

} // namespace Karvo::Pelorin::PluginStateTrees
