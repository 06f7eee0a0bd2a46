// The bounded reader of saved states: it builds the tree JUCE's own reading builds, and
// refuses what JUCE 7.0.5's XML parser overflows a buffer on or never finishes, quickly.

#include "BinaryStateEnvelope.h"

#include "bench/support/PeakMemory.h"
#include "plugin/StateXmlReader.h"
#include "rig/EngineStateTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using Karvo::Pelorin::StateXmlReader;
using plugintest::binaryStateOf;

// Builds a state with the values most easily damaged on the way through XML: non-ASCII text,
// characters that need escaping, a binary value and a node with neither properties nor children.
juce::ValueTree sampleState()
{
    juce::ValueTree state ("PluginState");
    state.setProperty ("version", "1.0.0", nullptr);
    state.setProperty ("label", juce::String (juce::CharPointer_UTF8 ("Amp \xe2\x80\x94 \"clean\" <&> caf\xc3\xa9")), nullptr);

    juce::ValueTree rig ("Rig");
    juce::ValueTree impulse ("CabImpulseLoader");
    // The zero byte after "RIFF" would end the data early if it were handled as a C string, and
    // 0xFF does not occur in valid UTF-8, so the value survives only as encoded binary.
    const char bytes[] = { 'R', 'I', 'F', 'F', 0, 1, 2, 3, static_cast<char> (0xFF) };
    impulse.setProperty ("data", juce::var (juce::MemoryBlock (bytes, sizeof (bytes))), nullptr);
    impulse.setProperty ("name", "Room", nullptr);
    rig.appendChild (impulse, nullptr);
    rig.appendChild (juce::ValueTree ("Empty"), nullptr);
    state.appendChild (rig, nullptr);
    return state;
}

// The result is compared with the original tree and with what JUCE's own `fromXml` makes of the
// same XML, so a difference from either one shows up.
TEST (StateXmlReaderTest, buildsTheTreeJucesOwnReadingBuilds)
{
    const auto original = sampleState();
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*original.createXml(), block);

    const auto read = StateXmlReader::readBinaryState (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (read.isEquivalentTo (original)) << read.toXmlString();
    EXPECT_TRUE (read.isEquivalentTo (juce::ValueTree::fromXml (*original.createXml())));
    // JUCE writes a binary property as a "base64:" attribute. The value must come back as a memory
    // block under the plain name, not as its encoded text.
    EXPECT_NE (read.getChild (0).getChild (0)["data"].getBinaryData(), nullptr);
}

