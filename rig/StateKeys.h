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

// The impulse-response slots' nodes (the name each impulse processor is built with).
inline constexpr const char* pedalImpulse = "PedalImpulseLoader";
inline constexpr const char* cabImpulse = "CabImpulseLoader";

} // namespace Karvo::Pelorin::StateKeys
