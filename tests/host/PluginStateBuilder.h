#pragma once

// Plug-in states made by hand as the plug-in defines them, and the two envelopes around
// them: the plug-in's own data ("PluginState" as XML in JUCE's binary XML envelope) and
// the host's (JUCE's VST3 hosting keeps the component's data base64-encoded in a
// "VST3PluginState" XML, which is what AudioPluginInstance::get/setStateInformation carry).

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace hosttest
{

// A parameter's value as the parameter tree stores it: in its own units (dB, %, samples).
struct ParameterValue
{
    juce::String id;
    float value;
};

// A model for one of the three slots of the state.
struct SlotModel
{
    juce::String childType; // "extdsp_NeuralAmpLoader", "extdsp_PedalNeuralAmpLoader" or "extdsp_CabNeuralAmpLoader"
    juce::String name;
    juce::MemoryBlock namFile;
};

inline const juce::String ampSlot { "extdsp_NeuralAmpLoader" };
inline const juce::String pedalSlot { "extdsp_PedalNeuralAmpLoader" };
inline const juce::String cabSlot { "extdsp_CabNeuralAmpLoader" };

// A "PluginState": "Parameters" with the given values, the models, the tuner's reference
// pitch and an empty preset session.
// A preset path records a loaded preset in the preset session; without one the state
// has no session child, as a save with no preset loaded has none.
juce::ValueTree makePluginState (const std::vector<ParameterValue>& parameters, const std::vector<SlotModel>& models,
                                 double tunerReferenceHz = 440.0, const juce::String& presetPath = {});

// The plug-in state as the host stores it.
juce::MemoryBlock toHostState (const juce::ValueTree& pluginState);

// The plug-in state inside a host state; invalid when it holds none.
juce::ValueTree fromHostState (const juce::MemoryBlock& hostState);

// The host state of the instance, read back as the plug-in's tree.
juce::ValueTree savedPluginState (juce::AudioPluginInstance& instance);

// Restores a plug-in state through the host.
void restorePluginState (juce::AudioPluginInstance& instance, const juce::ValueTree& pluginState);

// The display name of the model in that slot child of a plug-in state; empty when the
// state has no such child or it holds no model.
juce::String modelNameIn (const juce::ValueTree& pluginState, const juce::String& slotChildType);

// The raw value of a parameter in a plug-in state's "Parameters"; NaN when missing.
double parameterIn (const juce::ValueTree& pluginState, const juce::String& id);

} // namespace hosttest