// An invalid tree is the only sign of refusal, so every row must come back without a crash, an
// exception or an endless loop. The table mixes broken encoding, extreme nesting, constructs that
// never close and input with no element at all.
TEST (StateXmlReaderTest, hostileStatesAreRefused)
{
    const std::string deep = std::string (200000, '<') ;
    std::string nested;
    // These tags are never closed, so the row is both very deep and unfinished. The 65-level row
    // below closes all its tags, which leaves its depth as the only ground for refusing it.
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";

    // F0 9F are the first two bytes of a four-byte UTF-8 sequence, so a decoder trusting the lead
    // byte would read past the end. C0 AF is an overlong form of "/", which UTF-8 forbids.
    const std::pair<const char*, std::string> cases[] = {
        { "a UTF-8 sequence cut short at the end", "<PluginState name=\"\xF0\x9F" },
        { "invalid UTF-8 inside a value", "<PluginState name=\"\xC0\xAF\"/>" },
        { "elements nested 100000 deep", nested },
        { "elements nested 65 deep", [] { std::string t; for (int i = 0; i < 65; ++i) t += "<a>"; for (int i = 0; i < 65; ++i) t += "</a>"; return t; }() },
        { "a run of opening angle brackets", deep },
        { "an unterminated attribute", "<PluginState name='abc" },
        { "an unterminated comment", "<PluginState><!-- never closed" },
        { "an unterminated CDATA section", "<PluginState><![CDATA[ never closed" },
        { "a DOCTYPE that never ends", "<!DOCTYPE PluginState [ <!ENTITY a \"" },
        { "mismatched tags", "<PluginState><Rig></PluginState></Rig>" },
        // Not well-formed, though the parser takes it; building the tree, JUCE would compare the
        // two empty binary values by handing memcmp a null pointer.
        { "an attribute named twice", "<PluginState><Rig base64:data=\"0.\" base64:data=\"0.\"/></PluginState>" },
        { "text only", "just text" },
        { "nothing", "" },
    };

    for (const auto& [label, text] : cases)
    {
        SCOPED_TRACE (label);
        // The text is wrapped as a binary state first, so it is the XML that gets refused and not
        // the block around it.
        const auto block = binaryStateOf (text);
        EXPECT_FALSE (StateXmlReader::readBinaryState (block.getData(), static_cast<int> (block.getSize())).isValid());
    }

    // Blocks that are no state at all.
    const char notAState[] = "XC2!\x05\x00\x00\x00<a/>";
    EXPECT_FALSE (StateXmlReader::readBinaryState (notAState, sizeof (notAState)).isValid());
    // The size claims 100 bytes behind a null pointer, so the pointer has to be checked before any
    // byte is read.
    EXPECT_FALSE (StateXmlReader::readBinaryState (nullptr, 100).isValid());
    auto negativeLength = binaryStateOf ("<a/>");
    // Bytes 4 to 7 hold the text length, lowest byte first. Setting the top bit of byte 7 makes it
    // negative as a signed 32-bit number, so an upper limit alone would not catch it.
    static_cast<char*> (negativeLength.getData())[7] = static_cast<char> (0x80);
    EXPECT_FALSE (StateXmlReader::readBinaryState (negativeLength.getData(), static_cast<int> (negativeLength.getSize())).isValid());
}

