#pragma once

// Where the editor window learns whether it runs in the standalone application and finds
// that application's audio device manager (which JUCE's standalone wrapper owns). The
// plug-in's sources are compiled once for both the VST3 plug-in and the standalone
// application, so the answer is a question asked while running. Tests stand in for the
// standalone application with a device manager of their own. Message thread only.

#include <juce_audio_devices/juce_audio_devices.h>

namespace Karvo::Pelorin::StandaloneAudioSettings
{

// [message thread] Whether the window runs in the standalone application, which lets the
// user choose the audio devices.
bool isAvailable();

// [message thread] The standalone application's device manager; nullptr in a plug-in (or
// before the application's window exists).
juce::AudioDeviceManager* findDeviceManager();

// [message thread] Makes `manager` the standalone application's device manager (and the
// window count as standalone); nullptr asks the application again.
void setDeviceManagerForTesting (juce::AudioDeviceManager* manager);

} // namespace Karvo::Pelorin::StandaloneAudioSettings
