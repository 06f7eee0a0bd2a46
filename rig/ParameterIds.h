#pragma once

// The identifiers of the rig's 19 host parameters. Host automation, saved projects and
// presets refer to parameters by these texts, so they never change. Inline variables:
// every translation unit shares one object per identifier, built before any plug-in
// instance exists. The order here is not the host's order (see ParameterLayout.h).

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::ParameterIds
{

inline const juce::String mix { "mix" };
inline const juce::String in { "in" };
inline const juce::String out { "out" };
inline const juce::String namGain { "namGain" };
inline const juce::String pedalGain { "pedalGain" };
inline const juce::String pedalMix { "pedalMix" };
inline const juce::String pedalBypass { "pedalBypass" };
inline const juce::String namBypass { "namBypass" };
inline const juce::String lite { "lite" };
inline const juce::String irBypass { "irBypass" };
inline const juce::String pedalPdcOffset { "pedalPdcOffset" };
inline const juce::String ampPdcOffset { "ampPdcOffset" };
inline const juce::String cabPdcOffset { "cabPdcOffset" };
inline const juce::String irGain { "irGain" };
inline const juce::String postEqLow { "postEqLow" };
inline const juce::String postEqMid { "postEqMid" };
inline const juce::String postEqHigh { "postEqHigh" };
inline const juce::String gate { "gate" };
inline const juce::String power { "power" };

} // namespace Karvo::Pelorin::ParameterIds
