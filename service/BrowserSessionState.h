#pragma once

// The plug-in processor's copy of the tone browser's state. The browser controller lives
// only while the editor is open; this holder keeps its last "Tone3000Browser" tree for
// the rest of the instance's life, so the host project, presets and the next controller
// find it. The processor owns one by value.
//
// The held tree is always a private, filtered copy: store() keeps only the five view
// keys and the slot keys ("currentPedal...", "currentNam...", "currentIr..."), so keys
// of other versions or of damaged states never reach the host project. Every exchange
// copies under the lock (in by store, out as a deep copy), so callers on the message
// thread and the host's save thread never share a tree with the holder.

#include <juce_data_structures/juce_data_structures.h>

#include <mutex>

namespace Karvo::Pelorin::Tone3000
{

struct BrowserSessionState
{
    // Guards `tree`. Not recursive: no member calls another while holding it.
    std::mutex mutex;

    // The last stored "Tone3000Browser" tree, or an invalid tree when none is held.
    // Touch it only under `mutex`; the members below do so.
    juce::ValueTree tree;

    // [any thread] Holds a filtered copy of `browserTree`. A tree of another type, an
    // invalid tree or one without any view or slot key leaves the holder empty.
    void store (const juce::ValueTree& browserTree);

    // [any thread] Appends a deep copy of the held tree as the last child of
    // `pluginState`; nothing when no tree is held or `pluginState` is invalid.
    void appendTo (juce::ValueTree& pluginState);

    // [any thread] Stores the first "Tone3000Browser" child of `pluginState`, or empties
    // the holder when there is none (a state without browser keeps no old browser).
    void restoreFrom (const juce::ValueTree& pluginState);

    // [any thread] A deep copy of the held tree (invalid when none), for the controller
    // that starts from it.
    juce::ValueTree copyTree();
};

} // namespace Karvo::Pelorin::Tone3000
