#pragma once

// Types of the "PluginState" children that presets filter, and the properties of the
// loader nodes that they read. The rig, the tuner and the standalone wrapper write
// these nodes; the names are part of saved projects and preset files.

#include "rig/StateKeys.h"

namespace Karvo::Pelorin::PresetStateNodes
{

// Model slots: each node's "data" is a binary value-tree stream of the slot engine's
// state, whose child "Model" carries the model file's bytes in its own "data".
inline constexpr const char* ampModel = StateKeys::ampModel;
inline constexpr const char* pedalModel = StateKeys::pedalModel;
inline constexpr const char* cabModel = StateKeys::cabModel;
inline constexpr const char* modelChild = "Model";
// Set by the state's reader, never saved, in place of a "data" too large to be any model.
inline constexpr const char* modelDataRefused = StateKeys::modelDataRefused;

// Impulse-response slots: each node's "data" holds the response file's bytes.
inline constexpr const char* pedalImpulse = StateKeys::pedalImpulse;
inline constexpr const char* cabImpulse = StateKeys::cabImpulse;

inline constexpr const char* data = "data";

// Nodes that describe the running instance, never a preset.
inline constexpr const char* tuner = "KarvoTuner";
inline constexpr const char* standaloneTransport = "KarvoStandaloneTransport";
inline constexpr const char* presetSession = "PelorinPresetSession";

} // namespace Karvo::Pelorin::PresetStateNodes
