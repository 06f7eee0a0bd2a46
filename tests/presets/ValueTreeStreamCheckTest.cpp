#include "presets/ValueTreeStreamCheck.h"

#include "presets/EmbeddedAssetData.h"
#include "PresetStateTrees.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace Karvo::Pelorin;
using namespace presetstest;

// Marker bytes of JUCE's var stream format.
constexpr int stringMarker = 5;
constexpr int arrayMarker = 7;
constexpr int binaryMarker = 8;

void writeBigCompressedInt (juce::MemoryOutputStream& out, int value)
{
    out.writeByte (4); // four value bytes follow, little-endian
    out.writeInt (value);
}

bool isSafe (const juce::MemoryBlock& block)
{
    return isSafeValueTreeStream (block.getData(), block.getSize());
}

// Streams that JUCE's reader would run away on: each would exhaust memory or the stack
// if handed to juce::ValueTree::readFromStream.
juce::MemoryBlock arrayOfTwoBillionItems()
{
    juce::MemoryOutputStream out;
    out.writeString ("Slot");
    out.writeCompressedInt (1);
    out.writeString ("data");
    out.writeCompressedInt (6);
    out.writeByte (arrayMarker);
    writeBigCompressedInt (out, 0x7ffffff0);
    return out.getMemoryBlock();
}

juce::MemoryBlock binaryOfTwoGigabytes()
{
    juce::MemoryOutputStream out;
    out.writeString ("Slot");
    out.writeCompressedInt (1);
    out.writeString ("data");
    writeBigCompressedInt (out, 0x7ffffff0);
    out.writeByte (binaryMarker);
    return out.getMemoryBlock();
}

juce::MemoryBlock twoBillionChildren()
{
    juce::MemoryOutputStream out;
    out.writeString ("Slot");
    out.writeCompressedInt (0);
    writeBigCompressedInt (out, 0x7ffffff0);
    return out.getMemoryBlock();
}

juce::MemoryBlock treesNestedDeep (int levels)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < levels; ++i)
    {
        out.writeString ("Slot");
        out.writeCompressedInt (0);
        out.writeCompressedInt (i + 1 < levels ? 1 : 0); // the innermost has no child
    }
    return out.getMemoryBlock();
}

