/*
 * Builds, edits and queries the binary value tree that carries a model's bytes and settings.
 * Reading goes through readTree, which returns an invalid tree for absent or rejected bytes, so
 * callers only have to test validity. An edit is a full round trip: parse, change the properties,
 * serialise again.
 */
#include "EngineStateTree.h"

#include "loader/ValueTreeStreamCheck.h"

namespace Karvo::Pelorin::EngineStateTree
{
namespace
{

juce::ValueTree readTree (const void* bytes, size_t size)
{
    // The bytes come from projects and presets: JUCE's reader trusts their counts.
    if (bytes == nullptr || size == 0 || ! isSafeValueTreeStream (bytes, size))
        return {};

    return juce::ValueTree::readFromData (bytes, size);
}

juce::MemoryBlock binaryOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    // The stream grows the block ahead of what it writes; the flush trims it to the written size
    // before it is returned.
    stream.flush();
    return block;
}

bool readModelFlag (const void* bytes, size_t size, const juce::Identifier& property)
{
    // Looking up a child of an invalid tree gives another invalid tree, so the check below covers
    // unreadable bytes and a missing child alike.
    const auto model = readTree (bytes, size).getChildWithName (modelType);

    if (! model.isValid() || ! model.hasProperty (property))
        return false;

    return static_cast<bool> (model.getProperty (property));
}

} // namespace

juce::MemoryBlock writeEngineState (const juce::MemoryBlock& modelBytes, const juce::String& name, bool usesLite,
                                    double slimmableSize)
{
    if (modelBytes.isEmpty())
        return {};

    juce::ValueTree root (rootType);
    root.setProperty (nameProperty, rootName, nullptr);

    juce::ValueTree model (modelType);
    model.setProperty (nameProperty, name, nullptr);
    model.setProperty (dataProperty, juce::var (modelBytes), nullptr);
    model.setProperty (slimmableSizeProperty, slimmableSize, nullptr);
    model.setProperty (usesLiteProperty, usesLite, nullptr);
    // augmentEngineState leaves this mark alone, so it survives a rewrite of the other settings.
    model.setProperty (autoPdcEstimateProperty, true, nullptr);
    root.appendChild (model, nullptr);

    return binaryOf (root);
}

juce::MemoryBlock augmentEngineState (const void* bytes, size_t size, bool usesLite, double slimmableSize)
{
    auto root = readTree (bytes, size);

    if (! root.isValid())
        return {};

    auto model = root.getChildWithName (modelType);

    if (! model.isValid())
        return {};

    // A ValueTree is a handle to shared data: setting properties on the child changes what root
    // serialises below.
    model.setProperty (slimmableSizeProperty, slimmableSize, nullptr);
    model.setProperty (usesLiteProperty, usesLite, nullptr);
    return binaryOf (root);
}

bool stateHasModelData (const void* bytes, size_t size)
{
    const auto model = readTree (bytes, size).getChildWithName (modelType);

    if (! model.isValid())
        return false;

    // getBinaryData gives null for a value that is not binary, so a missing or textual property
    // counts as no model.
    const auto* data = model.getProperty (dataProperty).getBinaryData();
    return data != nullptr && data->getSize() > 0;
}

bool readUsesLiteParameter (const void* bytes, size_t size)
{
    return readModelFlag (bytes, size, usesLiteProperty);
}

bool readAutoPdcEstimate (const void* bytes, size_t size)
{
    return readModelFlag (bytes, size, autoPdcEstimateProperty);
}

} // namespace Karvo::Pelorin::EngineStateTree
