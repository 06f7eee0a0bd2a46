#pragma once

// The rig's 19 host parameters in the order the host sees them: gate, in, mix, namGain,
// pedalGain, pedalMix, out, pedalBypass, namBypass, lite, irBypass, pedalPdcOffset,
// ampPdcOffset, cabPdcOffset, irGain, postEqLow, postEqMid, postEqHigh, power. Host
// automation and saved projects depend on this order and on the identifiers
// (ParameterIds.h), so neither may change between versions.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace Karvo::Pelorin
{

// [message thread] Builds fresh parameter objects, once per plug-in instance; move them into
// the instance's parameter tree:
//   auto parameters = createParameterLayout();
//   juce::AudioProcessorValueTreeState::ParameterLayout layout { parameters.begin(), parameters.end() };
std::vector<std::unique_ptr<juce::RangedAudioParameter>> createParameterLayout();

} // namespace Karvo::Pelorin
