/*
 * Looks for an asset's bytes in a node's binary data; for a model it also opens the value-tree
 * stream held there.
 */
#include "presets/EmbeddedAssetData.h"

#include "presets/PresetStateNodes.h"
#include "presets/ValueTreeStreamCheck.h"

namespace Karvo::Pelorin
{
namespace
{
const juce::MemoryBlock* nonEmptyBinaryData (const juce::ValueTree& node)
{
    // Null for a missing property or one of another type; otherwise the block still belongs to the
    // node's property.
    const auto* block = node.getProperty (PresetStateNodes::data).getBinaryData();
    return block != nullptr && block->getSize() > 0 ? block : nullptr;
}
} // namespace

bool hasEmbeddedModelData (const juce::ValueTree& node)
{
    // Refused unread for its size, it still came embedded: it fails as a model that does not load.
    if (node.hasProperty (PresetStateNodes::modelDataRefused))
        return true;

    const auto* block = nonEmptyBinaryData (node);

    // Must come before readFromStream, which would otherwise parse unchecked bytes.
    if (block == nullptr || ! isSafeValueTreeStream (block->getData(), block->getSize()))
        return false;

    // Reads the block in place, without a copy, while node keeps it alive.
    juce::MemoryInputStream input (*block, false);
    const auto slotState = juce::ValueTree::readFromStream (input);
    return slotState.isValid() && nonEmptyBinaryData (slotState.getChildWithName (PresetStateNodes::modelChild)) != nullptr;
}

bool hasEmbeddedData (const juce::ValueTree& node)
{
    return nonEmptyBinaryData (node) != nullptr;
}

} // namespace Karvo::Pelorin
