/*
 * Builds plug-in state trees by hand and carries them through the two envelopes that a host state
 * has. makePluginState gives the tree, toHostState wraps it and fromHostState unwraps it again;
 * savedPluginState and restorePluginState run these steps against a live instance. modelNameIn and
 * parameterIn then read single values out of an unwrapped tree. An envelope that cannot be opened
 * gives an invalid tree, on which the two readers return their "missing" results instead of
 * failing.
 */
#include "PluginStateBuilder.h"

#include <limits>

namespace hosttest
{
namespace
{

const juce::Identifier componentChild { "IComponent" };

// The engine tree that a model child's "data" carries, in ValueTree binary form.
juce::MemoryBlock engineTree (const SlotModel& model)
{
    // This type is the same for each slot; only the outer child made in makePluginState carries
    // the slot's own type.
    juce::ValueTree root ("extdsp_NeuralAmpLoader");
    root.setProperty ("name", "Neural Amp Loader", nullptr);

    juce::ValueTree entry ("Model");
    entry.setProperty ("name", model.name, nullptr);
    entry.setProperty ("data", juce::var (model.namFile), nullptr);
    entry.setProperty ("slimmableSize", 1.0, nullptr);
    entry.setProperty ("usesLiteParameter", false, nullptr);
    root.appendChild (entry, nullptr);

    juce::MemoryBlock bytes;
    juce::MemoryOutputStream stream (bytes, false);
    root.writeToStream (stream);
    // The stream may have grown the block beyond what was written. Flushing trims it to the real
    // size, which has to happen before the block is returned.
    stream.flush();
    return bytes;
}

} // namespace

juce::ValueTree makePluginState (const std::vector<ParameterValue>& parameters, const std::vector<SlotModel>& models,
                                 double tunerReferenceHz, const juce::String& presetPath)
{
    juce::ValueTree state ("PluginState");

    juce::ValueTree parameterTree ("Parameters");
    for (const auto& parameter : parameters)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", parameter.id, nullptr);
        // The float is widened to a double, so 0.1f is stored as about 0.100000001; compare values
        // read back with a tolerance.
        child.setProperty ("value", parameter.value, nullptr);
        parameterTree.appendChild (child, nullptr);
    }
    state.appendChild (parameterTree, nullptr);

    for (const auto& model : models)
    {
        juce::ValueTree child (model.childType);
        // A binary var survives the trip through XML as binary data, whereas the plain properties
        // come back as text.
        child.setProperty ("data", juce::var (engineTree (model)), nullptr);
        state.appendChild (child, nullptr);
    }

    juce::ValueTree tuner ("KarvoTuner");
    tuner.setProperty ("a4ReferenceHz", tunerReferenceHz, nullptr);
    state.appendChild (tuner, nullptr);

    if (presetPath.isNotEmpty())
    {
        juce::ValueTree session ("PelorinPresetSession");
        session.setProperty ("loadedPresetFilePath", presetPath, nullptr);
        session.setProperty ("loadedPresetWasModified", true, nullptr);
        state.appendChild (session, nullptr);
    }
    return state;
}

juce::MemoryBlock toHostState (const juce::ValueTree& pluginState)
{
    juce::MemoryBlock componentData;
    // The tree must be valid: createXml gives null for an invalid one, and the result is
    // dereferenced here.
    juce::AudioProcessor::copyXmlToBinary (*pluginState.createXml(), componentData);

    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement (componentChild)->addTextElement (componentData.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (host, hostState);
    return hostState;
}

juce::ValueTree fromHostState (const juce::MemoryBlock& hostState)
{
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (host == nullptr)
        return {};

    const auto* component = host->getChildByName (componentChild);
    if (component == nullptr)
        return {};

    juce::MemoryBlock componentData;
    // JUCE's own base64 form starts with the byte count and a dot, so an empty element is refused
    // here.
    if (! componentData.fromBase64Encoding (component->getAllSubText()))
        return {};

    // JUCE's VST3 wrapper appends its own private section after the plug-in's data; the
    // XML envelope records its own length, so the rest is ignored here.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (componentData.getData(), (int) componentData.getSize());
    return xml == nullptr ? juce::ValueTree() : juce::ValueTree::fromXml (*xml);
}

juce::ValueTree savedPluginState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    return fromHostState (hostState);
}

void restorePluginState (juce::AudioPluginInstance& instance, const juce::ValueTree& pluginState)
{
    const auto hostState = toHostState (pluginState);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

juce::String modelNameIn (const juce::ValueTree& pluginState, const juce::String& slotChildType)
{
    const auto child = pluginState.getChildWithName (slotChildType);
    // The pointer leads into the property's own data, which the tree keeps alive; it is null for a
    // missing child and for a property that is not binary.
    const auto* data = child.getProperty ("data").getBinaryData();

    if (data == nullptr)
        return {};

    const auto tree = juce::ValueTree::readFromData (data->getData(), data->getSize());
    return tree.getChildWithName ("Model").getProperty ("name").toString();
}

double parameterIn (const juce::ValueTree& pluginState, const juce::String& id)
{
    const auto parameters = pluginState.getChildWithName ("Parameters");

    for (const auto& child : parameters)
        if (child.getProperty ("id").toString() == id)
            return (double) child.getProperty ("value");

    // NaN compares unequal to everything, so a check against an expected value fails for a missing
    // parameter, where a default such as 0 could match by chance.
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace hosttest