// The number before the dot is the decoded size in bytes, and four characters carry three bytes.
// "AAAA" can fill 3, so 99999999 is out of reach, 12345678901 does not even fit in 32 bits, and
// "4x" is no number. Such a value is kept as text under its full attribute name and no "data"
// property appears.
TEST (StateXmlReaderTest, aBinaryValueWhoseCountTheCharactersCannotFillStaysText)
{
    // JUCE's decoder would allocate the count first: a negative one wraps to nearly 2^64.
    for (const char* value : { "-4.AAAA", "99999999.AAAA", "12345678901.AAAA", "4x.AAAA" })
    {
        SCOPED_TRACE (value);
        const auto block = binaryStateOf (std::string ("<PluginState base64:data=\"") + value + "\"/>");
        const auto read = StateXmlReader::readBinaryState (block.getData(), static_cast<int> (block.getSize()));
        ASSERT_TRUE (read.isValid());
        EXPECT_EQ (read.getProperty ("base64:data").toString(), value);
        EXPECT_EQ (read.getProperty ("data").getBinaryData(), nullptr);
    }

    // The counterpart to the rows above: a count of 3 is exactly what four characters hold, so
    // this value is decoded and renamed.
    const auto block = binaryStateOf ("<PluginState base64:data=\"3.AAAA\"/>");
    const auto read = StateXmlReader::readBinaryState (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (read.getProperty ("data").getBinaryData(), nullptr);
    EXPECT_EQ (read.getProperty ("data").getBinaryData()->getSize(), 3u);
}

// A model slot's "data" whose characters hold more than any model's engine tree is refused
// unread: the node is marked and keeps its other attributes, the value is neither decoded
// nor copied (reading holds little more than the parser's copy of the text), and every
// other node is read as before, the same value elsewhere decoded.
TEST (StateXmlReaderTest, aModelSlotsDataLongerThanAnyModelIsRefusedUnread)
{
    const auto bound = Karvo::Pelorin::EngineStateTree::maxEngineStateBytes;
    // A value whose characters hold `bytes` zero bytes.
    const auto zeros = [] (size_t bytes) { return std::to_string (bytes) + "." + std::string ((bytes + 2) / 3 * 4, 'A'); };
    // The helper rounds up to whole groups: 3 bytes need 4 characters and 4 bytes need 8. Adding 3
    // to the bound therefore adds a full group, so the characters themselves exceed the limit and
    // not just the written count.
    const auto past = zeros (bound + 3);

    struct Case
    {
        const char* label;
        std::string text;
        bool refused;
    };
    // Refusal depends on the node's name, its place directly under the root and the size together.
    // The last three rows each break one of these conditions, and their data must be decoded as
    // usual.
    const Case cases[] = {
        { "the amp slot's node", "<PluginState><extdsp_NeuralAmpLoader name=\"x\" base64:data=\"" + past + "\"/><Parameters a=\"1\"/></PluginState>", true },
        { "the pedal slot's node", "<PluginState><extdsp_PedalNeuralAmpLoader name=\"x\" base64:data=\"" + past + "\"/><Parameters a=\"1\"/></PluginState>", true },
        { "the cab slot's node", "<PluginState><extdsp_CabNeuralAmpLoader name=\"x\" base64:data=\"" + past + "\"/><Parameters a=\"1\"/></PluginState>", true },
        { "an impulse response's node", "<PluginState><CabImpulseLoader name=\"x\" base64:data=\"" + past + "\"/><Parameters a=\"1\"/></PluginState>", false },
        { "a node named like a slot's below the root's children",
          "<PluginState><Rig name=\"x\"><extdsp_NeuralAmpLoader base64:data=\"" + past + "\"/></Rig><Parameters a=\"1\"/></PluginState>", false },
        { "the amp slot's node at the bound",
          "<PluginState><extdsp_NeuralAmpLoader name=\"x\" base64:data=\"" + zeros (bound) + "\"/><Parameters a=\"1\"/></PluginState>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto block = binaryStateOf (c.text);
        // The peak is reset after the block has been built, so the input is not counted, and it is
        // read before the checks touch the tree.
        const double before = benchassets::resetPeak();
        const auto read = StateXmlReader::readBinaryState (block.getData(), static_cast<int> (block.getSize()));
        const double peak = benchassets::peakAbove (before);
        ASSERT_TRUE (read.isValid());
        EXPECT_EQ (read.getChildWithName ("Parameters")["a"].toString(), "1");

        // In the nested row the first child is the "Rig" node, which carries the name; the step
        // down then reaches the node holding the data. In the other rows the first child is that
        // node already.
        auto node = read.getChild (0);
        EXPECT_EQ (node["name"].toString(), "x");
        if (node.getNumChildren() > 0)
            node = node.getChild (0);

        EXPECT_EQ (node.hasProperty ("modelDataRefused"), c.refused);
        EXPECT_EQ (node.hasProperty ("data"), ! c.refused);

        // The parser's copy of the text takes about one block size. Decoding the value would add
        // about three quarters of that, some 1.75 in all, and copying it would come to about 2, so
        // a limit of 1.5 tells either from leaving it alone.
        if (c.refused)
            EXPECT_LT (peak, 1.5 * (double) block.getSize()) << "the value was decoded or copied";
        else
            ASSERT_NE (node["data"].getBinaryData(), nullptr);
    }
}

TEST (StateXmlReaderTest, aLengthPastTheBlockReadsOnlyTheBlock)
{
    auto block = binaryStateOf ("<PluginState a=\"1\"/>");
    // Byte 4 is the lowest byte of the length, so the block now claims 127 bytes of text while the
    // element has only 20 characters. The length has to be cut to what the block really holds, and
    // the state is still accepted.
    static_cast<char*> (block.getData())[4] = 0x7F; // claims far more text than follows
    const auto read = StateXmlReader::readBinaryState (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ (read["a"].toString(), "1");
}

} // namespace
