#pragma once

// Where the editor window learns whether it runs in the standalone application and finds
// that application's audio device manager (which JUCE's standalone wrapper owns). The
// plug-in's sources are compiled once for both the VST3 plug-in and the standalone
// application, so the answer is a question asked while running. Tests stand in for the
// standalone application with a device manager of their own. Message thread only.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

// [message thread] In the standalone application, gives the wrapper window's own controls
// around `editor` (its "Options" button, the muted-input notice and its button) JUCE's
// look: the editor's look, installed as the default for alerts and windows, draws text
// buttons too large for the places JUCE gives them. Does nothing in a plug-in.
void keepWrapperControlsInJuceLook (juce::Component& editor);

} // namespace Karvo::Pelorin::StandaloneAudioSettings
