#pragma once

// The host's binary envelope (as AudioProcessor::copyXmlToBinary writes it) around a text
// of the test's choosing, valid XML or not: magic, the text's length with its NUL, the text.

#include <juce_core/juce_core.h>

#include <string>

namespace plugintest
{

inline juce::MemoryBlock binaryStateOf (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size() + 1));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

} // namespace plugintest
