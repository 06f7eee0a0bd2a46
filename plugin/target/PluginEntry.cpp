// The factory function through which JUCE's plug-in client makes one processor per
// plug-in instance. In the standalone application, the first one also makes the
// application quit cleanly on the signals of a logout or a shutdown.

#include "plugin/PluginProcessor.h"
#include "plugin/StandaloneQuitSignals.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    Karvo::Pelorin::StandaloneQuitSignals::installInStandalone();
    return new PluginProcessor();
}
