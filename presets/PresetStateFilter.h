#pragma once

// Brings the loader nodes of a "PluginState" tree into the form that presets use, and
// that every restored state is reduced to before it reaches the rig:
// - each slot keeps at most one loader node, and only one that embeds its model or
//   impulse response (a node that only names a file is dropped);
// - in the pedal and cab slots a model node and an impulse-response node exclude each
//   other: the kind that the browser record names wins, else the embedded model;
// - when the state has a "Tone3000Browser" node, a slot that it does not record keeps
//   no node at all (a preset of an empty slot empties the slot).
// Besides, presets carry only the slot records of the browser node and none of the nodes
// of the running instance (tuner, standalone transport, preset session).
// All functions change trees in place, without an undo manager, and keep the order of
// the children they leave.

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace Karvo::Pelorin
{

// [any thread] Normalises the loader nodes of all three slots; nothing for an invalid tree.
void filterPresetLoaderNodes (juce::ValueTree& state);

// [any thread] One slot that can hold a model or an impulse response; `browserPrefix`
// picks the slot's keys in the state's first "Tone3000Browser" child.
void filterLoaderNodeForPreset (juce::ValueTree& state,
                                const juce::Identifier& modelNodeType,
                                const juce::Identifier& impulseNodeType,
                                const juce::String& browserPrefix);

// [any thread] Removes every child of the `numNodeTypes` given types unless `browser`
// holds a non-empty key starting with `prefix` (the two lite flags do not count).
void removeLoaderNodesWithoutBrowserRecord (juce::ValueTree& state,
                                            const juce::ValueTree& browser,
                                            const juce::String& prefix,
                                            const juce::Identifier* nodeTypes,
                                            int numNodeTypes);

// [any thread] Among the children of `type`, keeps the first that passes `test` and
// removes all others, before or after it; all are removed when none passes.
void keepFirstMatchingChild (juce::ValueTree& parent,
                             const juce::Identifier& type,
                             const std::function<bool (const juce::ValueTree&)>& test);

// [any thread] Sets on `destination` every property of `source` whose name starts with
// "currentNam", "currentPedal" or "currentIr"; other properties stay as they are.
void copyBrowserAssetKeys (const juce::ValueTree& source, juce::ValueTree& destination);

// [any thread] Removes every "KarvoTuner", "KarvoStandaloneTransport" and
// "PelorinPresetSession" child.
void removeSessionOnlyNodes (juce::ValueTree& state);

} // namespace Karvo::Pelorin
