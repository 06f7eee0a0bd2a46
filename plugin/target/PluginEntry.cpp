// The factory function through which JUCE's plug-in client makes one processor per
// plug-in instance.

#include "plugin/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
