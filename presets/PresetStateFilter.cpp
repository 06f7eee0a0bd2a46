/*
 * Reduces a state tree in place to the loader nodes a preset may carry. filterPresetLoaderNodes
 * first leaves each slot at most one node with embedded data, using the browser record to choose
 * between a model and an impulse response, and then empties the slots that the browser node does
 * not record. Without a browser node the second step is skipped and an embedded model wins.
 * Separate functions carry slot records from one tree to another and strip the nodes of the
 * running instance.
 */
#include "presets/PresetStateFilter.h"

#include "presets/EmbeddedAssetData.h"
#include "presets/PresetStateNodes.h"
#include "service/BoundedJson.h"
#include "service/BrowserStateKeys.h"

namespace Karvo::Pelorin
{
namespace
{
namespace Keys = Tone3000::BrowserStateKeys;

// A missing or unrecognised record gives neither, which the slot filter treats like model: only
// impulse changes its choice.
enum class RecordedKind
{
    neither,
    model,
    impulse,
};

bool anyChildPasses (const juce::ValueTree& parent, const juce::Identifier& type, bool (*test) (const juce::ValueTree&))
{
    for (const auto& child : parent)
        if (child.hasType (type) && test (child))
            return true;

    return false;
}

void removeChildrenOfType (juce::ValueTree& parent, const juce::Identifier& type)
{
    // Counts down because a removal shifts the later children by one; those have been visited
    // already, so none is skipped.
    for (int i = parent.getNumChildren(); --i >= 0;)
        if (parent.getChild (i).hasType (type))
            parent.removeChild (i, nullptr);
}

// Which kind of asset the browser record of a slot names: the model record's "format"
// when it has a known one, else the file name's extension.
RecordedKind recordedKind (const juce::ValueTree& browser, const juce::String& prefix)
{
    const auto metadataText = browser.getProperty (prefix + Keys::modelMetadataJson).toString();

    if (metadataText.isNotEmpty())
    {
        // Nesting-limited: the text comes from a shared preset or project.
        const auto metadata = Tone3000::parseJsonWithNestingLimit (metadataText);

        if (metadata.isObject())
        {
            // A text such as " NAM " matches too. A missing or unknown format does not settle the
            // matter: the file name below still decides.
            const auto format = metadata.getProperty ("format", {}).toString().trim().toLowerCase();

            if (format == "nam")
                return RecordedKind::model;

            if (format == "ir")
                return RecordedKind::impulse;
        }
    }

    const auto fileName = browser.getProperty (prefix + Keys::fileName).toString().trim();

    if (fileName.endsWithIgnoreCase (".nam"))
        return RecordedKind::model;

    if (fileName.endsWithIgnoreCase (".wav") || fileName.endsWithIgnoreCase (".aif") || fileName.endsWithIgnoreCase (".aiff"))
        return RecordedKind::impulse;

    return RecordedKind::neither;
}

// A key counts only if it carries a value: one left with an empty string does not keep its slot,
// while a number 0 does, as its text is "0".
bool isSlotRecord (const juce::Identifier& name, const juce::var& value, const juce::String& prefix)
{
    const auto text = name.toString();

    if (! text.startsWith (prefix) || text.endsWith (Keys::supportsLiteSuffix) || text.endsWith (Keys::usesLiteParameterSuffix))
        return false;

    // Binary first: the text of an empty block is "0.", which is not empty.
    if (const auto* block = value.getBinaryData())
        return block->getSize() > 0;

    return value.toString().isNotEmpty();
}
} // namespace

void filterPresetLoaderNodes (juce::ValueTree& state)
{
    if (! state.isValid())
        return;

    // With no passing node this removes every amp node, as the slot then keeps none.
    keepFirstMatchingChild (state, PresetStateNodes::ampModel, hasEmbeddedModelData);
    filterLoaderNodeForPreset (state, PresetStateNodes::pedalModel, PresetStateNodes::pedalImpulse, Keys::pedalPrefix);
    filterLoaderNodeForPreset (state, PresetStateNodes::cabModel, PresetStateNodes::cabImpulse, Keys::cabPrefix);

    const auto browser = Keys::findBrowserTree (state);

    // Without the node there is no telling an empty slot from a filled one, so the nodes left by
    // the first step stay.
    if (! browser.isValid())
        return;

    const juce::Identifier pedalTypes[] { PresetStateNodes::pedalModel, PresetStateNodes::pedalImpulse };
    const juce::Identifier ampTypes[] { PresetStateNodes::ampModel };
    const juce::Identifier cabTypes[] { PresetStateNodes::cabModel, PresetStateNodes::cabImpulse };
    removeLoaderNodesWithoutBrowserRecord (state, browser, Keys::pedalPrefix, pedalTypes, 2);
    removeLoaderNodesWithoutBrowserRecord (state, browser, Keys::ampPrefix, ampTypes, 1);
    removeLoaderNodesWithoutBrowserRecord (state, browser, Keys::cabPrefix, cabTypes, 2);
}

void filterLoaderNodeForPreset (juce::ValueTree& state,
                                const juce::Identifier& modelNodeType,
                                const juce::Identifier& impulseNodeType,
                                const juce::String& browserPrefix)
{
    // Both kinds are tested before any removal, as the choice depends on both. With a model and an
    // impulse response embedded, a record with format "ir" keeps the impulse response; format
    // "nam" or no record keeps the model.
    const bool hasModel = anyChildPasses (state, modelNodeType, hasEmbeddedModelData);
    const bool hasImpulse = anyChildPasses (state, impulseNodeType, hasEmbeddedData);
    const auto browser = Keys::findBrowserTree (state);
    const bool recordSaysImpulse = browser.isValid() && recordedKind (browser, browserPrefix) == RecordedKind::impulse;

    // An impulse response that the record names wins over an embedded model; without
    // such a record the embedded model wins.
    if (hasImpulse && (recordSaysImpulse || ! hasModel))
    {
        removeChildrenOfType (state, modelNodeType);
        keepFirstMatchingChild (state, impulseNodeType, hasEmbeddedData);
    }
    else if (hasModel)
    {
        // Also reached when the record names an impulse response that is not embedded: the model
        // then stays, rather than the slot being emptied.
        keepFirstMatchingChild (state, modelNodeType, hasEmbeddedModelData);
        removeChildrenOfType (state, impulseNodeType);
    }
    else
    {
        removeChildrenOfType (state, modelNodeType);
        removeChildrenOfType (state, impulseNodeType);
    }
}

void removeLoaderNodesWithoutBrowserRecord (juce::ValueTree& state,
                                            const juce::ValueTree& browser,
                                            const juce::String& prefix,
                                            const juce::Identifier* nodeTypes,
                                            int numNodeTypes)
{
    if (nodeTypes == nullptr)
        return;

    // One filled record is enough to leave all nodes of the slot alone. An invalid browser tree
    // has no properties and so leads to removal, which is why the caller checks for it first.
    for (int i = 0; i < browser.getNumProperties(); ++i)
    {
        const auto name = browser.getPropertyName (i);

        if (isSlotRecord (name, browser.getProperty (name), prefix))
            return;
    }

    for (int i = 0; i < numNodeTypes; ++i)
        removeChildrenOfType (state, nodeTypes[i]);
}

void keepFirstMatchingChild (juce::ValueTree& parent,
                             const juce::Identifier& type,
                             const std::function<bool (const juce::ValueTree&)>& test)
{
    bool kept = false;

    // The index moves on only past a child that stays, because a removal brings the next one to
    // the same index. With three nodes of the type that fail, pass and pass, the first is removed
    // at 0, the second kept at 0 and the third removed at 1.
    for (int i = 0; i < parent.getNumChildren();)
    {
        const auto child = parent.getChild (i);

        if (! child.hasType (type))
        {
            ++i;
        }
        else if (! kept && test (child))
        {
            kept = true;
            ++i;
        }
        else
        {
            parent.removeChild (i, nullptr);
        }
    }
}

void copyBrowserAssetKeys (const juce::ValueTree& source, juce::ValueTree& destination)
{
    if (! destination.isValid())
        return;

    // Adds and overwrites only: a slot key that the destination has and the source lacks survives,
    // so a caller wanting an exact copy must clear it beforehand.
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);

        if (Keys::hasSlotPrefix (name))
            destination.setProperty (name, source.getProperty (name), nullptr);
    }
}

void removeSessionOnlyNodes (juce::ValueTree& state)
{
    removeChildrenOfType (state, PresetStateNodes::tuner);
    removeChildrenOfType (state, PresetStateNodes::standaloneTransport);
    removeChildrenOfType (state, PresetStateNodes::presetSession);
}

} // namespace Karvo::Pelorin
