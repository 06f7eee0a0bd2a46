#pragma once

// Builders for "PluginState" trees with loader nodes, and a one-line summary of what
// survives a filter. Every node carries a "tag" so a summary can tell two nodes of one
// type apart.

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <string>
#include <vector>

namespace presetstest
{

inline juce::MemoryBlock bytes (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

inline juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// The slot engine's state as the rig writes it: a tree whose "Model" child holds the
// model file's bytes.
inline juce::MemoryBlock slotStateWithModel (const juce::var& modelData)
{
    juce::ValueTree slot ("NeuralAmpLoaderState");
    slot.setProperty ("path", "/models/amp.nam", nullptr);
    juce::ValueTree model ("Model");
    if (! modelData.isVoid())
        model.setProperty ("data", modelData, nullptr);
    slot.appendChild (model, nullptr);
    return streamOf (slot);
}

inline juce::ValueTree node (const char* type, const char* tag, const juce::var& data)
{
    juce::ValueTree n (type);
    n.setProperty ("tag", tag, nullptr);
    if (! data.isVoid())
        n.setProperty ("data", data, nullptr);
    return n;
}

// A model node whose model is embedded.
inline juce::ValueTree embeddedModel (const char* type, const char* tag)
{
    return node (type, tag, slotStateWithModel (bytes ("NAM model")));
}

// A model node that only names its file (the engine state has an empty "Model").
inline juce::ValueTree fileOnlyModel (const char* type, const char* tag)
{
    return node (type, tag, slotStateWithModel (juce::MemoryBlock()));
}

inline juce::ValueTree embeddedImpulse (const char* type, const char* tag)
{
    return node (type, tag, bytes ("RIFF wave"));
}

inline juce::ValueTree browser (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree b ("Tone3000Browser");
    for (auto& [name, value] : properties)
        b.setProperty (name, value, nullptr);
    return b;
}

inline juce::ValueTree pluginState (std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree state ("PluginState");
    for (auto& child : children)
        state.appendChild (child, nullptr);
    return state;
}

// "type/tag" per child, in order; a child without a tag shows its type only.
inline std::vector<std::string> summary (const juce::ValueTree& state)
{
    std::vector<std::string> result;
    for (const auto& child : state)
    {
        auto text = child.getType().toString();
        if (child.hasProperty ("tag"))
            text << "/" << child["tag"].toString();
        result.push_back (text.toStdString());
    }
    return result;
}

} // namespace presetstest
