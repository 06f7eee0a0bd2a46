#pragma once

// Reads a saved plug-in state (JUCE's binary block around an XML text, as
// AudioProcessor::copyXmlToBinary writes it) into the tree juce::ValueTree::fromXml would
// build, without JUCE's XML parser. States come from shared projects and presets, and
// JUCE 7.0.5's parser overflows a heap buffer on invalid UTF-8 and loops for ever on some
// malformed text, valid UTF-8 included. pugixml (fuzzed continuously upstream, no
// recursion, no entity expansion beyond the standard and numeric references) parses
// instead; the text must be valid UTF-8 and nest at most maxStateNesting deep, since the
// tree is built, copied and freed recursively, and no element may name an attribute twice
// (which XML forbids and the parser does not check). A model slot's node (a child of the
// root) whose "data" is longer than any model's engine tree could be
// (rig/EngineStateTree.h) is marked refused ("modelDataRefused") and gets no "data": the
// value is never decoded.

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace Karvo::Pelorin
{

class StateXmlReader
{
public:
    // Deeper than any state of ours, far below what a tree's recursion can bear.
    static constexpr int maxStateNesting = 64;

    // [any thread] The tree of a binary state block, or an invalid tree when the block is
    // not one, its text is not valid UTF-8, is not well-formed XML or nests too deep.
    static juce::ValueTree readBinaryState (const void* data, int sizeInBytes);

    // [any thread] The same for an XML text on its own, nesting at most maxDepth deep.
    static juce::ValueTree readXmlText (const char* text, std::size_t size, int maxDepth = maxStateNesting);
};

} // namespace Karvo::Pelorin
