#include "StateXmlReader.h"

#include "loader/Utf8Validation.h"
#include "rig/EngineStateTree.h"
#include "rig/StateKeys.h"

#include <pugixml.hpp>

#include <cstring>
#include <set>
#include <string_view>
#include <vector>

namespace Karvo::Pelorin
{
namespace
{
// The first four bytes of JUCE's binary XML block.
constexpr juce::uint32 magicXmlNumber = 0x21324356;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text, static_cast<int> (std::strlen (text)));
}

// JUCE's base64 form is "<byte count>.<characters>", and MemoryBlock::fromBase64Encoding
// allocates whatever the count says (a negative one wraps to nearly 2^64). The count must
// be a plain number the characters can fill.
bool decodeBinaryValue (const juce::String& value, juce::MemoryBlock& bytes)
{
    const auto dot = value.indexOfChar ('.');

    if (dot < 1 || dot > 10 || ! value.substring (0, dot).containsOnly ("0123456789"))
        return false;

    const auto count = value.substring (0, dot).getLargeIntValue();
    const auto characters = static_cast<juce::int64> (value.length() - dot - 1);

    if (count > (characters * 6 + 7) / 8)
        return false;

    return bytes.fromBase64Encoding (value);
}

// Whether `element`, a child of the state's root, is a model slot's node, whose "data" is
// the slot engine's tree around the model file's bytes.
bool isModelSlotNode (const pugi::xml_node& element)
{
    for (const char* type : { StateKeys::ampModel, StateKeys::pedalModel, StateKeys::cabModel })
        if (std::strcmp (element.name(), type) == 0)
            return true;

    return false;
}

// Whether a model slot node's attribute is a "data" whose characters (after the count,
// when there is one), judged by their number alone, hold more bytes than an engine tree
// may: each carries six bits.
bool isOversizedModelData (const pugi::xml_attribute& attribute)
{
    if (std::strcmp (attribute.name(), "base64:data") != 0)
        return false;

    const auto* value = attribute.value();
    const auto* dot = std::strchr (value, '.');
    return std::strlen (dot != nullptr ? dot + 1 : value) * 3 / 4 > EngineStateTree::maxEngineStateBytes;
}

// The properties NamedValueSet::setFromXmlAttributes would set: "base64:" names carry
// binary data when their value decodes, every other attribute a string. A model slot's
// node whose data is longer than an engine tree around a model text at the loader's bound
// gets no "data": it is marked refused instead, its value neither decoded nor copied, so
// restoring a project of hundreds of megabytes takes little longer than parsing it.
void copyAttributes (const pugi::xml_node& element, juce::ValueTree& tree, bool isModelSlot)
{
    for (const auto& attribute : element.attributes())
    {
        if (isModelSlot && isOversizedModelData (attribute))
        {
            tree.setProperty (StateKeys::modelDataRefused, true, nullptr);
            continue;
        }

        const auto name = utf8 (attribute.name());
        const auto value = utf8 (attribute.value());

        if (name.startsWith ("base64:"))
        {
            juce::MemoryBlock bytes;

            if (name.length() > 7 && decodeBinaryValue (value, bytes))
            {
                tree.setProperty (name.substring (7), juce::var (bytes), nullptr);
                continue;
            }
        }

        if (name.isNotEmpty())
            tree.setProperty (name, value, nullptr);
    }
}

// Whether an element nests deeper than `maxDepth` or names an attribute twice: building
// the tree would set that property twice, and JUCE compares two empty binary values by
// handing memcmp a null pointer.
bool isRefusedShape (const pugi::xml_node& root, int maxDepth)
{
    // Iterative: a deep text must not overflow the stack while it is judged.
    std::vector<std::pair<pugi::xml_node, int>> pending { { root, 1 } };
    std::set<std::string_view> names;

    while (! pending.empty())
    {
        const auto [node, depth] = pending.back();
        pending.pop_back();

        if (depth > maxDepth)
            return true;

        names.clear();

        for (const auto& attribute : node.attributes())
            if (! names.insert (attribute.name()).second)
                return true;

        for (const auto& child : node.children())
            if (child.type() == pugi::node_element)
                pending.emplace_back (child, depth + 1);
    }

    return false;
}

// `depth` counts the root as 1: the model slots' nodes are the root's children.
juce::ValueTree buildTree (const pugi::xml_node& element, int depth)
{
    juce::ValueTree tree (utf8 (element.name()));
    copyAttributes (element, tree, depth == 2 && isModelSlotNode (element));

    // Text, comments and processing instructions have no place in a tree, as in fromXml.
    for (const auto& child : element.children())
        if (child.type() == pugi::node_element)
            tree.appendChild (buildTree (child, depth + 1), nullptr);

    return tree;
}
} // namespace

juce::ValueTree StateXmlReader::readBinaryState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (stringLength <= 0)
        return {};

    auto size = static_cast<std::size_t> (juce::jmin (sizeInBytes - 8, stringLength));
    const auto* text = static_cast<const char*> (data) + 8;

    // copyXmlToBinary counts the terminating NUL; a NUL ends the text as it ends a string.
    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, size)))
        size = static_cast<std::size_t> (end - text);

    return readXmlText (text, size);
}

juce::ValueTree StateXmlReader::readXmlText (const char* text, std::size_t size, int maxDepth)
{
    if (text == nullptr || size == 0 || ! isValidUtf8 (text, size))
        return {};

    try
    {
        pugi::xml_document document;
        const auto parsed = document.load_buffer (text, size, pugi::parse_default, pugi::encoding_utf8);

        if (! parsed)
            return {};

        const auto root = document.document_element();

        if (root.empty() || root.name()[0] == 0 || isRefusedShape (root, maxDepth))
            return {};

        return buildTree (root, 1);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

} // namespace Karvo::Pelorin
