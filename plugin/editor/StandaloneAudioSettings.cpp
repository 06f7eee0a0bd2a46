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

void keepWrapperControlsInJuceLook (juce::Component& editor)
{
#if JucePlugin_Build_Standalone
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        return;

    auto* window = editor.findParentComponentOfClass<juce::StandaloneFilterWindow>();

    if (window == nullptr)
        return;

    // Lives until the process ends, as the editor's shared look does.
    static juce::LookAndFeel_V4 wrapperLook;

    // Everything of the window off the path down to the editor.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (child == &editor)
                continue;

            if (child->isParentOf (&editor))
                visit (*child);
            else if (&child->getLookAndFeel() != &wrapperLook)
                child->setLookAndFeel (&wrapperLook);
        }
    };
    visit (*window);
#else
    juce::ignoreUnused (editor);
#endif
}

} // namespace Karvo::Pelorin::StandaloneAudioSettings
