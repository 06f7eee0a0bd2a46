#pragma once

// The type names of the plug-in state tree and of the rig's nodes in it, kept once: they
// are part of saved projects and preset files, and the rig, the plug-in processor and
// the preset filter all read them.

namespace Karvo::Pelorin::StateKeys
{

// The whole plug-in state, and its child holding the host parameters.
inline constexpr const char* pluginState = "PluginState";
inline constexpr const char* parameters = "Parameters";

// The model slots' nodes.
inline constexpr const char* ampModel = "extdsp_NeuralAmpLoader";
inline constexpr const char* pedalModel = "extdsp_PedalNeuralAmpLoader";
inline constexpr const char* cabModel = "extdsp_CabNeuralAmpLoader";

// Set (true) on a model slot's node by the reader of a saved state, in place of a "data"
// too large to hold a model any reader would parse, which it refuses unread
// (plugin/StateXmlReader.h): the slot fails as a model that does not load, and keeps
// nothing of it. Never saved.
inline constexpr const char* modelDataRefused = "modelDataRefused";

// The impulse-response slots' nodes (the name each impulse processor is built with).
inline constexpr const char* pedalImpulse = "PedalImpulseLoader";
inline constexpr const char* cabImpulse = "CabImpulseLoader";

} // namespace Karvo::Pelorin::StateKeys
