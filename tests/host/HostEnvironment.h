#pragma once

// The process around the hosted plug-in: JUCE's GUI runtime on the test's main thread
// (the host's message thread), the X display made ready as a desktop host has it
// (display/HostDisplay.h), and a scratch home folder, so that the plug-in's settings file and
// every other per-user file it writes land in a folder the test owns.

#include <juce_core/juce_core.h>

namespace hosttest
{

// The scratch home folder that the test process runs with.
juce::File scratchHome();

// The plug-in's preferences file inside the scratch home.
juce::File settingsFile();

} // namespace hosttest
