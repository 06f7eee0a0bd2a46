#include "StandaloneAudioSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>

// JUCE's standalone wrapper is part of the plug-in build only (not of the libraries the
// tests link).
#if JucePlugin_Build_Standalone
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

namespace Karvo::Pelorin::StandaloneAudioSettings
{
namespace
{

juce::AudioDeviceManager*& managerForTesting()
{
    static juce::AudioDeviceManager* manager = nullptr;
    return manager;
}

} // namespace

bool isAvailable()
{
    return managerForTesting() != nullptr || juce::JUCEApplicationBase::isStandaloneApp();
}

juce::AudioDeviceManager* findDeviceManager()
{
    if (auto* manager = managerForTesting())
        return manager;

#if JucePlugin_Build_Standalone
    if (juce::JUCEApplicationBase::isStandaloneApp())
        if (auto* holder = juce::StandalonePluginHolder::getInstance())
            return &holder->deviceManager;
#endif

    return nullptr;
}

void setDeviceManagerForTesting (juce::AudioDeviceManager* manager)
{
    managerForTesting() = manager;
}

} // namespace Karvo::Pelorin::StandaloneAudioSettings