// A tree holding the property `name` twice, each an empty binary value: JUCE's reader
// compares the second value with the first, and comparing two empty blocks hands a null
// pointer to memcmp.
juce::MemoryBlock propertyTwice (const char* name)
{
    juce::MemoryOutputStream out;
    out.writeString ("Model");
    out.writeCompressedInt (2);
    for (int i = 0; i < 2; ++i)
    {
        out.writeString (name);
        out.writeCompressedInt (1); // the marker only: no bytes
        out.writeByte (binaryMarker);
    }
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock arraysNestedDeep (int levels)
{
    juce::MemoryOutputStream out;
    out.writeString ("Slot");
    out.writeCompressedInt (1);
    out.writeString ("data");
    for (int i = 0; i < levels; ++i)
    {
        out.writeCompressedInt (3);
        out.writeByte (arrayMarker);
        out.writeCompressedInt (i + 1 < levels ? 1 : 0);
    }
    out.writeCompressedInt (0); // no children
    return out.getMemoryBlock();
}

// A tree holding every type of value, with a model child and an empty one.
juce::ValueTree slotWithEveryValueType()
{
    juce::ValueTree slot ("Slot");
    slot.setProperty ("int", 7, nullptr)
        .setProperty ("int64", (juce::int64) 1 << 40, nullptr)
        .setProperty ("double", 0.5, nullptr)
        .setProperty ("bool", true, nullptr)
        .setProperty ("text", "some text", nullptr)
        .setProperty ("binary", bytes ("bytes"), nullptr)
        .setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    juce::ValueTree model ("Model");
    model.setProperty ("name", "amp", nullptr).setProperty ("data", bytes ("NAM model"), nullptr);
    slot.appendChild (model, nullptr);
    slot.appendChild (juce::ValueTree ("Other"), nullptr);
    return slot;
}

TEST (ValueTreeStreamCheck, acceptsWhatJuceWritesWithEveryValueType)
{
    EXPECT_TRUE (isSafe (streamOf (slotWithEveryValueType())));
    EXPECT_TRUE (isSafe (treesNestedDeep (maxValueTreeStreamNesting)));
    EXPECT_TRUE (isSafe (arraysNestedDeep (maxValueTreeStreamNesting - 1)));
    EXPECT_TRUE (isSafe (juce::MemoryBlock()));
}

TEST (ValueTreeStreamCheck, rejectsDeclaredSizesBeyondTheDataAndDeepNesting)
{
    const std::pair<const char*, juce::MemoryBlock> damaged[] = {
        { "array count", arrayOfTwoBillionItems() },
        { "binary length", binaryOfTwoGigabytes() },
        { "child count", twoBillionChildren() },
        { "nested trees", treesNestedDeep (2000000) },
        { "nested arrays", arraysNestedDeep (2000000) },
        { "trees one level too deep", treesNestedDeep (maxValueTreeStreamNesting + 1) },
        { "arrays one level too deep", arraysNestedDeep (maxValueTreeStreamNesting) },
        { "a property name twice", propertyTwice ("data") },
    };

    for (const auto& [name, data] : damaged)
    {
        EXPECT_FALSE (isSafe (data)) << name;

        // A loader node carrying it is not taken for an embedded model, and nothing runs away.
        juce::ValueTree node ("extdsp_NeuralAmpLoader");
        node.setProperty ("data", data, nullptr);
        EXPECT_FALSE (hasEmbeddedModelData (node)) << name;
    }
}

TEST (ValueTreeStreamCheck, namesAPropertyOnlyOncePerTreeButAgainInOtherTrees)
{
    EXPECT_EQ (propertyTwice ("data").getSize(), 25u); // as small as such a preset can be

    juce::ValueTree slot ("Slot");
    slot.setProperty ("data", juce::MemoryBlock(), nullptr);
    juce::ValueTree model ("Model");
    model.setProperty ("data", juce::MemoryBlock(), nullptr);
    slot.appendChild (model, nullptr);
    EXPECT_TRUE (isSafe (streamOf (slot)));
}

// JUCE's reader takes the end of the stream for an empty text or a count of 0, so a
// stream cut anywhere would read as a smaller tree: a slot without its cab, a model
// without its settings. Every declared name, value and child must be there; what follows
// a whole tree is ignored, as the reader ignores it.
TEST (ValueTreeStreamCheck, refusesEveryStreamCutShortAndIgnoresBytesAfterAWholeOne)
{
    const auto whole = streamOf (slotWithEveryValueType());

    for (size_t size = 1; size < whole.getSize(); ++size)
    {
        const juce::MemoryBlock cut (whole.getData(), size);
        EXPECT_FALSE (isSafe (cut)) << "cut after " << size << " of " << whole.getSize() << " bytes";

        juce::ValueTree node ("extdsp_NeuralAmpLoader");
        node.setProperty ("data", cut, nullptr);
        EXPECT_FALSE (hasEmbeddedModelData (node)) << "cut after " << size;
    }

    auto followed = whole;
    followed.append ("\x01\x02 and more", 11);
    EXPECT_TRUE (isSafe (whole));
    EXPECT_TRUE (isSafe (followed));

    // A child that is declared but reads as no tree (an empty type) is missing too.
    juce::MemoryOutputStream missingChild;
    missingChild.writeString ("Slot");
    missingChild.writeCompressedInt (0);
    missingChild.writeCompressedInt (2);
    juce::ValueTree ("Model").writeToStream (missingChild);
    missingChild.writeString ("");
    missingChild.writeCompressedInt (0);
    missingChild.writeCompressedInt (0);
    EXPECT_FALSE (isSafe (missingChild.getMemoryBlock()));
}

// A binary preset becomes the plug-in's state, which the host saves as XML: a type or a
// property name that is not valid UTF-8, or no XML name, makes a project that no
// longer restores. Values of any text are written as character references and come back.
TEST (ValueTreeStreamCheck, refusesNamesThatAStateSavedAsXmlCannotHold)
{
    const auto withNames = [] (const char* type, const char* property) {
        juce::MemoryOutputStream out;
        out.writeString ("PluginState");
        out.writeCompressedInt (0);
        out.writeCompressedInt (1);
        out.write (type, std::strlen (type) + 1);
        out.writeCompressedInt (1);
        out.write (property, std::strlen (property) + 1);
        const char value[] = "\xED\xA0\x80 any text \x03"; // a string value, its terminator included
        out.writeCompressedInt ((int) sizeof (value) + 1);
        out.writeByte (stringMarker);
        out.write (value, sizeof (value));
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    };

    const struct { const char* name; bool accepted; } names[] = {
        { "value", true }, { "currentNamFileName", true }, { "_x", true }, { "x:y", true }, { "a-b.c_9", true },
        { "\xC3\xA9t\xC3\xA9", true }, // été
        { "a b", false }, { "1x", false }, { "-x", false }, { ".x", false }, { "x$", false }, { "#x", false },
        { "x\"y", false }, { "x=y", false }, { "x\x01", false },
        { "\xC3", false },                // a sequence cut short
        { "\x80x", false },               // a lone continuation byte
        { "\xC1\x81", false },           // an overlong "A"
        { "\xED\xA0\x80", false },       // a surrogate
        { "\xF4\x90\x80\x80", false }, // above U+10FFFF
        { "\xFF", false },
    };

    for (const auto& [name, accepted] : names)
    {
        EXPECT_EQ (isSafe (withNames (name, "value")), accepted) << "type " << name;
        EXPECT_EQ (isSafe (withNames ("Node", name)), accepted) << "property " << name;
    }
}

// A stream cut short inside the model's bytes declares more than is left: no embedded
// model is claimed from it (the model would be cut short too).
TEST (ValueTreeStreamCheck, rejectsAStreamCutInsideTheModelBytes)
{
    const auto whole = slotStateWithModel (bytes ("a model of several bytes"));
    const juce::MemoryBlock cut (whole.getData(), whole.getSize() - 4);

    EXPECT_TRUE (isSafe (whole));
    EXPECT_FALSE (isSafe (cut));
}

} // namespace
